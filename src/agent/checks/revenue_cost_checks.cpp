/*
 * Sets revenue against cost in two ways. One check adds up the month's voucher lines by day and
 * picks out days whose cost is missing or out of proportion. The other groups output invoices by
 * customer or product and spreads the company's overall margin over the groups. The first derives
 * its monthly sums from the vouchers, the second takes them from the context, so their figures
 * have different sources. A ratio whose base is close to zero is given as 0 in both.
 */
#include "agent/checks/revenue_cost_checks.h"

#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/amount.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace RevenueCostChecks {

namespace {

using CheckRoutines::fixedText;
using CheckRoutines::zeroTolerance;

// A day is looked at from this revenue on.
constexpr double revenueCostDayFloor = 500;

// The zero defaults matter: the day map creates missing days from them, and the sums are then
// added on top.
struct RevenueCostDay {
    double revenue = 0;
    double cost = 0;
};

struct SuspiciousDay {
    QString date;
    RevenueCostDay sums;
    QString issue;
};

// One group of invoices; the name is a customer or a product depending on the focus argument.
struct InvoicedParty {
    QString name;
    double amount = 0;
};

} // namespace

AgentStepLocalResult revenueCost(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("revenue_cost");
    const MonthVouchers &vouchers = context.vouchers();
    QMap<QString, RevenueCostDay> days; // by date text, ascending
    double monthRevenue = 0;
    double monthCost = 0;
    for (const MonthVoucher &voucher : vouchers) {
        // Creates the day even if none of its lines match; such a day has no revenue and drops out
        // at the floor below. The reference holds through the inner loop because nothing is
        // inserted into the map meanwhile.
        RevenueCostDay &day = days[voucher.date];
        for (const MonthVoucherLine &line : voucher.entries) {
            // Side and subject must both fit, and a line goes into at most one of the two sums.
            // Lines that fit neither are passed over, not subtracted.
            if (line.classSide == 1 && CheckRoutines::isRevenueCredit(line)) {
                day.revenue += CheckRoutines::entryAmt(line);
                monthRevenue += CheckRoutines::entryAmt(line);
            } else if (line.classSide == 0 && CheckRoutines::isCogsDebit(line)) {
                day.cost += CheckRoutines::entryAmt(line);
                monthCost += CheckRoutines::entryAmt(line);
            }
        }
    }
    // Revenue or cost alone is enough to go on. When both are missing, the text tells a month
    // without vouchers from one whose vouchers touch neither.
    if (std::abs(monthRevenue) < zeroTolerance && std::abs(monthCost) < zeroTolerance) {
        return context.noDataAnswer(check, vouchers.empty() ? QStringLiteral("暂无凭证可做收入成本配比")
                                                            : QStringLiteral("暂无主营收入/成本发生额可配比"));
    }

    std::vector<SuspiciousDay> suspicious;
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        const RevenueCostDay &sums = day.value();
        // A day of exactly 500 is still examined. Days below the floor are not flagged, however
        // high their cost.
        if (sums.revenue < revenueCostDayFloor)
            continue;
        // With a revenue of 1000, a cost of 0 is flagged as missing, 1500 passes because the limit
        // itself is allowed, and 1501 is flagged as too high.
        if (sums.cost < zeroTolerance)
            suspicious.push_back({day.key(), sums, QStringLiteral("有收入无成本")});
        else if (sums.cost > sums.revenue * 1.5)
            suspicious.push_back({day.key(), sums, QStringLiteral("成本显著高于收入")});
    }

    // Kept as a fraction: cost 6000 on revenue 8000 is 0.75, stored in that form in the summary
    // and printed as a percentage in the headline.
    const double ratio = std::abs(monthRevenue) >= zeroTolerance ? monthCost / monthRevenue : 0;
    const QString headline = context.periodZh() + QStringLiteral("收入 ") + fixedText(monthRevenue, 2) + QStringLiteral(" 元，营业成本 ")
        + fixedText(monthCost, 2) + QStringLiteral(" 元，成本/收入约 ") + fixedText(ratio * 100, 1) + QStringLiteral("%。");
    // Shared by both exits. The hits key is added only when there are suspicious days, so it is
    // absent from an answer that found none.
    OrderedJsonMap summary{{"check", check},
                           {"hit_count", qint64(suspicious.size())},
                           {"period_revenue", roundedToCents(monthRevenue)},
                           {"period_cost", roundedToCents(monthCost)},
                           {"ratio", CheckRoutines::roundedTo(ratio, 4)}};
    if (suspicious.empty()) {
        return LedgerCheckContext::answer(headline + QStringLiteral("\n按日抽查（收入≥") + fixedText(revenueCostDayFloor, 0)
                                              + QStringLiteral(" 元），未发现明显配比异常。"),
                                          std::move(summary));
    }
    // One function builds the text line and the other the data record of a day. The headline count
    // is taken from the full vector, so it does not depend on how many are shown.
    const CheckRoutines::ShownFindings shown = CheckRoutines::shownFindings(
        suspicious, 12,
        [](const SuspiciousDay &d) -> QString {
            return d.date + QLatin1Char(' ') + d.issue + QStringLiteral("：收入 ") + fixedText(d.sums.revenue, 2) + QStringLiteral(" / 成本 ")
                + fixedText(d.sums.cost, 2);
        },
        [](const SuspiciousDay &d) {
            return OrderedJsonMap{{"date", d.date}, {"revenue", d.sums.revenue}, {"cost", d.sums.cost}, {"issue", d.issue}};
        });
    summary.set(QStringLiteral("hits"), shown.hits);
    return LedgerCheckContext::answer(
        LedgerCheckContext::withFindingLines(headline + QStringLiteral("\n可疑日期 ") + QString::number(suspicious.size()) + QStringLiteral(" 个"),
                                             shown.lines),
        std::move(summary));
}

// Groups the month's output invoices and gives each group an illustrative gross profit. Cost is
// not known per customer or product, so each group gets the same margin and the estimates differ
// only with the invoiced amount.
AgentStepLocalResult marginBreakdown(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("margin_breakdown");
    const QString focus = CheckArgs::text(context.args(), QStringLiteral("focus"), QStringLiteral("customer"));
    // Any other focus groups by customer, while the answer returns the focus text as it was given.
    const bool byProduct = focus == QStringLiteral("product");
    const int topN = CheckArgs::integer(context.args(), QStringLiteral("top_n"), 8, 3, 15);
    const LedgerCheckContext::RevenueAndCost month = context.monthRevCost(context.period());
    const double margin = std::abs(month.rev) >= zeroTolerance ? (month.rev - month.cost) / month.rev * 100 : 0;

    std::vector<InvoicedParty> parties;
    for (const LocalInvoice &invoice : context.invoices()) {
        // Only direction 1 takes part, the invoices that the messages call 销项.
        if (invoice.direction != 1)
            continue;
        QString key = (byProduct ? invoice.goodsName : invoice.counterpart).trimmed();
        // Invoices without a name share one placeholder group, so their amounts stay in the total
        // and the shares still add up.
        if (key.isEmpty())
            key = byProduct ? QStringLiteral("（未填商品名称）") : QStringLiteral("（未填客户）");
        auto found = std::find_if(parties.begin(), parties.end(), [&key](const InvoicedParty &p) { return p.name == key; });
        // insert may move the vector's storage, so its returned iterator replaces the old one. The
        // new group starts at amount 0, and the addition below serves new and known groups alike.
        if (found == parties.end())
            found = parties.insert(parties.end(), InvoicedParty{key});
        found->amount += invoice.amount;
    }
    const QString word = byProduct ? QStringLiteral("商品") : QStringLiteral("客户");
    if (parties.empty()) {
        return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("暂无销项发票可按") + word + QStringLiteral("拆分")),
                                          {{"check", check}, {"hit_count", 0}, {"focus", focus}});
    }

    // Summed over all groups before the list is cut, so each share refers to the whole output and
    // not to the listed part.
    double total = 0;
    for (const InvoicedParty &party : parties)
        total += party.amount;
    // The order settles which groups survive the cut. Equal amounts keep the order in which their
    // names first appeared on the invoices.
    std::stable_sort(parties.begin(), parties.end(), [](const InvoicedParty &a, const InvoicedParty &b) { return a.amount > b.amount; });
    const size_t taken = std::min(parties.size(), size_t(topN));
    // Captures total by value, so it must be defined after the sum is complete.
    const auto shareOf = [total](double amount) { return total >= zeroTolerance ? amount / total * 100 : 0; };

    double takenSum = 0;
    QStringList lines;
    OrderedJsonList hits;
    for (size_t i = 0; i < taken; ++i) {
        const InvoicedParty &party = parties[i];
        takenSum += party.amount;
        // With revenue 10000 and cost 7500 the margin is 25, so a group invoiced at 2000 is shown
        // with 500. A negative margin gives negative estimates.
        const double estimated = party.amount * margin / 100;
        lines << party.name + QStringLiteral("：开票不含税 ") + fixedText(party.amount, 2) + QStringLiteral(" 元（占销项 ")
                + fixedText(shareOf(party.amount), 1) + QStringLiteral("%），按整体毛利率示意毛利约 ") + fixedText(estimated, 2) + QStringLiteral(" 元");
        hits.push_back(OrderedJsonMap{{"name", party.name},
                                      {"amount", roundedToCents(party.amount)},
                                      {"share_pct", roundedToCents(shareOf(party.amount))},
                                      {"est_gross", roundedToCents(estimated)}});
    }
    const double topShare = shareOf(takenSum);
    const QString headline = context.periodZh() + QStringLiteral("按") + word + QStringLiteral("拆分销项（共 ") + QString::number(parties.size())
        + QStringLiteral(" 个") + word + QStringLiteral("，不含税合计 ") + fixedText(total, 2) + QStringLiteral(" 元）。公司整体毛利率约 ")
        + fixedText(margin, 2) + QStringLiteral("%（收入 ") + fixedText(month.rev, 2) + QStringLiteral(" / 成本 ") + fixedText(month.cost, 2)
        + QStringLiteral("）。前 ") + QString::number(topN) + QStringLiteral(" 大");
    const QString message = LedgerCheckContext::withFindingLines(headline, lines) + QStringLiteral("\n前 ") + QString::number(topN)
        + QStringLiteral(" 合计约占销项 ") + fixedText(topShare, 1)
        + QStringLiteral("%。说明：本地无分客户/商品成本核算，毛利为整体毛利率示意分摊，仅供结构分析。");
    // party_count covers all groups, hit_count only those listed.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"focus", focus},
                                                {"top_n", topN},
                                                {"party_count", qint64(parties.size())},
                                                {"output_total", roundedToCents(total)},
                                                {"overall_margin_pct", roundedToCents(margin)},
                                                {"top_share_pct", roundedToCents(topShare)},
                                                {"hit_count", qint64(taken)},
                                                {"hits", std::move(hits)}});
}

} // namespace RevenueCostChecks
