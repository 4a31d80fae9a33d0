/*
 * Lists amounts left standing too long: advances from customers, other receivables and payables
 * with pending property, and loans to employees. The three checks share one path: they gather the
 * open items that fit and are old enough, and if none is left they turn to the subject balances,
 * to which no age filter is applied here. One answer therefore never mixes the two sources. Counts
 * and totals are taken over the full list, while the lines and hits are cut to the first entries,
 * so the order of the list decides what is shown.
 */
#include "agent/checks/stuck_item_checks.h"

#include "agent/checks/aged_items.h"
#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/amount.h"

#include <algorithm>

namespace StuckItemChecks {

namespace {

using AgedItems::AgedEntry;
using CheckRoutines::containsAnyWord;

// The text the item tests search: subject name, summary and counterpart.
QString stuckItemText(const OpenItem &item)
{
    return item.className + item.resume + item.counterpart;
}

int ageMonthsMin(const LedgerCheckContext &context)
{
    // The default is 6 months, with 3 and 24 as bounds. advanceStuck and suspenseStuck share this
    // reading, so a change here moves both.
    return CheckArgs::integer(context.args(), QStringLiteral("age_months_min"), 6, 3, 24);
}

// The open items of at least `min` months that the test accepts, in list order.
template <class Accepts>
std::vector<AgedEntry> agedItemEntries(const LedgerCheckContext &context, int min, Accepts accepts)
{
    std::vector<AgedEntry> entries;
    for (const OpenItem &item : context.openItems()) {
        if (!accepts(item))
            continue;
        AgedEntry entry = AgedItems::entryOfItem(item, context.period());
        if (entry.ageMonths >= min)
            entries.push_back(std::move(entry));
    }
    return entries;
}

// "（其中 ≥6 个月 2 项）", or the balance note when no entry is that old.
QString longNote(qint64 longCount, int min)
{
    // Open items were already filtered by the same min, so for them the count equals the list
    // size: 3 items give "≥6 个月 3 项". Zero can arise only from balance entries, which is why the
    // other text speaks of balances.
    if (longCount > 0)
        return QStringLiteral("（其中 ≥") + QString::number(min) + QStringLiteral(" 个月 ") + QString::number(longCount) + QStringLiteral(" 项）");
    return QStringLiteral("（开放项账龄不足，下列为科目余额）");
}

const QString unknownAge = QStringLiteral("账龄未知(科目余额)");

// How many entries are at least `min` months old.
qint64 longCountOf(const std::vector<AgedEntry> &entries, int min)
{
    return std::count_if(entries.begin(), entries.end(), [min](const AgedEntry &e) { return e.ageMonths >= min; });
}

// The first 15 entries of a stuck-item list as age lines and as the hits `hitOf` makes.
template <class HitOf> CheckRoutines::ShownFindings shownStuckEntries(const std::vector<AgedEntry> &entries, HitOf hitOf)
{
    // hitOf is left to the caller because the JSON differs: suspenseStuck adds class_name and, for
    // balances, a side.
    return CheckRoutines::shownFindings(
        entries, 15, [](const AgedEntry &entry) { return AgedItems::ageLine(entry, unknownAge); }, hitOf);
}

// Which of the three kinds a code, text and item type belong to, for the focus.
bool matchFocus(const QString &focus, const QString &code, const QString &text, const QString &itemType = {})
{
    // Lower case lets OTHER_RECV match as well. Balance rows pass no type, and the empty default
    // matches none of the type words, so code and text decide for them.
    const QString type = itemType.toLower();
    const bool otherReceivable = code.startsWith(QLatin1String("1221")) || text.contains(QStringLiteral("其他应收"))
        || type.contains(QLatin1String("other_recv"));
    const bool otherPayable = code.startsWith(QLatin1String("2241")) || text.contains(QStringLiteral("其他应付"))
        || type.contains(QLatin1String("other_pay"));
    const bool pending = code.startsWith(QLatin1String("1901")) || text.contains(QStringLiteral("待处理财产"))
        || text.contains(QStringLiteral("待处理损溢")) || type.contains(QLatin1String("suspense"));
    // The kinds can overlap: an item under 1221 whose summary mentions 其他应付 fits both the
    // receivable and the payable focus.
    if (focus == u"receivable")
        return otherReceivable;
    if (focus == u"payable")
        return otherPayable;
    if (focus == u"pending")
        return pending;
    // Reached for "all" and for an unknown focus alike, so a misspelt focus searches the three
    // kinds instead of finding nothing.
    return otherReceivable || otherPayable || pending;
}

} // namespace

AgentStepLocalResult advanceStuck(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("advance_stuck");
    const int min = ageMonthsMin(context);
    std::vector<AgedEntry> entries = agedItemEntries(context, min, [](const OpenItem &item) {
        return item.classId.startsWith(QLatin1String("2203")) || stuckItemText(item).contains(QStringLiteral("预收"))
            || item.itemType.contains(QLatin1String("advance")) || item.itemType.contains(QLatin1String("prepay_recv"));
    });
    // The list is also empty when advances exist but are too young. With min 6, a single 2203 item
    // of 2 months leads here, and the subject's balance may then be listed instead.
    if (entries.empty()) {
        entries = AgedItems::balanceEntries(context.balances(), context.period(), [](const SubjectBalanceRow &row) {
            return row.classId.startsWith(QLatin1String("2203")) || row.name.contains(QStringLiteral("预收"));
        });
    }
    if (entries.empty()) {
        // The empty answer leaves out long_count, total and hits, so a reader should look at
        // hit_count first.
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现预收长期挂账（阈值 ≥") + QString::number(min)
                                              + QStringLiteral(" 个月；科目余额亦无预收明细）。"),
                                          {{"check", check}, {"hit_count", 0}, {"age_months_min", min}});
    }

    // Must run before the entries are cut to 15, or old items could drop out of the listing. The
    // count and total below still cover the full list: 18 entries give a hit_count of 18 with 15
    // shown.
    AgedItems::sortOldestFirst(entries);
    const qint64 longCount = longCountOf(entries, min);
    const double total = AgedItems::totalOf(entries);
    const CheckRoutines::ShownFindings shown = shownStuckEntries(entries, [](const AgedEntry &entry) {
        return OrderedJsonMap{{"name", entry.name},
                              {"amount", roundedToCents(entry.amount)},
                              {"period", entry.period},
                              {"age_months", entry.ageMonths},
                              {"source", entry.fromBalance ? "balance" : "open_item"}};
    });
    const QString message = context.periodZh() + QStringLiteral("预收挂账关注 ") + QString::number(entries.size()) + QStringLiteral(" 项，合计约 ")
        + twoDecimalText(total) + QStringLiteral(" 元") + longNote(longCount, min) + QStringLiteral("：\n") + shown.lines.join(u'\n')
        + QStringLiteral("\n建议核对是否应确认收入或退款。");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", qint64(entries.size())},
                                                {"long_count", longCount},
                                                {"age_months_min", min},
                                                {"total", roundedToCents(total)},
                                                {"hits", shown.hits}});
}

AgentStepLocalResult suspenseStuck(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("suspense_stuck");
    const int min = ageMonthsMin(context);
    const QString focus = CheckArgs::text(context.args(), QStringLiteral("focus"), QStringLiteral("all"));
    std::vector<AgedEntry> entries = agedItemEntries(context, min, [&focus](const OpenItem &item) {
        return matchFocus(focus, item.classId, stuckItemText(item), item.itemType);
    });
    // The fallback keeps the chosen focus; a row's name takes the place of the item text.
    if (entries.empty()) {
        entries = AgedItems::balanceEntries(context.balances(), context.period(),
                                            [&focus](const SubjectBalanceRow &row) { return matchFocus(focus, row.classId, row.name); });
    }
    if (entries.empty()) {
        QString message = context.periodZh() + QStringLiteral("未发现其他应收/其他应付/待处理财产损溢挂账");
        if (focus != u"all")
            message += QStringLiteral("（focus=") + focus + QStringLiteral("）");
        message += QStringLiteral("（开放项账龄阈值 ≥") + QString::number(min) + QStringLiteral(" 个月）。");
        return LedgerCheckContext::answer(message, {{"check", check}, {"hit_count", 0}, {"age_months_min", min}, {"focus", focus}});
    }

    // Oldest first, and the larger amount first at equal age: (12 months, 100), (8 months, 900),
    // (8 months, 300). Full ties keep their list order. For balance entries of the same age, the
    // amount alone decides which 15 are shown.
    std::stable_sort(entries.begin(), entries.end(), [](const AgedEntry &a, const AgedEntry &b) {
        return a.ageMonths != b.ageMonths ? a.ageMonths > b.ageMonths : a.amount > b.amount;
    });
    const qint64 longCount = longCountOf(entries, min);
    const double total = AgedItems::totalOf(entries);
    const CheckRoutines::ShownFindings shown = shownStuckEntries(entries, [](const AgedEntry &entry) {
        OrderedJsonMap hit{{"name", entry.name},
                           {"class_name", entry.className},
                           {"amount", roundedToCents(entry.amount)},
                           {"period", entry.period},
                           {"age_months", entry.ageMonths},
                           {"source", entry.fromBalance ? "balance" : "open_item"}};
        // The side comes from the sign of net, with zero counted as 借. Hits from open items carry
        // no side key.
        if (entry.fromBalance)
            hit.set(QStringLiteral("side"), entry.net >= 0 ? QStringLiteral("借") : QStringLiteral("贷"));
        return hit;
    });
    const QString message = context.periodZh() + QStringLiteral("其他往来/待处理挂账关注 ") + QString::number(entries.size())
        + QStringLiteral(" 项，合计约 ") + twoDecimalText(total) + QStringLiteral(" 元") + longNote(longCount, min) + QStringLiteral("：\n")
        + shown.lines.join(u'\n') + QStringLiteral("\n建议核对是否应清理、结转费用或收回/偿付。");
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", qint64(entries.size())},
                                                {"long_count", longCount},
                                                {"age_months_min", min},
                                                {"focus", focus},
                                                {"total", roundedToCents(total)},
                                                {"hits", shown.hits}});
}

AgentStepLocalResult employeeLoan(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("employee_loan");
    // Both sources are asked for up front, even if the open items suffice; the other two checks
    // ask for the balances just in their fallback.
    const std::vector<OpenItem> &items = context.openItems();
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    std::vector<AgedEntry> entries;
    for (const OpenItem &item : items) {
        const QString text = item.counterpart + item.resume + item.className;
        // An item under 1221 passes whatever its text says; under another subject it needs one of
        // the two words.
        if (!containsAnyWord(text, {"借款", "备用金"}) && !item.classId.startsWith(QLatin1String("1221")))
            continue;
        AgedEntry entry = AgedItems::entryOfItem(item, context.period());
        // Fixed at 12 months to fit the "over a year" wording of the answers; age_months_min has
        // no effect on this check.
        if (entry.ageMonths >= 12)
            entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        // Stricter than the open-item test: being under 1221 is not enough, the name must also
        // point to a loan or a person. Otherwise the total balance of other receivables would be
        // listed as an employee loan.
        entries = AgedItems::balanceEntries(rows, context.period(), [](const SubjectBalanceRow &row) {
            return (row.classId.startsWith(QLatin1String("1221")) || row.name.contains(QStringLiteral("其他应收")))
                && containsAnyWord(row.name, {"借款", "备用金", "员工", "个人"});
        });
    }
    if (entries.empty())
        return LedgerCheckContext::answer(context.empty(QStringLiteral("暂无超过一年未归还的员工借款明细")), {{"check", check}, {"hit_count", 0}});

    QStringList lines;
    OrderedJsonList hits;
    // The entries are not sorted here, so these are the first 12 in list order, not the oldest.
    // The count in the answer still covers the full list.
    for (size_t i = 0; i < entries.size() && i < 12; ++i) {
        const AgedEntry &entry = entries[i];
        QString line = QStringLiteral("· ") + entry.name + QLatin1Char(' ') + twoDecimalText(entry.amount) + QStringLiteral(" 元");
        // An age below one month is left out of the line, so such an entry shows its name and
        // amount without "约 0 个月".
        if (entry.ageMonths >= 1)
            line += QStringLiteral("（约 ") + QString::number(entry.ageMonths) + QStringLiteral(" 个月）");
        lines << line;
        hits.push_back(OrderedJsonMap{{"name", entry.name},
                                      {"amount", roundedToCents(entry.amount)},
                                      {"period", entry.period},
                                      {"age_months", entry.ageMonths}});
    }
    return LedgerCheckContext::answer(QStringLiteral("员工/个人借款超一年或长期挂账 ") + QString::number(entries.size())
                                          + QStringLiteral(" 笔，可能涉及视同分红等涉税风险：\n") + lines.join(u'\n'),
                                      {{"check", check}, {"hit_count", qint64(entries.size())}, {"hits", hits}});
}

} // namespace StuckItemChecks
