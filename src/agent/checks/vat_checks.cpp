/*
 * Four read-only answers about value-added tax for one ledger context. Each method takes the
 * balance rows, the income statement or the invoices from the context, works out rough sums, and
 * hands back a Chinese message together with a map of the same figures for the caller. taxPayable
 * works from the balances alone, taxBurden sets invoices against the income statement, vatEstimate
 * sets invoices against the balances, and taxPolicy returns fixed text. Nothing is kept between
 * calls, so they can run in any order. Rows have to be cut down to leaves before they are added
 * up, or a parent's balance would count again beside its children's.
 */
#include "agent/checks/vat_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/amount.h"

#include <algorithm>
#include <cmath>

namespace VatChecks {

namespace {

using CheckRoutines::containsAnyWord;
using CheckRoutines::LeafCodes;
using CheckRoutines::rowNet;
using CheckRoutines::zeroTolerance;

// A tax row is listed with a net balance, or with a closing amount on either side.
bool taxRowCarriesBalance(const SubjectBalanceRow &row)
{
    // The sides are tested apart from the net because they can cancel out: 500 debit and 500
    // credit net to 0, yet the row still has something to show.
    return CheckRoutines::carriesBalance(rowNet(row)) || row.closingDebit >= zeroTolerance || row.closingCredit >= zeroTolerance;
}

// Rough figures of the listed tax rows: input credit, output and the unpaid-VAT balance.
struct VatFigures {
    // Sum of positive net balances on input-tax rows, so it does not go below zero.
    double credit = 0;
    // Sum of credit-side excesses on output-tax rows, held as a positive number.
    double output = 0;
    // Signed sum with debit positive, so tax that is due appears here as a negative number.
    double unpaid = 0;

    // An unpaid-VAT credit balance is what is due; else output beyond the input credit.
    double payable() const
    {
        // The booked balance wins over the estimate: with unpaid at -300 the result is 300,
        // whatever output and credit say. With unpaid at 0 or in debit, output 1300 and credit 800
        // give 500, while output 800 and credit 1300 give 0.
        if (unpaid < -zeroTolerance)
            return -unpaid;
        return output > credit ? output - credit : 0;
    }
};

// Sorts rows into the three figures by words in the subject name, first match wins. Callers must
// pass leaf rows only, since nothing here notices a parent and its child both being added.
VatFigures vatFiguresOf(const std::vector<SubjectBalanceRow> &listed)
{
    VatFigures figures;
    for (const SubjectBalanceRow &row : listed) {
        const QString &name = row.name;
        // Any transfer out ("进项转出", "进项税额转出") is never input credit.
        if (name.contains(QStringLiteral("转出")))
            continue;
        if (name.contains(QStringLiteral("进项"))) {
            // An input row with a net credit is left out rather than subtracted, so it cannot
            // reduce the credit found on other rows.
            if (rowNet(row) > zeroTolerance)
                figures.credit += rowNet(row);
        } else if (name.contains(QStringLiteral("销项"))) {
            // Mirror of the input case with the sides swapped: credit 1300 less debit 300 adds
            // 1000, and a net debit adds nothing.
            if (row.closingCredit - row.closingDebit > zeroTolerance)
                figures.output += row.closingCredit - row.closingDebit;
        } else if (name.contains(QStringLiteral("未交增值税"))) {
            // Added with its sign, unlike the two figures above, so a debit on one unpaid row
            // offsets a credit on another before payable() looks at the sum.
            figures.unpaid += rowNet(row);
        }
    }
    return figures;
}

// Direction 1 marks an output invoice. Amounts are added with their sign, so a negative invoice
// lowers the total.
double outputTaxOf(const std::vector<LocalInvoice> &invoices)
{
    double total = 0;
    for (const LocalInvoice &invoice : invoices) {
        if (invoice.direction == 1)
            total += invoice.taxAmount;
    }
    return total;
}

} // namespace

// Narrows the balances in two steps, first to tax subjects and then to leaves with a balance, and
// derives the figures from the second set. The "credit" focus leaves early with a short answer;
// every other focus gets the full list.
AgentStepLocalResult taxPayable(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("tax_payable");
    const QJsonValue given = context.args().value(QStringLiteral("focus"));
    // A missing or null focus becomes "all" before CheckArgs::text is asked. An unknown word is
    // kept and echoed in the result, and behaves like "all".
    const QString focus = given.isUndefined() || given.isNull() ? QStringLiteral("all") : CheckArgs::text(context.args(), QStringLiteral("focus"));

    // A local copy, because the rows are erased and sorted below and the context's own balances
    // must stay as they are for other checks.
    std::vector<SubjectBalanceRow> taxRows = context.balances();
    // Either test keeps a row: a code under 2221, or a telling name under some other code, so a
    // ledger that numbers its tax subjects differently is still covered.
    std::erase_if(taxRows, [](const SubjectBalanceRow &row) {
        return !row.classId.startsWith(QStringLiteral("2221"))
            && !containsAnyWord(row.name, {"应交税费", "应交增值税", "进项税额", "销项税额", "未交增值税", "进项税额转出", "已交税金"});
    });
    if (taxRows.empty()) {
        return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("账上暂无应交税费相关科目")),
                                          {{"check", check}, {"hit_count", 0}, {"focus", focus}});
    }
    // Codes compare as text, which puts "2221" ahead of "222101" and so a parent ahead of its
    // children. Rows with equal codes keep their incoming order.
    std::stable_sort(taxRows.begin(), taxRows.end(),
                     [](const SubjectBalanceRow &a, const SubjectBalanceRow &b) { return a.classId < b.classId; });
    // Leaves are judged on the full tax set, before rows without a balance are erased. Judged
    // afterwards, a parent could pass for a leaf once its children had dropped out.
    const LeafCodes leaves(taxRows);
    std::vector<SubjectBalanceRow> listed = taxRows;
    std::erase_if(listed, [&leaves](const SubjectBalanceRow &row) { return !leaves.isLeaf(row.classId) || !taxRowCarriesBalance(row); });
    const VatFigures figures = vatFiguresOf(listed);
    // Rounded copies are for display and the result map. The threshold tests below use the
    // unrounded figures.
    const double credit = roundedToCents(figures.credit);
    const double output = roundedToCents(figures.output);
    const double payable = roundedToCents(figures.payable());

    // This branch returns no hits list. Its hit_count is 1 or 0 and tells whether a credit was
    // found, not how many rows made it up.
    if (focus == QStringLiteral("credit")) {
        if (figures.credit < zeroTolerance) {
            return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("暂未看到明显的增值税进项留抵余额")),
                                              {{"check", check}, {"hit_count", 0}, {"focus", focus}, {"vat_credit_estimate", 0}});
        }
        QString message = context.periodZh() + QStringLiteral("增值税进项税额相关借方余额约 ") + twoDecimalText(credit)
            + QStringLiteral(" 元，可理解为进项留抵粗算口径（未扣减转出/认证差异，仅供本地参考）。");
        if (std::abs(figures.output) >= zeroTolerance)
            message += QStringLiteral(" 同期销项约 ") + twoDecimalText(output) + QStringLiteral(" 元。");
        return LedgerCheckContext::answer(message, {{"check", check}, {"focus", focus}, {"hit_count", 1},
                                                    {"vat_credit_estimate", credit}, {"vat_output_estimate", output}});
    }

    QStringList lines;
    OrderedJsonList hits;
    // Text and hits both stop at 15 rows, while hit_count further down is the full size of listed.
    // With 20 rows the caller gets 15 hits and a count of 20.
    for (size_t i = 0; i < listed.size() && i < 15; ++i) {
        const SubjectBalanceRow &row = listed[i];
        const double net = rowNet(row);
        // The sign turns into a side and the amount is printed without it: a net of -500 reads "贷
        // 500.00 元", while "ending" in the hit keeps -500.
        lines << row.name + (net >= 0 ? QStringLiteral(" 借 ") : QStringLiteral(" 贷 "))
                + twoDecimalText(std::abs(net)) + QStringLiteral(" 元");
        hits.push_back(OrderedJsonMap{{"class_id", row.classId},
                                      {"class_name", row.name},
                                      {"ending", roundedToCents(net)},
                                      {"ending_debit", roundedToCents(row.closingDebit)},
                                      {"ending_credit", roundedToCents(row.closingCredit)}});
    }
    QString message = context.periodZh() + QStringLiteral("应交税费相关明细：\n") + LedgerCheckContext::bulletLines(lines);
    if (figures.credit >= zeroTolerance)
        message += QStringLiteral("\n进项留抵粗算约 ") + twoDecimalText(credit) + QStringLiteral(" 元");
    // The separator depends on the sentence before: after a credit figure the text runs on with
    // "；", otherwise it needs its own line below the bullets.
    if (figures.payable() >= zeroTolerance) {
        message += (figures.credit >= zeroTolerance ? QStringLiteral("；") : QStringLiteral("\n"))
            + QStringLiteral("未交/应交增值税粗算约 ") + twoDecimalText(payable) + QStringLiteral(" 元");
    }
    // Tells someone who asked what is due why no amount appears. Credit 800, output 300 and no
    // unpaid balance give a payable of 0, which brings in this sentence.
    if (focus == QStringLiteral("payable") && figures.payable() < zeroTolerance && figures.credit >= zeroTolerance)
        message += QStringLiteral("\n当前更像有留抵、暂无明显「要交的增值税」余额。");
    message += QStringLiteral("\n（明细以本地科目余额为准，申报以税局口径为准。）");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"focus", focus},
                                                {"hit_count", qint64(listed.size())},
                                                {"vat_credit_estimate", credit},
                                                {"vat_output_estimate", output},
                                                {"vat_payable_estimate", payable},
                                                {"hits", hits}});
}

// Combines two sources: surcharges and revenue come from the income statement lines, output tax
// from the invoices. The shares are percentages of revenue.
AgentStepLocalResult taxBurden(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("tax_burden");
    const std::vector<IncomeStatementLine> &month = context.incomeStatement().lines;
    const double surcharges = CheckRoutines::lineAmount(month, {QStringLiteral("税金及附加")});
    const double outputTax = outputTaxOf(context.invoices());
    const double revenue = context.monthRevenue(month);
    // One figure beyond the tolerance is enough to go on. Surcharges without any revenue are still
    // reported, with "-" in place of the shares.
    if (std::abs(revenue) < zeroTolerance && std::abs(surcharges) < zeroTolerance && std::abs(outputTax) < zeroTolerance)
        return context.noDataAnswer(check, QStringLiteral("暂无收入/税额数据测算税负率"));

    // Guards both divisions. Without revenue the percentage fields are 0, so a reader of the map
    // must look at "revenue" to tell that from a real 0 %.
    const bool hasRevenue = std::abs(revenue) >= zeroTolerance;
    const double vatShare = hasRevenue ? outputTax / revenue * 100 : 0;
    const double surchargeShare = hasRevenue ? surcharges / revenue * 100 : 0;
    const auto shareText = [hasRevenue](double share) {
        return hasRevenue ? twoDecimalText(share) + QLatin1Char('%') : QStringLiteral("-");
    };
    QString note = QStringLiteral("这是本地示意口径，正式税负率以申报表为准。");
    // On revenue of 100000, output tax of 6000 is 6 % and gets the high note, 300 is 0.3 % and
    // gets the low one. Without output tax the general note stays, as the low note requires some.
    if (std::abs(revenue) > zeroTolerance && vatShare > 5)
        note = QStringLiteral("销项税额占收入偏高，建议结合开票结构与优惠政策再看。");
    else if (std::abs(revenue) > zeroTolerance && vatShare < 0.5 && std::abs(outputTax) > zeroTolerance)
        note = QStringLiteral("销项税额占收入较低，注意是否存在未开票收入。");

    return LedgerCheckContext::answer(
        context.periodZh() + QStringLiteral("税负粗算：营业收入 ") + twoDecimalText(revenue) + QStringLiteral(" 元；销项税额 ")
            + twoDecimalText(outputTax) + QStringLiteral(" 元（占收入 ") + shareText(vatShare) + QStringLiteral("）；税金及附加 ")
            + twoDecimalText(surcharges) + QStringLiteral(" 元（占收入 ") + shareText(surchargeShare) + QStringLiteral("）。") + note,
        {{"check", check},
         {"revenue", roundedToCents(revenue)},
         {"output_tax", roundedToCents(outputTax)},
         {"tax_surcharge", roundedToCents(surcharges)},
         {"vat_burden_pct", roundedToCents(vatShare)},
         {"surcharge_burden_pct", roundedToCents(surchargeShare)}});
}

// Adds up the invoices by direction and the booked unpaid balance separately. The estimate rests
// on the invoices alone; the booked figure is only shown beside it for comparison.
AgentStepLocalResult vatEstimate(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("vat_estimate");
    double outputTax = 0;
    double inputTax = 0;
    qint64 outputCount = 0;
    qint64 inputCount = 0;
    for (const LocalInvoice &invoice : context.invoices()) {
        (invoice.direction == 1 ? outputTax : inputTax) += invoice.taxAmount;
        // Any direction other than 1 counts as input, for the amount and the number alike, so both
        // conditions must change together.
        ++(invoice.direction == 1 ? outputCount : inputCount);
    }
    std::vector<SubjectBalanceRow> unpaidRows = context.balances();
    // Under 2221 the shorter word "未交" is enough; elsewhere the full name is required, which keeps
    // out unpaid items of other kinds.
    std::erase_if(unpaidRows, [](const SubjectBalanceRow &row) {
        return !row.name.contains(QStringLiteral("未交增值税"))
            && !(row.classId.startsWith(QStringLiteral("2221")) && row.name.contains(QStringLiteral("未交")));
    });
    const LeafCodes leaves(unpaidRows);
    double unpaid = 0;
    for (const SubjectBalanceRow &row : unpaidRows) {
        // Subtracting turns the credit balance into a positive amount due, the opposite sign to
        // VatFigures::unpaid. A net of -300 ends up as book_unpaid 300.
        if (leaves.isLeaf(row.classId))
            unpaid -= rowNet(row);
    }
    if (std::abs(outputTax) < zeroTolerance && std::abs(inputTax) < zeroTolerance && std::abs(unpaid) < zeroTolerance)
        return context.noDataAnswer(check, QStringLiteral("暂无发票税额/未交增值税可粗算"));

    // Rounded before the comparison, so the branch taken agrees with the amount printed. Output
    // 1300 and input 800 give 500 due; swapped, they give 0 due and 500 carried. Equal sums take
    // the second branch with 0.00.
    const double difference = roundedToCents(outputTax - inputTax);
    QString message = context.periodZh() + QStringLiteral("增值税粗算（本地示意）：销项税额合计 ") + twoDecimalText(outputTax)
        + QStringLiteral(" 元（") + QString::number(outputCount) + QStringLiteral(" 张），进项税额合计 ") + twoDecimalText(inputTax)
        + QStringLiteral(" 元（") + QString::number(inputCount) + QStringLiteral(" 张）。");
    if (difference > 0) {
        message += QStringLiteral("粗算本期应缴增值税约 ") + twoDecimalText(difference) + QStringLiteral(" 元（销项减进项）。");
    } else {
        message += QStringLiteral("销项不足以覆盖进项，粗算本期应缴约 0（可能形成留抵 ") + twoDecimalText(std::abs(difference))
            + QStringLiteral(" 元）。");
    }
    // The taxpayer type only adds a sentence; the calculation is the same for all types.
    const QString taxType = context.company().taxType.trimmed();
    if (!taxType.isEmpty())
        message += QStringLiteral("纳税人类型「") + taxType + QStringLiteral("」。");
    if (std::abs(unpaid) >= zeroTolerance)
        message += QStringLiteral("账上未交增值税约 ") + twoDecimalText(unpaid) + QStringLiteral(" 元，可与发票粗算交叉核对。");
    message += QStringLiteral("未含进项转出、即征即退、小规模征收率优惠等，仅作沟通参考。");

    // At most one of estimate and credit_like is above zero. The literal 0.0 also keeps a zero
    // difference from turning into negative zero.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"output_tax", roundedToCents(outputTax)},
                                                {"input_tax", roundedToCents(inputTax)},
                                                {"estimate", difference >= 0 ? difference : 0.0},
                                                {"credit_like", difference >= 0 ? 0.0 : -difference},
                                                {"book_unpaid", roundedToCents(unpaid)},
                                                {"output_count", outputCount},
                                                {"input_count", inputCount}});
}

AgentStepLocalResult taxPolicy(const LedgerCheckContext &)
{
    const QStringList lines = {
        QStringLiteral("小规模纳税人常见税收优惠（政策口径以税局最新文件为准，以下为摘要提示）："),
        QStringLiteral("· 增值税：月销售额未超一定额度可免征；征收率优惠（如 1%）等阶段性政策需核实时效；"),
        QStringLiteral("· 企业所得税：小型微利企业应纳税所得额分段减计、低税率；"),
        QStringLiteral("· 「六税两费」等地方税种可能有减征；"),
        QStringLiteral("· 具体适用条件（销售额、从业人数、资产总额等）请以当期政策与税局答复为准。"),
        QStringLiteral("如需结合本公司属期申报结果，请说明属期后我再查本地账本与申报摘要。"),
    };
    // hit_count is a constant 1 here, since the text is returned without testing anything.
    return LedgerCheckContext::answer(lines.join(QLatin1Char('\n')),
                                      {{"check", QStringLiteral("tax_policy")}, {"hit_count", 1}, {"policy", "small_scale_hint"}});
}

} // namespace VatChecks
