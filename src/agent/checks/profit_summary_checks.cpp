/*
 * Answers five questions about a period's result, drawing on the income statement, the cash flow
 * statement and the vouchers that the context supplies. Each check collects its figures, gives a
 * no-data answer when there is nothing to report, and otherwise returns a Chinese message together
 * with a summary map of the figures behind it. No check leaves state behind for another, so they
 * can run in any order. Amounts stay unrounded until they are written out, except the margin
 * change and the profit-cash gap, which are rounded before they are tested.
 */
#include "agent/checks/profit_summary_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"
#include "util/period_util.h"

#include <cmath>

namespace ProfitSummaryChecks {

namespace {

using CheckRoutines::fixedText;
using CheckRoutines::zeroTolerance;

// The comparison is strict, so an amount of exactly zeroTolerance already counts as a figure. The
// verdict bands in profitPlain draw the line at the same place.
bool profitIsZero(double value)
{
    return std::abs(value) < zeroTolerance;
}

// The list is built on the first call and lives until the program ends, so handing out a reference
// is sound.
const QStringList &revenueWords()
{
    static const QStringList words{QStringLiteral("营业收入"), QStringLiteral("主营业务收入")};
    return words;
}

const QStringList &costWords()
{
    static const QStringList words{QStringLiteral("营业成本"), QStringLiteral("主营业务成本")};
    return words;
}

// Shared by the year check and the month check, so that both look for the same cash flow line.
const QString operatingCashFlowWord = QStringLiteral("经营活动产生的现金流量净额");

// Gross margin in percent: revenue 1000 and cost 800 give 20, cost 1200 gives -20. Without revenue
// the result is 0 instead of a division by zero, so a caller that must tell "no revenue" from "no
// margin" has to test the revenue itself, as grossMargin does.
double marginPct(double revenue, double cost)
{
    return std::abs(revenue) >= zeroTolerance ? (revenue - cost) / revenue * 100 : 0;
}

// True when either the code or the name points to non-operating business; one of the two is
// enough.
bool isNonOperatingLine(const MonthVoucherLine &line)
{
    // Matched as prefixes, so a sub-account such as 630101 counts along with 6301.
    static const QStringList codes{QStringLiteral("5301"), QStringLiteral("5711"), QStringLiteral("6301"), QStringLiteral("6711")};
    for (const QString &code : codes) {
        if (line.classId.startsWith(code))
            return true;
    }
    // Catches subjects kept under other codes. The shared word covers both 营业外收入 and 营业外支出.
    return line.className.contains(QStringLiteral("营业外"));
}

} // namespace

// Settles on one profit figure for the month and names its basis in the answer, then adds margin,
// previous month and year to date as sentences that adapt to the data at hand.
AgentStepLocalResult profitPlain(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("profit_plain");
    const std::vector<IncomeStatementLine> &month = context.incomeStatement(context.period(), ReportGranularity::month).lines;
    const double revenue = CheckRoutines::lineAmount(month, revenueWords());
    const double cost = CheckRoutines::lineAmount(month, costWords());
    const double operating = CheckRoutines::lineAmount(month, {QStringLiteral("营业利润")});
    const double total = CheckRoutines::lineAmount(month, {QStringLiteral("利润总额")});
    const double net = CheckRoutines::lineAmount(month, {QStringLiteral("净利润")});

    // The fallbacks run from net profit to total profit to operating profit, and each step is
    // taken only while the figure so far is zero and the next one is not. With net 0, total 0 and
    // operating 1200 the profit is 1200 and the basis 营业利润. A loss is a figure too: net -300 stops
    // the search at once.
    double profit = net;
    QString basis = QStringLiteral("净利润");
    if (profitIsZero(net) && !profitIsZero(total)) {
        profit = total;
        basis = QStringLiteral("利润总额");
    }
    if (profitIsZero(profit) && !profitIsZero(operating)) {
        profit = operating;
        basis = QStringLiteral("营业利润");
    }
    // Last resort when no profit line holds a figure: revenue 5000 less cost 4200 gives 800,
    // labelled as a rough gross figure so that it is not taken for net profit.
    if (profitIsZero(profit) && (!profitIsZero(revenue) || !profitIsZero(cost))) {
        profit = revenue - cost;
        basis = QStringLiteral("毛利粗算（收入-成本）");
    }
    // The flag is true wherever this file reads a year statement; the month reads pass false or
    // leave it out.
    const double year = CheckRoutines::preferProfit(context.incomeStatement(context.period(), ReportGranularity::year).lines, true);
    // The year has to be empty as well. A month without entries in a year that has a result still
    // gets an answer, reading as break-even followed by the year's figure.
    if (profitIsZero(revenue) && profitIsZero(cost) && profitIsZero(profit) && profitIsZero(year))
        return context.noDataAnswer(check, QStringLiteral("利润表暂无足够数据判断盈亏"));

    QString verdict;
    // The middle band is open at both ends: exactly zeroTolerance is a gain and exactly
    // -zeroTolerance a loss. The loss is negated for display because the wording already carries
    // the sign.
    if (profit >= zeroTolerance)
        verdict = QStringLiteral("这个月大概赚了 ") + fixedText(profit, 2) + QStringLiteral(" 元");
    else if (profit > -zeroTolerance)
        verdict = QStringLiteral("这个月基本打平");
    else
        verdict = QStringLiteral("这个月大概亏了 ") + fixedText(-profit, 2) + QStringLiteral(" 元");

    // Kept apart from the margin value because a margin of 0 is a real result. Without revenue
    // both the sentence and the gross_margin_pct key are left out, so a reader of the summary must
    // expect the key to be absent.
    const bool hasMargin = !profitIsZero(revenue);
    const double margin = hasMargin ? (revenue - cost) / revenue * 100 : 0;
    const QString marginSentence = hasMargin ? QStringLiteral("毛利率大约 ") + fixedText(margin, 1) + QStringLiteral("%。") : QString();

    const QString previous = PeriodUtil::shift(context.period(), -1);
    const double previousProfit =
        CheckRoutines::preferProfit(context.incomeStatement(previous, ReportGranularity::month).lines, false);
    QString comparison;
    const double change = profit - previousProfit;
    // Two amounts that each count as zero can still differ by almost twice the tolerance, hence
    // the test on both months besides the one on the change. Going from -500 to 200 is a change of
    // 700 and reads as earning more; going from 300 to -200 reads as 500 less.
    if (!(profitIsZero(profit) && profitIsZero(previousProfit)) && !profitIsZero(change)) {
        const QString previousZh = AgentAnswerText::periodZh(previous);
        comparison = change >= 0 ? QStringLiteral("比 ") + previousZh + QStringLiteral(" 大约多赚 ") + fixedText(change, 2) + QStringLiteral(" 元。")
                                 : QStringLiteral("比 ") + previousZh + QStringLiteral(" 大约少 ") + fixedText(-change, 2) + QStringLiteral(" 元。");
    }

    QString yearSentence;
    // A year figure of zero is reported as unclear, unlike the month's, which reads as break-even.
    if (profitIsZero(year))
        yearSentence = QStringLiteral("今年累计盈亏还看不太清。");
    else if (year >= 0)
        yearSentence = QStringLiteral("今年累计大约赚了 ") + fixedText(year, 2) + QStringLiteral(" 元。");
    else
        yearSentence = QStringLiteral("今年累计大约亏了 ") + fixedText(-year, 2) + QStringLiteral(" 元。");

    const QString message = context.periodZh() + verdict + QStringLiteral("（口径：") + basis + QStringLiteral("）。收入大约 ")
        + fixedText(revenue, 2) + QStringLiteral(" 元，成本大约 ") + fixedText(cost, 2) + QStringLiteral(" 元。") + marginSentence
        + comparison + yearSentence + QStringLiteral("这是本地账本大白话，未含纳税调整。");
    OrderedJsonMap summary{{"check", check},
                           {"revenue", roundedToCents(revenue)},
                           {"cost", roundedToCents(cost)},
                           {"profit", roundedToCents(profit)},
                           {"profit_label", basis},
                           {"ytd_profit", roundedToCents(year)}};
    if (hasMargin)
        summary.set(QStringLiteral("gross_margin_pct"), roundedToCents(margin));
    return LedgerCheckContext::answer(message, std::move(summary));
}

AgentStepLocalResult grossMargin(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("gross_margin");
    // The alert is in percentage points, and every sensitivity other than "high" uses 5. A change
    // of -3.00 is therefore large at "high" and small otherwise.
    const int alert = CheckArgs::text(context.args(), QStringLiteral("sensitivity"), QStringLiteral("normal")) == QStringLiteral("high") ? 3 : 5;
    const QString previous = PeriodUtil::shift(context.period(), -1);
    const LedgerCheckContext::RevenueAndCost now = context.monthRevCost(context.period());
    const LedgerCheckContext::RevenueAndCost before = context.monthRevCost(previous);
    // Only the asked month decides whether there is an answer. An empty previous month merely
    // changes the comparison sentence further down.
    if (profitIsZero(now.rev) && profitIsZero(now.cost))
        return context.noDataAnswer(check, QStringLiteral("利润表暂无收入/成本数据，算不出毛利率"));

    const double margin = marginPct(now.rev, now.cost);
    const double previousMargin = marginPct(before.rev, before.cost);
    // Rounded before the alert test so that the printed change and the verdict agree: 4.996
    // becomes 5.00 and counts as reaching a threshold of 5.
    const double change = CheckRoutines::roundedTo(margin - previousMargin, 2);
    // marginPct gives 0 for a month without revenue, which would make a margin of 20 % look like a
    // rise of 20 points. This flag keeps such a month out of the sentence and out of changedALot.
    const bool comparable = !profitIsZero(before.rev);
    const bool changedALot = comparable && std::abs(change) >= alert;

    QString comparison;
    if (comparable) {
        comparison = QStringLiteral("上期（") + AgentAnswerText::periodZh(previous) + QStringLiteral("）毛利率 ") + fixedText(previousMargin, 2)
            + QStringLiteral("%，变化 ") + (change >= 0 ? QStringLiteral("+") : QString()) + fixedText(change, 2) + QStringLiteral(" 个百分点")
            + (changedALot ? QStringLiteral("（变动较大，阈值 ") + QString::number(alert) + QStringLiteral(" 个百分点）") : QStringLiteral("（变动不大）"))
            + QStringLiteral("。");
    } else {
        comparison = QStringLiteral("上期暂无收入，无法对比毛利率变化。");
    }
    // The percentage is reread as money: a margin of 18.3 % is 18.3 yuan left from 100 yuan of
    // sales. That picture fails below zero, so a negative margin has its own sentence.
    const QString plain = margin >= 0 ? QStringLiteral("通俗说：卖 100 元货大约留下 ") + fixedText(margin, 1) + QStringLiteral(" 元毛利。")
                                      : QStringLiteral("通俗说：成本高于收入，毛利率为负，需要重点看看定价或成本入账。");
    const QString message = context.periodZh() + QStringLiteral("营业收入 ") + fixedText(now.rev, 2) + QStringLiteral(" 元，营业成本 ")
        + fixedText(now.cost, 2) + QStringLiteral(" 元，毛利约 ") + fixedText(now.rev - now.cost, 2) + QStringLiteral(" 元，毛利率 ")
        + fixedText(margin, 2) + QStringLiteral("%。") + comparison + plain;
    // Without revenue in the previous month prev_margin_pct is 0 and delta_pp equals this month's
    // margin, while changed_a_lot stays false.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"revenue", roundedToCents(now.rev)},
                                                {"cost", roundedToCents(now.cost)},
                                                {"gross_profit", roundedToCents(now.rev - now.cost)},
                                                {"margin_pct", roundedToCents(margin)},
                                                {"prev_margin_pct", roundedToCents(previousMargin)},
                                                {"delta_pp", change},
                                                {"alert_pp", alert},
                                                {"changed_a_lot", changedALot}});
}

// Both figures come from the year statements of the asked period and so cover the same span. Net
// profit is read from its own line alone, without the fallbacks that profitPlain applies.
AgentStepLocalResult cashEarned(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("cash_earned");
    const double cash = CheckRoutines::lineAmount(context.cashFlowStatement(context.period(), ReportGranularity::year).lines,
                                                  {operatingCashFlowWord}, true);
    const double net = CheckRoutines::lineAmount(context.incomeStatement(context.period(), ReportGranularity::year).lines,
                                                 {QStringLiteral("净利润")}, true);
    // One figure is enough for an answer; the other is then shown as zero.
    if (profitIsZero(cash) && profitIsZero(net)) {
        return LedgerCheckContext::answer(context.empty(QStringLiteral("本年暂无足够数据估算「挣到手里」的钱")),
                                          {{"check", check}, {"hit_count", 0}});
    }
    const QString message = QStringLiteral("今年到现在：账面净利润约 ") + fixedText(net, 2) + QStringLiteral(" 元；经营活动现金流净额约 ")
        + fixedText(cash, 2) + QStringLiteral(" 元。「挣到手里」更接近经营现金流，而不只是利润。");
    return LedgerCheckContext::answer(message, {{"check", check}, {"ytd_net_profit", roundedToCents(net)}, {"ytd_op_cf", roundedToCents(cash)}});
}

AgentStepLocalResult profitCashGap(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("profit_cash_gap");
    const double profit = CheckRoutines::preferProfit(context.incomeStatement(context.period(), ReportGranularity::month).lines, false);
    const double cash = CheckRoutines::lineAmount(context.cashFlowStatement(context.period(), ReportGranularity::month).lines,
                                                  {operatingCashFlowWord});
    if (profitIsZero(profit) && profitIsZero(cash))
        return context.noDataAnswer(check, QStringLiteral("暂无利润/经营现金流可对比"));

    // Positive when profit runs ahead of cash: profit 8000 and cash 5000 give 3000. The rounded
    // value goes into the summary as it is.
    const double gap = CheckRoutines::roundedTo(profit - cash, 2);
    QString note;
    // Opposite signs are tested before the size of the gap. Profit 300 with cash -200 differs by
    // only 500 and would otherwise be described as close. From a gap of exactly 1000 on, the
    // larger side decides the wording.
    if (profit > zeroTolerance && cash < -zeroTolerance)
        note = QStringLiteral("通俗说：账面上赚钱了，但经营现金在净流出——常见于回款慢、存货积压、或应付还得多。");
    else if (profit < -zeroTolerance && cash > zeroTolerance)
        note = QStringLiteral("通俗说：账面亏损，但经营现金仍净流入——可能折旧摊销较大，或回款快于确认收入。");
    else if (std::abs(gap) < 1000)
        note = QStringLiteral("利润与经营现金流大体接近，差异不大。");
    else if (profit > cash)
        note = QStringLiteral("利润高于经营现金流，差额约 ") + fixedText(std::abs(gap), 2) + QStringLiteral(" 元，钱未必都进了口袋。");
    else
        note = QStringLiteral("经营现金流高于利润，差额约 ") + fixedText(std::abs(gap), 2) + QStringLiteral(" 元，现金情况相对账面更好看。");
    const QString message = context.periodZh() + QStringLiteral("利润 vs 经营现金流：利润约 ") + fixedText(profit, 2)
        + QStringLiteral(" 元，经营活动现金流净额约 ") + fixedText(cash, 2) + QStringLiteral(" 元，差额（利润\u2212经营现金流） ")
        + fixedText(gap, 2) + QStringLiteral(" 元。") + note;
    return LedgerCheckContext::answer(message, {{"check", check}, {"profit", roundedToCents(profit)}, {"op_cf", roundedToCents(cash)}, {"gap", gap}});
}

// Reports one finding per voucher, however many of its lines match, in the order in which the
// context lists the vouchers.
AgentStepLocalResult nonOperating(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("non_operating");
    constexpr qsizetype listed = 15;
    QStringList lines;
    OrderedJsonList hits;
    for (const MonthVoucher &voucher : context.vouchers()) {
        // The loop ends at the cap, so the count in the headline and hit_count go no higher than
        // 15.
        if (hits.size() >= size_t(listed))
            break;
        double amount = 0;
        QStringList subjects;
        QStringList lineResumes;
        bool matched = false;
        for (const MonthVoucherLine &line : voucher.entries) {
            if (!isNonOperatingLine(line))
                continue;
            matched = true;
            // Absolute values keep income and expense in one voucher from cancelling out: 200 and
            // -50 add up to 250. The amount shows how much was booked, not its effect on profit.
            amount += std::abs(CheckRoutines::entryAmt(line));
            if (!subjects.contains(line.className))
                subjects << line.className;
            // Empty texts are skipped so that the joined string has no stray separators.
            if (!line.resume.isEmpty())
                lineResumes << line.resume;
        }
        if (!matched)
            continue;
        const QString label = CheckRoutines::voucherLabel(voucher);
        // The voucher's own text wins. The line texts stand in only when it is empty, and they
        // come from the matching lines alone.
        const QString resume = voucher.resume.isEmpty() ? lineResumes.join(QStringLiteral("；")) : voucher.resume;
        const QString subjectText = subjects.join(QStringLiteral("、"));
        lines << label + QLatin1Char(' ') + subjectText + QStringLiteral("：") + resume + QStringLiteral(" 约 ") + fixedText(amount, 2)
                + QStringLiteral(" 元");
        hits.push_back(OrderedJsonMap{{"voucher", label},
                                      {"date", voucher.date},
                                      {"resume", resume},
                                      {"amount", roundedToCents(amount)},
                                      {"subjects", subjectText}});
    }
    if (hits.empty())
        return context.noDataAnswer(check, QStringLiteral("暂无营业外收入/支出相关记账"));
    const QString headline = context.periodZh() + QStringLiteral("营业外相关业务 ") + QString::number(hits.size()) + QStringLiteral(" 笔");
    // A braced list is evaluated from left to right, so hits.size() is read before hits is moved
    // away. Keep hit_count ahead of hits.
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, lines),
                                      {{"check", check}, {"hit_count", qint64(hits.size())}, {"hits", std::move(hits)}});
}

} // namespace ProfitSummaryChecks
