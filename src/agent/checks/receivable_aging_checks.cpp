/*
 * Examines receivables and payables from three sides: how long items have been open, which
 * counterparties stand on both sides, and how much the largest ones hold. Ageing starts from the
 * open items and turns to subject balances only when those yield nothing, while the other two
 * checks work on balance rows directly. They keep leaf subjects that carry a balance, so that a
 * parent's total is not added to its children. A counterparty is known only by its sub-account
 * name, which is why account words are stripped before names are matched or shown. Lists are cut
 * for display, but totals and the item counts in the messages cover the full set.
 */
#include "agent/checks/receivable_aging_checks.h"

#include "agent/checks/aged_items.h"
#include "agent/checks/check_context.h"
#include "agent/checks/check_routines.h"
#include "util/amount.h"

#include <QHash>

#include <algorithm>

namespace ReceivableAgingChecks {

namespace {

using AgedItems::AgedEntry;
using CheckRoutines::startsWithAnyCode;

// Counterparty amounts in the order the counterparties were first stored; a later amount replaces
// an earlier one in place.
class PartyAmounts {
public:
    void store(const QString &party, double amount)
    {
        const auto found = _index.constFind(party);
        if (found != _index.constEnd()) {
            _entries[*found].second = amount;
            return;
        }
        // The index entry goes in first because the current size is the position the new element
        // is about to take. With the two lines swapped, each index would point one place too far.
        _index.insert(party, _entries.size());
        _entries.emplace_back(party, amount);
    }
    // Returns null for an unknown party. The pointer leads into _entries and may dangle once store
    // adds another party, so look up only after storing is finished, as dualHang does.
    const double *find(const QString &party) const
    {
        const auto found = _index.constFind(party);
        return found == _index.constEnd() ? nullptr : &_entries[*found].second;
    }
    const std::vector<std::pair<QString, double>> &entries() const { return _entries; }

private:
    std::vector<std::pair<QString, double>> _entries;
    // Maps a party to its position in _entries. Positions, unlike pointers, survive a
    // reallocation, and they stay right because elements are neither removed nor reordered.
    QHash<QString, size_t> _index;
};

// isSpace also accepts the full-width space common in Chinese text.
bool isDashOrBlank(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'—' || c == u'_' || c == u'/';
}

} // namespace

QString dualHangParty(const QString &name, const QStringList &prefixWords)
{
    QString party = name;
    // Each word is tested against what the previous one left, so a longer word must come before
    // its own beginning. With 预收 ahead of 预收账款, the name 预收账款-甲 would end as 账款-甲 instead of 甲.
    for (const QString &word : prefixWords) {
        if (party.startsWith(word))
            party = party.mid(word.size());
    }
    // Drops the separator between account word and party: 应收账款-甲公司 is -甲公司 at this point and
    // leaves as 甲公司. A name made of the account word alone ends up empty, which dualHang must
    // skip.
    if (party.startsWith(u'-') || party.startsWith(u'—') || party.startsWith(u'_'))
        party = party.mid(1);
    return party.trimmed();
}

QString concentrationPartyName(const QString &name)
{
    const QString trimmed = name.trimmed();
    QString party = trimmed;
    // A word at the end goes as well: 甲公司-应收账款 becomes 甲公司- here and 甲公司 after the trimming below.
    for (const char *word : {"应收账款", "应收票据", "其他应收款", "应付账款", "应付票据", "其他应付款", "预收账款", "预付账款"})
        party.remove(QString::fromUtf8(word));
    qsizetype begin = 0;
    qsizetype end = party.size();
    // The bound matters for a name made only of separators. For "--" begin runs up to end, the
    // second loop does not start, and the middle part is empty.
    while (begin < end && isDashOrBlank(party.at(begin)))
        ++begin;
    while (end > begin && isDashOrBlank(party.at(end - 1)))
        --end;
    party = party.mid(begin, end - begin);
    // Falling back to the trimmed name gives an account without a counterparty, such as plain
    // 应收账款, a readable label in the list.
    return party.isEmpty() ? trimmed : party;
}

AgentStepLocalResult aging(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("aging");
    const std::vector<OpenItem> &items = context.openItems();
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    std::vector<AgedEntry> entries;
    for (const OpenItem &item : items) {
        AgedEntry entry = AgedItems::entryOfItem(item, context.period());
        // A negative age keeps the item out of the list and out of all counts.
        if (entry.ageMonths >= 0)
            entries.push_back(std::move(entry));
    }
    // Also reached when open items exist but each was dropped above. The two origins are not mixed
    // in one answer, and the source field of a hit names its origin.
    if (entries.empty()) {
        entries = AgedItems::balanceEntries(rows, context.period(), [](const SubjectBalanceRow &row) {
            return startsWithAnyCode(row.classId, {"1122", "1123", "1221", "2202", "2203", "2241"});
        });
    }
    if (entries.empty())
        return LedgerCheckContext::answer(context.empty(QStringLiteral("暂无往来挂账可出具账龄")), {{"check", check}, {"hit_count", 0}});

    // Has to come before the cut at 15 below, so that the oldest entries are the ones shown.
    AgedItems::sortOldestFirst(entries);
    // Both counts run over all entries, not just those listed, and the longer class is part of the
    // shorter one: ages of 3, 7 and 14 months give a longCount of 2 and an overYearCount of 1.
    const auto longCount = std::count_if(entries.begin(), entries.end(), [](const AgedEntry &e) { return e.ageMonths >= 6; });
    const auto overYearCount = std::count_if(entries.begin(), entries.end(), [](const AgedEntry &e) { return e.ageMonths >= 12; });
    QStringList lines;
    OrderedJsonList hits;
    for (size_t i = 0; i < entries.size() && i < 15; ++i) {
        const AgedEntry &entry = entries[i];
        lines << AgedItems::ageLine(entry, QStringLiteral("当期"));
        hits.push_back(OrderedJsonMap{{"name", entry.name},
                                      {"amount", roundedToCents(entry.amount)},
                                      {"period", entry.period},
                                      {"age_months", entry.ageMonths},
                                      {"source", entry.fromBalance ? "balance" : "open_item"}});
    }
    QString message = QStringLiteral("往来账龄（摘要）共 ") + QString::number(entries.size()) + QStringLiteral(" 笔：\n") + lines.join(u'\n');
    // Anything past twelve months is also past six, so the second count needs mentioning only
    // inside this branch.
    if (longCount > 0) {
        message += QStringLiteral("\n其中挂账≥6个月 ") + QString::number(longCount) + QStringLiteral(" 笔");
        if (overYearCount > 0)
            message += QStringLiteral("、≥12个月 ") + QString::number(overYearCount) + QStringLiteral(" 笔");
        message += QStringLiteral("，建议优先清理。");
    }
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"hit_count", qint64(entries.size())},
                                                {"long_count", qint64(longCount)},
                                                {"over_year_count", qint64(overYearCount)},
                                                {"hits", hits}});
}

// Sorts the leaf balances into four families keyed by counterparty name, then looks for names
// present in both families of a pair. The match is on exact text, so it depends on dualHangParty
// reducing both account names to the same string.
AgentStepLocalResult dualHang(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("dual_hang");
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    const CheckRoutines::LeafCodes leaves(rows);
    PartyAmounts receivable, advance, payable, prepaid;
    const QStringList receivableWords = {QStringLiteral("应收账款")};
    const QStringList advanceWords = {QStringLiteral("预收账款"), QStringLiteral("预收")};
    const QStringList payableWords = {QStringLiteral("应付账款")};
    const QStringList prepaidWords = {QStringLiteral("预付账款"), QStringLiteral("预付")};
    for (const SubjectBalanceRow &row : rows) {
        const double net = CheckRoutines::rowNet(row);
        // Parent rows are skipped because they repeat their children's amounts under the bare
        // account name.
        if (!CheckRoutines::carriesBalance(net) || !leaves.isLeaf(row.classId))
            continue;
        const double amount = std::abs(net);
        // The order of the branches decides doubtful rows. A 1122 row stays a receivable whatever
        // its name says, while a 2202 row whose name contains 预收 counts as an advance, because
        // that test comes before the payable one.
        if (row.classId.startsWith(QLatin1String("1122")))
            receivable.store(dualHangParty(row.name, receivableWords), amount);
        else if (row.classId.startsWith(QLatin1String("2203")) || row.name.contains(QStringLiteral("预收")))
            advance.store(dualHangParty(row.name, advanceWords), amount);
        else if (row.classId.startsWith(QLatin1String("2202")))
            payable.store(dualHangParty(row.name, payableWords), amount);
        else if (row.classId.startsWith(QLatin1String("1123")) || row.name.contains(QStringLiteral("预付")))
            prepaid.store(dualHangParty(row.name, prepaidWords), amount);
    }

    struct Hit {
        QString party;
        QString issue;
        double a, b;
    };
    std::vector<Hit> hits;
    // Follows the order of the first family, whose amount becomes a, with the second family's as
    // b: a receivable of 500 and an advance of 200 show as 500 / 200.
    const auto pair = [&hits](const PartyAmounts &first, const PartyAmounts &second, const QString &issue) {
        for (const auto &[party, amount] : first.entries()) {
            // Accounts without a sub-account reduce to an empty name on both sides and would
            // otherwise match each other.
            if (party.isEmpty())
                continue;
            if (const double *other = second.find(party))
                hits.push_back({party, issue, amount, *other});
        }
    };
    // Receivable pairs are collected first, so they also come first when the list is cut at 12.
    // The headline still counts all hits.
    pair(receivable, advance, QStringLiteral("既挂应收又挂预收"));
    pair(payable, prepaid, QStringLiteral("既挂应付又挂预付"));
    if (hits.empty()) {
        return LedgerCheckContext::answer(context.periodZh() + QStringLiteral("未发现同一单位双向挂账（应收/预收或应付/预付）。"),
                                          {{"check", check}, {"hit_count", 0}});
    }

    QStringList lines;
    OrderedJsonList shown;
    for (size_t i = 0; i < hits.size() && i < 12; ++i) {
        const Hit &hit = hits[i];
        lines << hit.party + QStringLiteral("：") + hit.issue + QStringLiteral("（") + twoDecimalText(hit.a) + QStringLiteral(" / ")
                + twoDecimalText(hit.b) + QStringLiteral("）");
        shown.push_back(OrderedJsonMap{{"party", hit.party}, {"issue", hit.issue}, {"a", hit.a}, {"b", hit.b}});
    }
    const QString headline = context.periodZh() + QStringLiteral("双向挂账 ") + QString::number(hits.size()) + QStringLiteral(" 家，建议核对后对冲");
    return LedgerCheckContext::answer(LedgerCheckContext::withFindingLines(headline, lines),
                                      {{"check", check}, {"hit_count", qint64(hits.size())}, {"hits", shown}});
}

AgentStepLocalResult arConcentration(const LedgerCheckContext &context)
{
    const QString check = QStringLiteral("ar_concentration");
    const QString focus = CheckArgs::text(context.args(), QStringLiteral("focus"), QStringLiteral("receivable"));
    const int topN = CheckArgs::integer(context.args(), QStringLiteral("top_n"), 5, 3, 15);
    // A focus other than "payable" or "both" is treated as receivable, here and in matchId. The
    // two must stay in step, or the label would not describe the rows that were added up.
    const QString label = focus == u"payable" ? QStringLiteral("应付") : focus == u"both" ? QStringLiteral("往来") : QStringLiteral("应收");
    // Uses the same six code families as the fallback in aging, split by their side. 1123
    // therefore counts as receivable and 2203 as payable, whereas dualHang handles them as
    // prepayments and advances.
    const auto matchId = [&focus](const QString &code) {
        const bool receivable = startsWithAnyCode(code, {"1122", "1123", "1221"});
        const bool payable = startsWithAnyCode(code, {"2202", "2203", "2241"});
        if (focus == u"payable")
            return payable;
        if (focus == u"both")
            return receivable || payable;
        return receivable;
    };

    struct Entry {
        QString name;
        // Points into rows, which must outlive the entries. It keeps the original code and name
        // available for the hits after the display name has been shortened.
        const SubjectBalanceRow *row;
        double amount;
    };
    const std::vector<SubjectBalanceRow> &rows = context.balances();
    const CheckRoutines::LeafCodes leaves(rows);
    std::vector<Entry> entries;
    for (const SubjectBalanceRow &row : rows) {
        const double net = CheckRoutines::rowNet(row);
        // Absolute amounts make the total a sum of sizes, so balances of 600 and -400 give 1000
        // and a largest share of 60 %. With signs kept, the total would be 200 and the share 300
        // %.
        if (matchId(row.classId) && CheckRoutines::carriesBalance(net) && leaves.isLeaf(row.classId))
            entries.push_back({concentrationPartyName(row.name), &row, std::abs(net)});
    }
    if (entries.empty()) {
        return LedgerCheckContext::answer(context.empty(context.periodZh() + QStringLiteral("暂无") + label + QStringLiteral("明细余额可算集中度")),
                                          {{"check", check}, {"hit_count", 0}, {"focus", focus}});
    }

    // Stable, so equal amounts keep the order of the balance rows.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.amount > b.amount; });
    double total = 0;
    for (const Entry &entry : entries)
        total += entry.amount;
    // There may be fewer entries than asked for; the loops below rely on this bound.
    const size_t topCount = std::min(entries.size(), size_t(topN));
    double topSum = 0;
    for (size_t i = 0; i < topCount; ++i)
        topSum += entries[i].amount;
    const bool hasTotal = total >= CheckRoutines::zeroTolerance;
    // Multiplied before dividing, so that a share of exactly 70 % reads as 70, not 69.999….
    const double share = hasTotal ? topSum * 100 / total : 0;

    QStringList lines;
    OrderedJsonList hits;
    for (size_t i = 0; i < topCount; ++i) {
        const Entry &entry = entries[i];
        const double part = hasTotal ? entry.amount * 100 / total : 0;
        lines << QStringLiteral("· ") + entry.name + QLatin1Char(' ') + twoDecimalText(entry.amount) + QStringLiteral(" 元（占 ") + label
                + QLatin1Char(' ') + CheckRoutines::fixedText(part, 1) + QStringLiteral("%）");
        hits.push_back(OrderedJsonMap{{"name", entry.name},
                                      {"class_id", entry.row->classId},
                                      {"class_name", entry.row->name},
                                      {"amount", roundedToCents(entry.amount)}});
    }
    QString verdict = QStringLiteral("前 ") + QString::number(topN) + QStringLiteral(" 家合计占比 ") + CheckRoutines::fixedText(share, 1);
    // Both limits belong to the higher band: 700 out of 1000 is exactly 70 and reads as high, and
    // exactly 50 reads as medium.
    if (share >= 70)
        verdict += QStringLiteral("%，集中度偏高，注意回款/付款依赖风险。");
    else if (share >= 50)
        verdict += QStringLiteral("%，集中度中等。");
    else
        verdict += QStringLiteral("%，分散度尚可。");
    const QString message = context.periodZh() + label + QStringLiteral("余额合计 ") + twoDecimalText(total) + QStringLiteral(" 元，共 ")
        + QString::number(entries.size()) + QStringLiteral(" 家明细。前 ") + QString::number(topN) + QStringLiteral(" 大：\n")
        + lines.join(u'\n') + QLatin1Char('\n') + verdict;
    // party_count is the number of all matching leaf rows, hit_count only the number listed.
    return LedgerCheckContext::answer(message, {{"check", check},
                                                {"focus", focus},
                                                {"top_n", topN},
                                                {"party_count", qint64(entries.size())},
                                                {"total", roundedToCents(total)},
                                                {"top_sum", roundedToCents(topSum)},
                                                {"top_share_pct", roundedToCents(share)},
                                                {"hit_count", qint64(topCount)},
                                                {"hits", hits}});
}

} // namespace ReceivableAgingChecks
