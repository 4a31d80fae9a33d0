/*
 * Answers three month-end questions from one ledger context: whether profit-and-loss leaves end at
 * zero, whether their carry into current-year profit looks complete, and whether the month has
 * vouchers at all. The first two read the balance table through the same leaf filter and the same
 * tolerance, so their moved and uncleared counts agree for the same month. The carry check also
 * searches the month's vouchers, and the empty-month check compares the number of vouchers with
 * invoices and bank flows. Each function builds a Chinese message and a keyed summary, keeps no
 * state between calls, and can be called in any order.
 */
#include "agent/checks/close_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/statements/text_match.h"
#include "local/vouchers/voucher_writes.h"
#include "util/amount.h"


#include <algorithm>
#include <cmath>

namespace CloseChecks {

namespace {

using CheckRoutines::rowNet;
using CheckRoutines::zeroTolerance;

// The profit-and-loss leaves of the month's table, in table order.
std::vector<const SubjectBalanceRow *> profitLossLeaves(const std::vector<SubjectBalanceRow> &table)
{
    return CheckRoutines::leafRows(
        CheckRoutines::pickRows(table, [](const SubjectBalanceRow &row) { return CheckRoutines::isPlClassId(row.classId); }));
}

// The two sides are tested apart, not netted. A leaf with 500 debited and 500 credited nets to 0
// but has moved, which is what a carried leaf looks like.
bool closeLeafMoved(const SubjectBalanceRow &row)
{
    return std::abs(row.periodDebit) > zeroTolerance || std::abs(row.periodCredit) > zeroTolerance;
}

// Either sign is enough: a code such as 410301 matches by its prefix, and an account under another
// code matches by its name.
bool namesCurrentYearProfit(const QString &code, const QString &name)
{
    return code.startsWith(QStringLiteral("4103")) || name.contains(QStringLiteral("本年利润"));
}

} // namespace

AgentStepLocalResult plZero(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("pl_zero");
    const std::vector<SubjectBalanceRow> &table = context.balances();
    // This must come before the leaf scan. With no profit-and-loss rows there would be no
    // findings, and the month would be reported as cleared instead of as having no data.
    if (std::none_of(table.begin(), table.end(), [](const SubjectBalanceRow &row) { return CheckRoutines::isPlClassId(row.classId); }))
        return context.noDataAnswer(check, QStringLiteral("暂无损益类科目余额数据"));

    const std::vector<const SubjectBalanceRow *> leaves = profitLossLeaves(table);
    std::vector<const SubjectBalanceRow *> findings;
    qint64 moved = 0;
    for (const SubjectBalanceRow *row : leaves) {
        // The closing net and the month's movement are separate facts about a leaf. A balance
        // decides whether it is a finding; movement only chooses the wording and feeds
        // moved_leaf_count.
        if (std::abs(rowNet(*row)) > zeroTolerance)
            findings.push_back(row);
        if (closeLeafMoved(*row))
            ++moved;
    }
    if (findings.empty()) {
        const QString tail = moved == 0 ? QStringLiteral("损益类科目期末余额均为 0（本期暂无明显损益发生额）。")
                                        : QStringLiteral("本期有 ") + QString::number(moved) + QStringLiteral(" 个损益叶子科目发生过额，且期末均已结转为 0。");
        // This answer carries no hits key; only the answer with findings below has one.
        return LedgerCheckContext::answer(context.periodZh() + tail,
                                          {{"check", check}, {"non_zero_count", 0}, {"moved_leaf_count", moved}});
    }
    // The largest balances come first whatever their sign, so -9000 precedes 4000. The stable sort
    // keeps table order between equal amounts.
    std::stable_sort(findings.begin(), findings.end(), [](const SubjectBalanceRow *a, const SubjectBalanceRow *b) {
        return std::abs(rowNet(*a)) > std::abs(rowNet(*b));
    });
    // The first function writes the text line and the second the structured hit for the same row,
    // so a change to one usually needs a matching change to the other.
    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(
        findings, 15,
        [](const SubjectBalanceRow *row) -> QString {
            const double net = rowNet(*row);
            // The sign picks the label: a net of 1200 reads as debit or positive, -1200 as credit
            // or negative.
            return row->classId + QLatin1Char(' ') + row->name + QStringLiteral(" 期末 ") + twoDecimalText(net) + QStringLiteral(" 元（")
                + (net >= 0 ? QStringLiteral("借/正") : QStringLiteral("贷/负")) + QStringLiteral("）");
        },
        [](const SubjectBalanceRow *row) {
            return OrderedJsonMap{{"class_id", row->classId}, {"class_name", row->name}, {"ending", roundedToCents(rowNet(*row))}};
        });
    // The advice depends on movement. If no leaf moved, the balance was not built up by this
    // month's postings, so the text points to the carry vouchers or the account's classification;
    // otherwise it suggests that the carry is still to be done or incomplete.
    QString message = context.periodZh() + QStringLiteral("有 ") + QString::number(findings.size()) + QStringLiteral(" 个损益叶子科目期末未清零：")
        + (moved == 0 ? QStringLiteral("期末仍有余额，请核对结转凭证或科目归属。") : QStringLiteral("像是尚未做期末损益结转（或结转不完整）。"));
    for (const QString &line : shown.lines)
        message += QStringLiteral("\n· ") + line;
    // The count is taken from the full findings list, not from the shown lines, so it does not
    // depend on the display limit.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"non_zero_count", qint64(findings.size())},
                                                {"moved_leaf_count", moved},
                                                {"hits", shown.hits}});
}

AgentStepLocalResult plCarry(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("pl_carry");
    static const QStringList carryWords{"结转损益", "损益结转", "结转本期损益", "结转本年利润", "转入本年利润"};
    const std::vector<SubjectBalanceRow> &table = context.balances();
    qint64 moved = 0;
    qint64 nonZero = 0;
    for (const SubjectBalanceRow *row : profitLossLeaves(table)) {
        if (closeLeafMoved(*row))
            ++moved;
        if (std::abs(rowNet(*row)) > zeroTolerance)
            ++nonZero;
    }
    // Only leaves are added up below. If 4103 and its child 410301 both show 1000, counting both
    // would double the activity.
    const CheckRoutines::LeafCodes leaves(table);
    double activity = 0;
    for (const SubjectBalanceRow &row : table) {
        // Debit and credit are added, not netted: 1000 credited and 1000 debited give 2000, where
        // a net of 0 would hide the activity.
        if (namesCurrentYearProfit(row.classId, row.name) && leaves.isLeaf(row.classId))
            activity += row.periodDebit + row.periodCredit;
    }

    // These pointers are used after the loop, so they depend on the context's voucher list staying
    // alive and unchanged until the answer is built.
    std::vector<const MonthVoucher *> carries;
    for (const MonthVoucher &voucher : context.vouchers()) {
        // The searched text grows from the voucher's own summary to include each line's account
        // name and summary, so a carry word in any of them can identify the voucher.
        QString text = voucher.resume;
        bool profitLossLine = false;
        bool currentYearLine = false;
        for (const MonthVoucherLine &line : voucher.entries) {
            text += line.className + line.resume;
            profitLossLine = profitLossLine || CheckRoutines::isPlClassId(line.classId);
            currentYearLine = currentYearLine || namesCurrentYearProfit(line.classId, line.className);
        }
        // Carry wording alone is enough. Without it, the text must mention current-year profit and
        // the entries must hold both a profit-and-loss line and a current-year profit line, so a
        // voucher that merely mentions the account is not taken for a carry.
        if (containsAny(text, carryWords)
            || (text.contains(QStringLiteral("本年利润")) && profitLossLine && currentYearLine))
            carries.push_back(&voucher);
    }
    const qint64 carryCount = qint64(carries.size());
    // All three signs must be quiet: no moved leaf, no carry voucher and no activity on
    // current-year profit. Activity alone is enough to go on to the full answer.
    if (moved == 0 && carries.empty() && std::abs(activity) < zeroTolerance) {
        return LedgerCheckContext::answer(
            context.periodZh() + QStringLiteral("本期暂无明显损益发生额，也未见结转凭证（可视为无需结转或尚未记账）。"),
            {{"check", check}, {"hit_count", 0}, {"moved_leaf_count", 0}, {"carry_count", 0}});
    }

    QStringList issues;
    // The first and third conditions exclude each other, so there are at most two issues. With
    // three moved leaves, one carry voucher and one leaf uncleared, the second and third apply and
    // hit_count is 2.
    if (moved > 0 && carries.empty())
        issues << QStringLiteral("本期有 ") + QString::number(moved) + QStringLiteral(" 个损益叶子发生额，但未见结转损益/本年利润凭证");
    if (moved > 0 && nonZero > 0)
        issues << QStringLiteral("仍有 ") + QString::number(nonZero) + QStringLiteral(" 个损益叶子期末未清零，结转可能不完整");
    if (!carries.empty() && nonZero > 0)
        issues << QStringLiteral("已有结转凭证，但损益科目仍有期末余额，请核对是否漏结或科目错挂");

    // These lines already start with their bullet, unlike those of plZero, so they are later
    // joined with plain line breaks.
    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(
        carries, 10,
        [](const MonthVoucher *v) -> QString {
            return QStringLiteral("· ") + CheckRoutines::voucherLabel(*v) + QStringLiteral("（") + v->date + QStringLiteral("）")
                + v->resume.trimmed() + QLatin1Char(' ') + twoDecimalText(CheckRoutines::debitTotal(*v)) + QStringLiteral(" 元");
        },
        [](const MonthVoucher *v) {
            return OrderedJsonMap{{"voucher", CheckRoutines::voucherLabel(*v)}, {"date", v->date},
                                  {"amount", roundedToCents(CheckRoutines::debitTotal(*v))}, {"resume", v->resume.trimmed()}};
        });
    const QString headline = context.periodZh() + QStringLiteral("损益结转完整性：损益发生叶子 ") + QString::number(moved)
        + QStringLiteral(" 个，期末未清零 ") + QString::number(nonZero) + QStringLiteral(" 个，结转类凭证 ") + QString::number(carryCount)
        + QStringLiteral(" 张") + (std::abs(activity) > zeroTolerance ? QStringLiteral("，本年利润有本期发生") : QString()) + QStringLiteral("。");
    const QString carryLines = shown.lines.join(QLatin1Char('\n'));

    // In this answer hit_count counts the issues, while carry_count holds the number of vouchers
    // found.
    if (!issues.isEmpty()) {
        QString message = headline + QStringLiteral("\n关注：\n· ") + issues.join(QStringLiteral("\n· "));
        if (!carries.empty())
            message += QStringLiteral("\n结转凭证：\n") + carryLines;
        message += QStringLiteral("\n提示：12 月还需关注本年利润转入利润分配；日常月末结转以企业结账流程为准。");
        return LedgerCheckContext::answer(message, {{"check", check},
                                                    {"hit_count", qint64(issues.size())},
                                                    {"moved_leaf_count", moved},
                                                    {"non_zero_count", nonZero},
                                                    {"carry_count", carryCount},
                                                    {"issues", issues},
                                                    {"hits", shown.hits}});
    }
    QString message = headline + QStringLiteral("结转过程未见明显缺口。");
    if (!carries.empty())
        message += QLatin1Char('\n') + carryLines;
    message += QStringLiteral("\n期末是否已清零可用「损益科目是不是都为0」再确认。");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", 0},
                                                {"moved_leaf_count", moved},
                                                {"non_zero_count", nonZero},
                                                {"carry_count", carryCount},
                                                {"hits", shown.hits}});
}

AgentStepLocalResult emptyPeriod(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("empty_period");
    const qint64 voucherCount = qint64(context.vouchers().size());
    const qint64 invoiceCount =
        qint64(context.invoices().size());
    const qint64 flowCount = qint64(context.bankFlows().size());
    // The closed flag changes only the wording and the summary; it never decides whether the month
    // counts as empty.
    const bool closed = Vouchers::getPeriodClose(context.db(), context.taxId(), context.period()).closed;

    // Voided vouchers are not counted: the month's live vouchers are all that is read.
    const auto summaryWith = [&](qint64 hitCount) {
        // Both answers share this builder, so their keys stay the same and only hit_count differs:
        // 1 for a month without vouchers, 0 otherwise.
        return OrderedJsonMap{{"check", check},           {"hit_count", hitCount},          {"voucher_count", voucherCount},
                              {"voided_count", 0},        {"invoice_count", invoiceCount}, {"bank_flow_count", flowCount},
                              {"closed", closed}};
    };
    if (voucherCount == 0) {
        QStringList notes;
        // Invoices and flows matter here as evidence of business not yet booked. With 12 invoices
        // and no flows, only the invoice note is written.
        if (invoiceCount > 0)
            notes << QStringLiteral("已有发票 ") + QString::number(invoiceCount) + QStringLiteral(" 张未体现为凭证");
        if (flowCount > 0)
            notes << QStringLiteral("已有银行流水 ") + QString::number(flowCount) + QStringLiteral(" 笔可核对是否需入账");
        const QString noteText = notes.isEmpty() ? QStringLiteral("本地亦未见同期发票/流水。") : notes.join(QStringLiteral("；")) + QStringLiteral("。");
        // A closed month without vouchers gets a warning that it is already marked closed; an open
        // one gets the suggestion to enter vouchers or upload documents.
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("暂无有效记账凭证（空账关注）。") + noteText
                                              + (closed ? QStringLiteral("注意：属期已标记结账。") : QStringLiteral("若本月有业务，建议补录或上传票据做智能分录。")),
                                          summaryWith(1));
    }
    return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("已有记账凭证 ") + QString::number(voucherCount) + QStringLiteral(" 张")
                                          + QStringLiteral("；发票 ") + QString::number(invoiceCount) + QStringLiteral(" 张，银行流水 ")
                                          + QString::number(flowCount) + QStringLiteral(" 笔")
                                          + (closed ? QStringLiteral("；本属期已结账") : QStringLiteral("；本属期尚未结账")) + QStringLiteral("。"),
                                      summaryWith(0));
}

} // namespace CloseChecks
