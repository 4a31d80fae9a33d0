/*
 * Estimates how many days money sits in receivables, payables and stock, and answers each check
 * with a Chinese sentence plus keyed figures. Balances are summed over leaf subjects and set
 * against a daily rate taken from the month's revenue or cost. paymentDays and cashCycle share
 * wcSnapshot, while collectionDays and inventoryTurnover do their own sums. Each check tests its
 * divisor before it divides, so those tests must stay ahead of the arithmetic. The result picks a
 * remark and decides hit_count.
 */
#include "agent/checks/working_capital_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "local/statements/text_match.h"
#include "util/amount.h"
#include "util/period_util.h"

#include <cmath>
#include <optional>

namespace WorkingCapitalChecks {

namespace {

using CheckRoutines::carriesBalance;
using CheckRoutines::fixedText;
using CheckRoutines::roundedTo;
using CheckRoutines::rowNet;
using CheckRoutines::zeroTolerance;

// Rates spread the month's figure over 30 days whatever the month's length.
constexpr double daysOfMonth = 30;

// The month's receivables, payables, inventory, revenue and cost as the payment and cycle checks
// weigh them.
struct WorkingCapitalSnapshot {
    // Sum of magnitudes, so it cannot be negative.
    double ap = 0;
    double ar = 0;
    double cogs = 0;
    double inventory = 0;
    double revenue = 0;
};

// Either test is enough. The code is compared by prefix, so a sub-account such as 140501 matches
// too, and the name catches stock kept under other codes.
bool isStockSubject(const QString &code, const QString &name)
{
    return startsWithAny(code, {QStringLiteral("1403"), QStringLiteral("1405"), QStringLiteral("1406")})
        || containsAny(name, {QStringLiteral("原材料"), QStringLiteral("库存商品"), QStringLiteral("发出商品")});
}

// Walks the balances once and adds each leaf row to the totals it matches. The three tests stand
// side by side and do not exclude each other.
WorkingCapitalSnapshot wcSnapshot(const LedgerCheckContext &context)
{
    const LedgerCheckContext::RevenueAndCost month = context.monthRevCost(context.period());
    WorkingCapitalSnapshot snapshot{.cogs = month.cost, .revenue = month.rev};
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    const CheckRoutines::LeafCodes leaves(rows);
    for (const SubjectBalanceRow &row : rows) {
        // A parent already contains its children: with 1122 at 500 over leaves of 300 and 200,
        // only the leaves count, giving 500 and not 1000.
        if (!leaves.isLeaf(row.classId))
            continue;
        const double net = rowNet(row);
        // A name with this character means an advance. It restrains the name tests only; a row
        // under 1122 or 2202 is taken whatever its name.
        const bool advance = row.name.contains(QStringLiteral("预"));
        if (row.classId.startsWith(QLatin1String("1122")) || (row.name.contains(QStringLiteral("应收账款")) && !advance)) {
            // Negative nets are left out, not subtracted: nets of 800 and -300 give 800.
            if (net > zeroTolerance)
                snapshot.ar += net;
        }
        if (row.classId.startsWith(QLatin1String("2202")) || (row.name.contains(QStringLiteral("应付账款")) && !advance)) {
            // Payables normally stand on the credit side, so the magnitude is added: a net of -800
            // counts as 800.
            if (std::abs(net) > zeroTolerance)
                snapshot.ap += std::abs(net);
        }
        if (isStockSubject(row.classId, row.name) && std::abs(net) > zeroTolerance)
            snapshot.inventory += std::abs(net);
    }
    return snapshot;
}

// Days of a balance at the month's daily rate.
double daysOf(double balance, double monthFigure)
{
    // A balance of 60000 against 30000 for the month is 60000 / 1000 = 60 days. Callers must rule
    // out a zero month figure first.
    return balance / (monthFigure / daysOfMonth);
}

// The first band whose upper bound the days do not pass, else the last text.
QString bandText(double days, const QString &upTo30, const QString &upTo60, const QString &upTo90, const QString &above90)
{
    // Bounds are inclusive, so exactly 30 days takes the first text. Negative days, which
    // cashCycle can pass, land there too.
    if (days <= 30)
        return upTo30;
    if (days <= 60)
        return upTo60;
    if (days <= 90)
        return upTo90;
    return above90;
}

// An absent number of days becomes null, so that a reader can tell it from a real zero.
OrderedJsonValue roundedDaysOrNull(const std::optional<double> &days)
{
    return days ? OrderedJsonValue(roundedTo(*days, 1)) : OrderedJsonValue();
}

} // namespace

// Takes revenue from the income statement lines and adds up the receivables itself, without
// wcSnapshot. Revenue is the divisor, so its absence is answered before any division.
AgentStepLocalResult collectionDays(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("collection_days");
    const double revenue = context.monthRevenue(context.incomeStatement().lines);
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    const CheckRoutines::LeafCodes leaves(rows);
    double receivables = 0;
    for (const SubjectBalanceRow &row : rows) {
        const bool receivable = row.classId.startsWith(QLatin1String("1122")) || row.name.contains(QStringLiteral("应收账款"));
        if (receivable && leaves.isLeaf(row.classId) && rowNet(row) > zeroTolerance)
            receivables += rowNet(row);
    }
    // Both figures must be missing for a no-data answer; receivables alone go on to the next case.
    if (!carriesBalance(revenue) && !carriesBalance(receivables))
        return context.noDataAnswer(check, QStringLiteral("暂无收入/应收数据测算回款天数"));
    // Receivables without revenue count as a hit, and dso_days is left out because it has no value
    // here.
    if (!carriesBalance(revenue)) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("应收账款约 ") + twoDecimalText(receivables)
                                              + QStringLiteral(" 元，但本期几乎无营业收入，无法估算回款天数。"),
                                          {{"check", check}, {"ar", roundedToCents(receivables)}, {"revenue", 0.0}, {"hit_count", 1}});
    }
    // Receivables of 90000 against revenue of 45000 give 90000 / 1500 = 60 days: second band, no
    // hit.
    const double dso = daysOf(receivables, revenue);
    const QString band = bandText(dso, QStringLiteral("回款较快（约一个月内）。"), QStringLiteral("回款周期中等，建议盯大客户账期。"),
                                  QStringLiteral("回款偏慢，注意现金流与坏账风险。"), QStringLiteral("回款明显偏慢，建议优先催收与评估坏账。"));
    const QString message = context.periodZh() + QStringLiteral("回款天数粗算：应收账款 ") + twoDecimalText(receivables)
        + QStringLiteral(" 元，营业收入 ") + twoDecimalText(revenue) + QStringLiteral(" 元；约合 DSO ") + fixedText(dso, 1)
        + QStringLiteral(" 天。") + band + QStringLiteral("（示意：应收÷日均收入，日均按本月收入/30。）");
    // The hit starts where bandText moves to its third text. Both use the unrounded days, so 60.04
    // is a hit although it is reported as 60.0.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"ar", roundedToCents(receivables)},
                                                {"revenue", roundedToCents(revenue)},
                                                {"dso_days", roundedTo(dso, 1)},
                                                {"hit_count", dso > 60 ? 1 : 0}});
}

AgentStepLocalResult paymentDays(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("payment_days");
    const WorkingCapitalSnapshot s = wcSnapshot(context);
    if (!carriesBalance(s.ap) && !carriesBalance(s.cogs))
        return context.noDataAnswer(check, QStringLiteral("暂无应付/成本数据测算应付账期"));
    // Without a cost there is no daily rate; the payables are still reported, as a hit and without
    // dpo_days.
    if (!carriesBalance(s.cogs)) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("应付账款约 ") + twoDecimalText(s.ap)
                                              + QStringLiteral(" 元，但本期几乎无营业成本，无法估算付款天数。"),
                                          {{"check", check}, {"ap", roundedToCents(s.ap)}, {"cogs", 0.0}, {"hit_count", 1}});
    }
    // Payables of 80000 against a cost of 40000 give 80000 / 1333.33, about 60 days.
    const double dpo = daysOf(s.ap, s.cogs);
    const QString band = bandText(dpo, QStringLiteral("付款较快（约一个月内结清供应商）。"), QStringLiteral("付款账期中等。"),
                                  QStringLiteral("占用供应商资金较多，注意合作关系与信用。"), QStringLiteral("应付账期偏长，建议核对是否逾期未付。"));
    const QString message = context.periodZh() + QStringLiteral("应付账期粗算：应付账款 ") + twoDecimalText(s.ap)
        + QStringLiteral(" 元，营业成本 ") + twoDecimalText(s.cogs) + QStringLiteral(" 元；约合 DPO ") + fixedText(dpo, 1)
        + QStringLiteral(" 天。") + band + QStringLiteral("（示意：应付÷日均成本，日均按本月成本/30。）");
    // Only the last band is a hit here, above 90 days, while collection_days starts above 60.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"ap", roundedToCents(s.ap)},
                                                {"cogs", roundedToCents(s.cogs)},
                                                {"dpo_days", roundedTo(dpo, 1)},
                                                {"hit_count", dpo > 90 ? 1 : 0}});
}

AgentStepLocalResult cashCycle(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("cash_cycle");
    const WorkingCapitalSnapshot s = wcSnapshot(context);
    // One usable figure is enough to go on; the answer then lists what there is.
    if (!carriesBalance(s.revenue) && !carriesBalance(s.cogs) && !carriesBalance(s.ar) && !carriesBalance(s.ap) && !carriesBalance(s.inventory))
        return context.noDataAnswer(check, QStringLiteral("暂无足够数据测算现金周转周期"));
    // An empty value means that the divisor is missing. Stock and payment days both divide by
    // cost, so they are present or absent together.
    std::optional<double> dso, dio, dpo;
    if (carriesBalance(s.revenue))
        dso = daysOf(s.ar, s.revenue);
    if (carriesBalance(s.cogs)) {
        dio = daysOf(s.inventory, s.cogs);
        dpo = daysOf(s.ap, s.cogs);
    }
    if (!dso || !dio || !dpo) {
        const QString message = context.periodZh() + QStringLiteral("现金周转要素不全：应收 ") + twoDecimalText(s.ar) + QStringLiteral("、存货 ")
            + twoDecimalText(s.inventory) + QStringLiteral("、应付 ") + twoDecimalText(s.ap) + QStringLiteral("；收入 ") + twoDecimalText(s.revenue)
            + QStringLiteral("、成本 ") + twoDecimalText(s.cogs) + QStringLiteral("。缺收入或成本时无法完整计算 CCC（DSO+DIO−DPO）。");
        // Missing parts go out as null, ccc_days is left out, and the incomplete case counts as a
        // hit.
        return LedgerCheckContext::answer(message, {{"check", check},
                                                    {"ar", roundedToCents(s.ar)},
                                                    {"ap", roundedToCents(s.ap)},
                                                    {"inventory", roundedToCents(s.inventory)},
                                                    {"revenue", roundedToCents(s.revenue)},
                                                    {"cogs", roundedToCents(s.cogs)},
                                                    {"dso_days", roundedDaysOrNull(dso)},
                                                    {"dio_days", roundedDaysOrNull(dio)},
                                                    {"dpo_days", roundedDaysOrNull(dpo)},
                                                    {"hit_count", 1}});
    }
    // With 45 days to collect, 60 in stock and 30 to pay, 45 + 60 - 30 = 75 days: third band and a
    // hit. The result is negative when payment takes longer than the other two together.
    const double ccc = *dso + *dio - *dpo;
    const QString band = bandText(ccc, QStringLiteral("现金周转较快，资金占用相对可控。"), QStringLiteral("现金周转中等。"),
                                  QStringLiteral("现金周转偏慢，钱在应收/存货里压得较久。"),
                                  QStringLiteral("现金周转明显偏慢，建议优先催收、去库存或与供应商谈账期。"));
    const QString message = context.periodZh() + QStringLiteral("现金周转周期粗算：DSO（回款） ") + fixedText(*dso, 1)
        + QStringLiteral(" 天 + DIO（存货） ") + fixedText(*dio, 1) + QStringLiteral(" 天 − DPO（付款） ") + fixedText(*dpo, 1)
        + QStringLiteral(" 天 = CCC ") + fixedText(ccc, 1) + QStringLiteral(" 天。") + band + QStringLiteral("（示意口径，按本月收入/成本÷30。）");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"dso_days", roundedTo(*dso, 1)},
                                                {"dio_days", roundedTo(*dio, 1)},
                                                {"dpo_days", roundedTo(*dpo, 1)},
                                                {"ccc_days", roundedTo(ccc, 1)},
                                                {"ar", roundedToCents(s.ar)},
                                                {"ap", roundedToCents(s.ap)},
                                                {"inventory", roundedToCents(s.inventory)},
                                                {"hit_count", ccc > 60 ? 1 : 0}});
}

// Divides the month's cost by the mean of opening and ending stock. Cost and opening stock each
// have a second source, and both must be settled before the no-data test.
AgentStepLocalResult inventoryTurnover(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("inventory_turnover");
    double cost = CheckRoutines::lineAmount(context.incomeStatement().lines, {QStringLiteral("营业成本"), QStringLiteral("主营业务成本")});
    // When the statement carries no cost, the period's vouchers supply it.
    if (!carriesBalance(cost))
        cost = context.periodRevCostFromVouchers(context.period()).cost;

    double ending = 0;
    double opening = 0;
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    const CheckRoutines::LeafCodes leaves(rows);
    for (const SubjectBalanceRow &row : rows) {
        const bool stock = isStockSubject(row.classId, row.name) || row.name.contains(QStringLiteral("周转材料"));
        if (stock && leaves.isLeaf(row.classId)) {
            // Nets keep their sign here, unlike in wcSnapshot, so a negative row lowers the total.
            ending += rowNet(row);
            opening += CheckRoutines::openingNet(row);
        }
    }
    // Without an opening figure in this month's rows, the previous month's closing nets stand in
    // for it. With no ending stock either, the extra read is skipped.
    if (!carriesBalance(opening) && carriesBalance(ending)) {
        const std::vector<SubjectBalanceRow> &previous = context.balances(PeriodUtil::shift(context.period(), -1));
        const CheckRoutines::LeafCodes previousLeaves(previous);
        for (const SubjectBalanceRow &row : previous) {
            if (isStockSubject(row.classId, row.name) && previousLeaves.isLeaf(row.classId))
                opening += rowNet(row);
        }
    }
    if (!carriesBalance(cost) && !carriesBalance(ending) && !carriesBalance(opening))
        return context.noDataAnswer(check, QStringLiteral("暂无成本/存货数据测算周转"));

    const double average = (opening + ending) / 2;
    // The average is the divisor below, so a value near zero ends here, and it is not a hit.
    if (!carriesBalance(average)) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("存货平均余额接近 0，营业成本 ") + twoDecimalText(cost)
                                              + QStringLiteral(" 元；无法计算有意义的周转率（可能是服务型或存货已出清）。"),
                                          {{"check", check}, {"cogs", roundedToCents(cost)}, {"avg_inventory", 0.0}, {"hit_count", 0}});
    }
    // A cost of 30000 with stock going from 40000 to 60000 gives 30000 / 50000 = 0.6 turns and 30
    // / 0.6 = 50 days.
    const double turns = cost / average;
    // Stock without any cost gives 0 turns; the days are then set to 0 instead of dividing by
    // zero.
    const double days = std::abs(turns) >= 0.0001 ? daysOfMonth / turns : 0;
    // Fewer than 0.3 turns means more than 100 days. Stock must remain at the month end, so goods
    // already sold out are not called slow.
    const bool slow = turns < 0.3 && ending > zeroTolerance;
    const QString band = slow       ? QStringLiteral("周转偏慢，存货可能积压，建议看滞销品与采购节奏。")
                         : turns > 3 ? QStringLiteral("周转较快（按月口径），注意是否备货不足影响交付。")
                                     : QStringLiteral("按月口径大致正常，可结合行业再看。");
    const QString message = context.periodZh() + QStringLiteral("存货周转粗算：营业成本 ") + twoDecimalText(cost) + QStringLiteral(" 元，存货期初 ")
        + twoDecimalText(opening) + QStringLiteral(" / 期末 ") + twoDecimalText(ending) + QStringLiteral("，平均存货 ") + twoDecimalText(average)
        + QStringLiteral(" 元；月周转约 ") + fixedText(turns, 2) + QStringLiteral(" 次，约合周转天数 ") + fixedText(days, 1) + QStringLiteral(" 天。")
        + band + QStringLiteral("（示意：成本÷平均存货，未区分品种。）");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"cogs", roundedToCents(cost)},
                                                {"opening_inventory", roundedToCents(opening)},
                                                {"ending_inventory", roundedToCents(ending)},
                                                {"avg_inventory", roundedToCents(average)},
                                                {"turns", roundedTo(turns, 2)},
                                                {"days", roundedTo(days, 1)},
                                                {"hit_count", slow ? 1 : 0}});
}

} // namespace WorkingCapitalChecks
