/*
 * Measures how far the monthly cost-to-revenue ratio moves over a look-back window. It reads
 * revenue and cost for each month, computes a ratio where there is revenue, and then derives the
 * mean, range and swing as well as the jumps between neighbouring rated months. The swing decides
 * whether the month is flagged; the jumps only explain it. Months without revenue are still listed
 * but take no part in the statistics.
 */
#include "agent/checks/cost_ratio_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace CostRatioChecks {

namespace {

using CheckRoutines::fixedText;

// One month of the window. Revenue and cost stay unrounded here and are rounded only when written
// out.
struct CostRatioMonth {
    QString period;
    double revenue = 0;
    double cost = 0;
    std::optional<double> ratioPct; // rounded; none without revenue
};

// A change between two neighbouring rated months, named after the later one; a positive delta
// means that the ratio rose.
struct CostRatioJump {
    QString period;
    double fromPct = 0;
    double toPct = 0;
    double deltaPp = 0;
};

} // namespace

AgentStepLocalResult revCostVol(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("rev_cost_vol");
    const int lookback = CheckArgs::integer(context.args(), QStringLiteral("lookback"), 6, 3, 12);
    // The sign is dropped, so a swing_pp of -10 works like 10.
    const double threshold = std::abs(CheckArgs::decimal(context.args(), QStringLiteral("swing_pp"), 10));

    std::vector<CostRatioMonth> months;
    // Holds pointers into months, so it may be filled only once months is complete; a push_back
    // that reallocated would leave them dangling.
    std::vector<const CostRatioMonth *> rated;
    months.reserve(size_t(lookback));
    for (const LedgerCheckContext::MonthProfitRevCost &read : context.lookBack(lookback)) {
        const LedgerCheckContext::RevenueAndCost figures = context.withVoucherFallback(read.period, read.stated);
        CostRatioMonth month{read.period, figures.rev, figures.cost, std::nullopt};
        // Guards the division. The absolute value lets a month with negative revenue have a ratio
        // too. Revenue 80000 and cost 60000 give 75.
        if (std::abs(figures.rev) >= CheckRoutines::zeroTolerance)
            month.ratioPct = CheckRoutines::roundedTo(figures.cost / figures.rev * 100, 2);
        months.push_back(month);
    }
    for (const CostRatioMonth &month : months) {
        if (month.ratioPct)
            rated.push_back(&month);
    }
    // A swing needs at least two ratios. The early return also makes the front() call and the
    // division by size below valid.
    if (rated.size() < 2) {
        return LedgerCheckContext::answer(
            context.empty(QStringLiteral("近 ") + QString::number(lookback) + QStringLiteral(" 个月暂无足够收入/成本数据测算成本率波动")),
            {{"check", check}, {"hit_count", 0}, {"lookback", lookback}});
    }

    // Both bounds start from a real ratio, not from 0, which would otherwise become the lowest
    // value. Ratios of 60, 72 and 65 give a range of 60 to 72 and a swing of 12.
    double highest = *rated.front()->ratioPct;
    double lowest = highest;
    double sum = 0;
    for (const CostRatioMonth *month : rated) {
        highest = std::max(highest, *month->ratioPct);
        lowest = std::min(lowest, *month->ratioPct);
        sum += *month->ratioPct;
    }
    const double mean = sum / double(rated.size());
    const double swing = highest - lowest;
    const bool large = swing >= threshold;

    std::vector<CostRatioJump> jumps;
    // The list is read as newest first: entry i is the later month and i + 1 the one before it.
    // Months without revenue were left out, so the two may lie more than a month apart. With 72
    // followed by 60, the jump goes from 60 to 72 with a delta of 12.
    for (size_t i = 0; i + 1 < rated.size(); ++i) {
        const double delta = *rated[i]->ratioPct - *rated[i + 1]->ratioPct;
        if (std::abs(delta) >= threshold)
            jumps.push_back({rated[i]->period, *rated[i + 1]->ratioPct, *rated[i]->ratioPct, CheckRoutines::roundedTo(delta, 2)});
    }

    QString message = context.periodZh() + QStringLiteral("近 ") + QString::number(lookback) + QStringLiteral(" 个月收入成本率：均值 ")
        + fixedText(mean, 1) + QStringLiteral("%，区间 ") + fixedText(lowest, 1) + QStringLiteral("%～") + fixedText(highest, 1)
        + QStringLiteral("%（波幅 ") + fixedText(swing, 1) + QStringLiteral(" 个百分点）")
        + (large ? QStringLiteral("，波动偏大") : QStringLiteral("，整体相对平稳")) + QStringLiteral("。");
    OrderedJsonList jumpHits;
    if (!jumps.empty()) {
        QStringList named;
        // The message names up to five jumps and the summary keeps up to eight, while the stated
        // number covers all of them.
        for (size_t i = 0; i < jumps.size() && i < 5; ++i)
            named << AgentAnswerText::periodZh(jumps[i].period) + QLatin1Char(' ') + fixedText(jumps[i].deltaPp, 1) + QStringLiteral("pp");
        message += QStringLiteral("\n环比跳变（≥") + fixedText(threshold, 0) + QStringLiteral(" 个百分点） ") + QString::number(jumps.size())
            + QStringLiteral(" 次：") + named.join(QStringLiteral("；"));
        for (size_t i = 0; i < jumps.size() && i < 8; ++i)
            jumpHits.push_back(OrderedJsonMap{{"period", jumps[i].period},
                                              {"from_pct", jumps[i].fromPct},
                                              {"to_pct", jumps[i].toPct},
                                              {"delta_pp", jumps[i].deltaPp}});
    }
    OrderedJsonList monthRecords;
    for (const CostRatioMonth &month : months) {
        message += QStringLiteral("\n· ") + AgentAnswerText::periodZh(month.period) + QStringLiteral("：收入 ") + fixedText(month.revenue, 2)
            + QStringLiteral(" / 成本 ") + fixedText(month.cost, 2) + QStringLiteral("，成本率 ")
            + (month.ratioPct ? fixedText(*month.ratioPct, 1) + QStringLiteral("%") : QStringLiteral("无收入"));
        // A month without revenue gets a null ratio, so that it can be told apart from a ratio of
        // 0.
        monthRecords.push_back(OrderedJsonMap{{"period", month.period},
                                              {"revenue", roundedToCents(month.revenue)},
                                              {"cost", roundedToCents(month.cost)},
                                              {"ratio_pct", month.ratioPct ? OrderedJsonValue(*month.ratioPct) : OrderedJsonValue(nullptr)}});
    }
    // hit_count follows the swing, not the number of jumps. Ratios of 72, 66 and 60 with a
    // threshold of 10 give a swing of 12 and hit_count 1, yet no jump. Here swing_pp is the
    // threshold applied and swing the value measured.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", large ? 1 : 0},
                                                {"lookback", lookback},
                                                {"swing_pp", threshold},
                                                {"avg_pct", roundedToCents(mean)},
                                                {"min_pct", roundedToCents(lowest)},
                                                {"max_pct", roundedToCents(highest)},
                                                {"swing", roundedToCents(swing)},
                                                {"jumps", std::move(jumpHits)},
                                                {"months", std::move(monthRecords)}});
}

} // namespace CostRatioChecks
