/*
 * Gives three rough tax views of a period: an enterprise income tax estimate from profit, the
 * entertainment spending that may be added back at the annual settlement, and signs that tax
 * accruals were left out. The first reads income statements only. The second combines a database
 * query over the year's vouchers with the year's revenue, and the third sets revenue against tax
 * balances and accrual vouchers recognised by their wording. Amounts near zero count as absent
 * throughout, which decides between a figure, a fallback and a no-data answer.
 */
#include "agent/checks/income_tax_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/db/sqlite_database.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace IncomeTaxChecks {

namespace {

using CheckRoutines::zeroTolerance;

// Business entertainment: named so in the line's subject, its summary or the voucher's summary, or
// "招待" in those texts on an administrative or selling expense line.
bool isEntertainmentExpense(const QString &subjectName, const QString &lineResume, const QString &voucherResume)
{
    // Both rules below need "招待" somewhere in this joined text, and the query in
    // entertainmentTotals relies on that to preselect rows. A new keyword without those characters
    // would need a wider query too.
    const QString texts = subjectName + lineResume + voucherResume;
    if (texts.contains(QStringLiteral("业务招待")) || texts.contains(QStringLiteral("招待费")))
        return true;
    // The looser word counts only on expense subjects: "招待客户" booked to "管理费用-其他" passes, the same
    // summary on a receivable does not.
    return texts.contains(QStringLiteral("招待"))
        && (subjectName.contains(QStringLiteral("管理费用")) || subjectName.contains(QStringLiteral("销售费用")));
}

// Unrounded sums; the month's amounts are also part of the year's.
struct EntertainmentTotals {
    double year = 0;
    double month = 0;
};

// The debit lines of the company's live vouchers of the year (every year when the year is empty)
// that can be entertainment: "招待" somewhere in the texts the test reads, which every match
// needs. One bound query instead of reading every voucher; the sums are those of reading them all.
EntertainmentTotals entertainmentTotals(SqliteDatabase &db, const QString &taxId, const QString &year, const QString &month)
{
    // A text that starts with the year is never smaller than the year, so the >= test drops
    // nothing and merely offers a range an index could serve; substr does the exact match. A
    // missing side is taken as debit. COALESCE matters because joining a NULL yields NULL and
    // would drop the row. The fixed order also fixes the sequence in which floating-point amounts
    // are added.
    SqlStatement lines = db.prepare(QStringLiteral(
        "SELECT v.period, v.resume, e.class_name, e.resume, e.amount FROM local_vouchers v "
        "JOIN local_voucher_entries e ON e.voucher_id = v.id "
        "WHERE v.tax_id = ?1 AND v.voided = 0 AND (COALESCE(?2, '') = '' OR (v.period >= ?2 AND substr(v.period, 1, length(?2)) = ?2)) "
        "AND (e.class_side IS NULL OR (e.class_side > -1 AND e.class_side < 1)) "
        "AND instr(COALESCE(e.class_name, '') || COALESCE(e.resume, '') || COALESCE(v.resume, ''), '招待') > 0 "
        "ORDER BY v.period DESC, v.voucher_no DESC, e.line_no"));
    lines.bind({taxId, year});
    EntertainmentTotals totals;
    while (lines.next()) {
        // The indexes follow the SELECT list: 0 period, 1 voucher summary, 2 subject name, 3 line
        // summary, 4 amount. Reordering the columns means changing them here.
        if (!isEntertainmentExpense(lines.text(2), lines.text(3), lines.text(1)))
            continue;
        const double amount = parseAmount(lines.text(4));
        totals.year += amount;
        if (lines.text(0) == month)
            totals.month += amount;
    }
    return totals;
}

// The kind of tax accrual a voucher's summary and subject names point to, or empty.
QString accrualKindOf(const MonthVoucher &voucher)
{
    // Line summaries are not read, only the voucher's summary and the subject names. The joined
    // text lets words from different lines combine, such as "计提" in the summary and a tax named in
    // a subject.
    QString texts = voucher.resume;
    for (const MonthVoucherLine &line : voucher.entries)
        texts += line.className;
    static const QRegularExpression vatAccrual(QStringLiteral("(计提.*增值税|增值税.*计提|未交增值税)"));
    static const QRegularExpression surcharge(QStringLiteral("(城建税|教育费附加|地方教育附加)"));
    const auto has = [&texts](const char *word) { return texts.contains(QString::fromUtf8(word)); };
    // The first matching kind wins, so a voucher that accrues value-added tax and surcharges
    // together counts as value-added tax only. The dot in the pattern stops at a line break; the
    // separate word tests do not.
    if (vatAccrual.match(texts).hasMatch() || (has("应交税费") && has("增值税") && has("计提")))
        return QStringLiteral("增值税相关");
    if (has("税金及附加") || surcharge.match(texts).hasMatch())
        return QStringLiteral("税金及附加");
    // The tax name alone is not enough; an accrual or payable word must appear as well.
    if (has("企业所得税") && (has("计提") || has("应交")))
        return QStringLiteral("企业所得税");
    // Empty tells taxAccrual to pass over the voucher.
    return {};
}

} // namespace

AgentStepLocalResult citEstimate(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("cit_estimate");
    const double quarter = CheckRoutines::preferProfit(context.incomeStatement(context.period(), ReportGranularity::quarter).lines, false);
    const double year = CheckRoutines::preferProfit(context.incomeStatement(context.period(), ReportGranularity::year).lines, true);
    // The year's profit leads, also when it is a loss; the quarter stands in only when the year is
    // near zero. A year of -50,000 with a quarter of 20,000 is therefore treated as a loss.
    const double base = std::abs(year) > zeroTolerance ? year : quarter;
    if (std::abs(base) < zeroTolerance)
        return context.noDataAnswer(check, QStringLiteral("暂无利润数据可预估企业所得税"));

    const QString taxType = context.company().taxType.trimmed();
    // Either a small-business type or a base of no more than 3,000,000 gives the lower rate, so an
    // unregistered type is judged by size alone. A base of 2,000,000 gives 5% and 100,000 of tax;
    // 4,000,000 without such a type gives 25% and 1,000,000.
    const bool reduced = taxType.contains(QStringLiteral("小规模")) || taxType.contains(QStringLiteral("小微"))
        || !CheckRoutines::isAbove(std::abs(base), 3000000);
    const bool profit = base > 0;
    // A loss sets the rate to 0 too, so the answer's rate and estimate agree.
    const double rate = profit ? (reduced ? 0.05 : 0.25) : 0;
    const double estimate = profit ? roundedToCents(base * rate) : 0;

    QString message = context.periodZh() + QStringLiteral("企税预估（本地粗算）：本年累计利润约 ") + twoDecimalText(year) + QStringLiteral(" 元");
    if (std::abs(quarter) >= zeroTolerance)
        message += QStringLiteral("，本季利润约 ") + twoDecimalText(quarter) + QStringLiteral(" 元");
    message += QStringLiteral("；计税基数取 ") + twoDecimalText(base) + QStringLiteral(" 元。");
    message += taxType.isEmpty() ? QStringLiteral("未登记纳税人类型，") : QStringLiteral("纳税人类型「") + taxType + QStringLiteral("」，");
    message += QStringLiteral("示意税率 ") + QString::number(qRound(rate * 100)) + QStringLiteral("%，预估所得税约 ")
        + twoDecimalText(estimate) + QStringLiteral(" 元");
    if (!profit)
        message += QStringLiteral("（亏损，预估为 0）");
    message += QStringLiteral("。不含纳税调增调减、优惠资格核验，仅作沟通参考。");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"quarter_profit", roundedToCents(quarter)},
                                                {"ytd_profit", roundedToCents(year)},
                                                {"profit_base", roundedToCents(base)},
                                                {"tax_type", taxType},
                                                {"rate", rate},
                                                {"tax_estimate", estimate}});
}

AgentStepLocalResult entertainmentAdjust(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("entertainment_adjust");
    const QString &period = context.period();
    // A period too short to hold a year leaves this empty, and the query then covers every year.
    const QString year = period.size() >= 4 ? period.left(4) : QString();
    const EntertainmentTotals spent = entertainmentTotals(context.db(), context.taxId(), year, period);
    // Answers with hit_count 0 before the income statement is read, since without spending there
    // is nothing to limit.
    if (std::abs(spent.year) < zeroTolerance) {
        return LedgerCheckContext::answer(
            context.empty((year.isEmpty() ? period : year) + QStringLiteral("年暂无业务招待费相关记账")),
            {{"check", check}, {"hit_count", 0}});
    }

    const double revenue = CheckRoutines::lineAmount(context.incomeStatement(period, ReportGranularity::year).lines,
                                                     {QStringLiteral("营业收入"), QStringLiteral("主营业务收入")}, true);
    // Two caps apply and the lower one counts. Spending of 10,000 on revenue of 1,000,000 gives
    // caps of 5,000 and 6,000, so 5,000 is deductible and 5,000 added back. On revenue of
    // 2,000,000 the caps are 10,000 and 6,000, and 4,000 is added back.
    const double revenueLimit = revenue * 0.005;
    const double sixtyPercent = spent.year * 0.6;
    // Without revenue the first cap would be 0 and disallow everything, so only the 60% rule is
    // used: 10,000 spent gives an adjustment of 4,000.
    const double deductible = revenue > zeroTolerance ? std::min(sixtyPercent, revenueLimit) : sixtyPercent;
    // Reversals can make the year's sum negative; the floor of 0 keeps that from showing as a
    // negative adjustment.
    const double adjustment = roundedToCents(std::max(spent.year - deductible, 0.0));

    QString message = (year.isEmpty() ? context.periodZh() : year + QStringLiteral("年")) + QStringLiteral("业务招待费累计约 ")
        + twoDecimalText(spent.year) + QStringLiteral(" 元（本月 ") + twoDecimalText(spent.month) + QStringLiteral(" 元）。");
    if (std::abs(revenue) >= zeroTolerance) {
        message += QStringLiteral("本年收入约 ") + twoDecimalText(revenue) + QStringLiteral(" 元，收入 5‰ 限额约 ") + twoDecimalText(revenueLimit)
            + QStringLiteral(" 元；发生额 60% 为 ") + twoDecimalText(sixtyPercent) + QStringLiteral(" 元，可扣取低后约 ")
            + twoDecimalText(deductible) + QStringLiteral(" 元。");
    } else {
        message += QStringLiteral("本年收入暂缺，仅按发生额 40% 不得扣除粗算调增。");
    }
    message += QStringLiteral("汇算清缴可能纳税调增约 ") + shortestDecimalText(adjustment) + QStringLiteral(" 元（示意粗算，不含其他调整）。");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"ytd", roundedToCents(spent.year)},
                                                {"period_amount", roundedToCents(spent.month)},
                                                {"ytd_revenue", roundedToCents(revenue)},
                                                {"deductible_estimate", roundedToCents(deductible)},
                                                {"adjust_estimate", adjustment}});
}

AgentStepLocalResult taxAccrual(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("tax_accrual");
    const std::vector<IncomeStatementLine> &month = context.incomeStatement().lines;
    const double surcharges = CheckRoutines::lineAmount(month, {QStringLiteral("税金及附加")});
    const double revenue = context.monthRevenue(month);

    // A copy, because the rows of other subjects are erased from it.
    std::vector<SubjectBalanceRow> taxRows = context.balances();
    std::erase_if(taxRows, [](const SubjectBalanceRow &row) {
        return !row.classId.startsWith(QStringLiteral("2221")) && !row.name.contains(QStringLiteral("应交税费"));
    });
    // Built after the filter, so whether a code is a leaf is judged among the tax rows alone. Only
    // leaves are summed, which keeps a parent's amount from being added on top of its children's.
    const CheckRoutines::LeafCodes leaves(taxRows);
    double creditMovement = 0;
    double endingCredit = 0;
    for (const SubjectBalanceRow &row : taxRows) {
        if (!leaves.isLeaf(row.classId))
            continue;
        creditMovement += row.periodCredit;
        // Debit balances do not offset credit ones: a leaf with 500 in credit and another with 200
        // in debit give 500, not 300.
        if (row.closingCredit - row.closingDebit > 0)
            endingCredit += row.closingCredit - row.closingDebit;
    }

    qint64 vatClues = 0;
    qint64 surchargeClues = 0;
    qint64 incomeTaxClues = 0;
    QStringList clueLines;
    OrderedJsonList hits;
    for (const MonthVoucher &voucher : context.vouchers()) {
        const QString kind = accrualKindOf(voucher);
        if (kind.isEmpty())
            continue;
        // The last branch takes whatever is neither of the first two kinds. A further kind
        // returned by accrualKindOf would be counted as income tax unless it gets its own branch.
        ++(kind == QStringLiteral("增值税相关") ? vatClues : kind == QStringLiteral("税金及附加") ? surchargeClues : incomeTaxClues);
        // Comes after the counting, so the three counters cover every matching voucher while the
        // listed ones stop at ten.
        if (hits.size() >= 10)
            continue;
        const QString label = AgentAnswerText::voucherLabel(voucher.voucherWord, voucher.voucherNo);
        // The debit total of the whole voucher, not the amount of its tax line.
        const double amount = roundedToCents(CheckRoutines::debitTotal(voucher));
        clueLines << label + QStringLiteral("（") + voucher.date + QStringLiteral("）") + kind + QLatin1Char(' ') + twoDecimalText(amount)
                + QStringLiteral(" 元");
        hits.push_back(OrderedJsonMap{
            {"voucher", label}, {"date", voucher.date}, {"kind", kind}, {"amount", amount}, {"resume", voucher.resume.trimmed()}});
    }
    const qint64 clueCount = vatClues + surchargeClues + incomeTaxClues;
    // A single clue voucher is enough to go on, even with no revenue and no credit movement.
    if (std::abs(revenue) < zeroTolerance && std::abs(creditMovement) < zeroTolerance && clueCount == 0)
        return context.noDataAnswer(check, QStringLiteral("暂无收入/税费计提数据可核对完整性"));

    // The rounded figure is tested against 1,000, so the decision matches the revenue reported:
    // 1,000.004 becomes 1,000.00 and raises no concern.
    const double shownRevenue = roundedToCents(revenue);
    QStringList concerns;
    // Either an amount in the statement or one surcharge voucher is enough to silence this
    // concern.
    if (shownRevenue > 1000 && std::abs(surcharges) < zeroTolerance && surchargeClues == 0)
        concerns << QStringLiteral("有收入约 ") + twoDecimalText(revenue) + QStringLiteral(" 元，但税金及附加未见发生/计提线索");
    // An income tax voucher does not silence this one, since it says nothing about turnover taxes.
    // Revenue of 50,000 with no tax movement and no clues raises both concerns, so hit_count is 2.
    if (shownRevenue > 1000 && std::abs(creditMovement) < zeroTolerance && vatClues == 0 && surchargeClues == 0)
        concerns << QStringLiteral("本期应交税费贷方发生额为 0，且未见税费计提凭证");

    const QString headline = context.periodZh() + QStringLiteral("税费计提完整性：收入约 ") + twoDecimalText(revenue) + QStringLiteral("，税金及附加 ")
        + twoDecimalText(surcharges) + QStringLiteral("，应交税费本期贷方 ") + twoDecimalText(creditMovement) + QStringLiteral("（期末约 ")
        + twoDecimalText(endingCredit) + QStringLiteral("）；线索凭证 增值税") + QString::number(vatClues) + QStringLiteral(" / 附加")
        + QString::number(surchargeClues) + QStringLiteral(" / 企税") + QString::number(incomeTaxClues) + QStringLiteral("。");
    // In this branch hit_count is the number of concerns, while hits lists the accrual vouchers,
    // so the two need not agree in size.
    if (!concerns.isEmpty()) {
        QString message = headline + QStringLiteral("\n关注：\n") + LedgerCheckContext::bulletLines(concerns);
        if (!clueLines.isEmpty())
            message += QStringLiteral("\n相关凭证：\n") + LedgerCheckContext::bulletLines(clueLines);
        message += QStringLiteral("\n说明：小规模免税、无附加税情形可能误报，请结合纳税人身份判断。");
        return LedgerCheckContext::answer(message, {{"check", check},
                                                    {"hit_count", qint64(concerns.size())},
                                                    {"revenue", shownRevenue},
                                                    {"tax_surcharge", roundedToCents(surcharges)},
                                                    {"tax_payable_credit", roundedToCents(creditMovement)},
                                                    {"issues", concerns},
                                                    {"hits", hits}});
    }
    QString message = headline + QStringLiteral("未见明显漏提。");
    if (!clueLines.isEmpty())
        message += QLatin1Char('\n') + LedgerCheckContext::bulletLines(clueLines);
    message += QStringLiteral("\n余额明细可用「应交税费还有多少」另行查询。");
    // No concerns means hit_count 0, yet hits can still carry the vouchers that were found.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", 0},
                                                {"revenue", shownRevenue},
                                                {"tax_surcharge", roundedToCents(surcharges)},
                                                {"tax_payable_credit", roundedToCents(creditMovement)},
                                                {"hits", hits}});
}

} // namespace IncomeTaxChecks
