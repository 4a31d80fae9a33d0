/*
 * Builds the answer on who owes the company and whom it owes. Balance rows and open items are both
 * turned into entries that carry a label, a rounded amount and a ready record, so totals, message
 * text and summary can treat them alike. Payables join the two sources, whose totals are taken
 * separately before being added. The totals cover the full lists, while message and records are
 * each cut to their own cap. The prefix stripping defined here also serves the cash answer.
 */
#include "agent/tools/ledger_read_answers.h"
#include "agent/tools/ledger_summary_answers.h"
#include "agent/checks/check_routines.h"
#include "models/open_item.h"
#include "models/subject_balance_row.h"
#include "util/agent_answer_text.h"
#include "util/amount.h"

#include <algorithm>
#include <cmath>

// Who owes the company and whom it owes at the month's end: the leaf sub-accounts of the receivable
// and payable subjects with a balance, and the accrued items still waiting for payment.

namespace {

// Limits the records in the summary, not the totals: with 35 entries the total covers 35, the
// summary holds 30 and the message shows 20.
constexpr size_t counterpartyListCap = 30;
// The note in counterpartyListText spells out 20 as text, so a change here has to be made there as
// well.
constexpr qsizetype counterpartyMessageLines = 20;

// `amount` drives sorting and totals, while `record` goes into the summary unchanged. Both are
// filled from the same rounded value and must stay equal.
struct CounterpartyEntry {
    QString label;
    double amount = 0; // rounded to cents
    OrderedJsonMap record;
};

// `codes` are matched as the beginning of a subject code; `prefixes` are cut from names, and their
// order matters.
struct CounterpartyGroup {
    QStringList codes;
    QStringList prefixes;
};

// Each word followed by "-", by "—", by "_", then alone.
QStringList counterpartyPrefixes(std::initializer_list<const char *> words)
{
    // The bare word comes last for each word, since the first match wins and it would otherwise
    // leave the separator at the front of the label.
    QStringList prefixes;
    for (const char *word : words) {
        const QString text = QString::fromUtf8(word);
        prefixes << text + QLatin1Char('-') << text + QChar(0x2014) << text + QLatin1Char('_') << text;
    }
    return prefixes;
}

const CounterpartyGroup &receivableGroup()
{
    // "其他应收款" must stand before "其他应收". In the other order "其他应收款-押金" would lose only the shorter
    // word and become "款-押金" instead of "押金".
    static const CounterpartyGroup group{{"1121", "1122", "1221"},
                                         counterpartyPrefixes({"应收账款", "应收票据", "其他应收款", "其他应收"})};
    return group;
}

const CounterpartyGroup &payableGroup()
{
    // The same rule on order holds here: "其他应付款" goes before its shorter form "其他应付".
    static const CounterpartyGroup group{
        {"2201", "2202", "2241", "2211"},
        counterpartyPrefixes({"应付账款", "应付票据", "其他应付款", "其他应付", "应付职工薪酬"})};
    return group;
}

void sortByLargestAmount(std::vector<CounterpartyEntry> &entries)
{
    // Size counts without the sign, so -500 ranks above 300. Equal sizes keep the order they came
    // in.
    std::stable_sort(entries.begin(), entries.end(), [](const CounterpartyEntry &a, const CounterpartyEntry &b) {
        return std::abs(a.amount) > std::abs(b.amount);
    });
}

// The group's leaf sub-accounts with a balance; payables with the sign turned (credit positive).
std::vector<CounterpartyEntry> counterpartyLeaves(const std::vector<SubjectBalanceRow> &rows,
                                                  const CheckRoutines::LeafCodes &trimmedLeaves, bool payable,
                                                  const CounterpartyGroup &group)
{
    std::vector<CounterpartyEntry> entries;
    for (const SubjectBalanceRow &row : rows) {
        const QString code = row.classId.trimmed();
        if (code.isEmpty())
            continue;
        // A prefix match takes in sub-accounts at any depth, such as 112201 under 1122. The leaf
        // test below then keeps a parent from counting beside its children, while a subject
        // without children counts itself.
        const bool inGroup = std::any_of(group.codes.begin(), group.codes.end(),
                                         [&](const QString &groupCode) { return code.startsWith(groupCode); });
        if (!inGroup || !trimmedLeaves.isLeaf(code))
            continue;
        const double net = CheckRoutines::rowNet(row);
        // A net of -800 on a payable becomes 800 owed. A payable whose net is positive turns
        // negative and lowers the payable total; it is not moved to the receivables.
        const double amount = payable ? -net : net;
        if (std::abs(amount) < 0.005)
            continue;
        const QString name = row.name.trimmed();
        const QString stripped = LedgerReadAnswers::stripSubjectPrefix(row.name, group.prefixes);
        // A subject named in the group itself keeps its full name, because stripping would leave
        // nothing of "应收账款". For a sub-account, "应收账款-押金" becomes "押金", a name without a known
        // prefix stays as it is, and an empty name gives way to the code.
        QString label;
        if (group.codes.contains(code))
            label = name.isEmpty() ? QStringLiteral("未分明细") : name;
        else if (!stripped.isEmpty() && stripped != name)
            label = stripped;
        else
            label = name.isEmpty() ? code : name;
        // Rounding comes before the entry is stored, so the totals add up the same cents that the
        // lines show.
        const double rounded = roundedToCents(amount);
        entries.push_back({label, rounded,
                           {{"label", label}, {"class_id", code}, {"class_name", row.name}, {"amount", rounded}, {"source", "subject"}}});
    }
    sortByLargestAmount(entries);
    return entries;
}

std::vector<CounterpartyEntry> openItemEntries(const std::vector<OpenItem> &items)
{
    // The items keep the order they were given in; sorting is left to the caller. The sign of
    // `remaining` is kept, unlike that of the payable rows.
    std::vector<CounterpartyEntry> entries;
    for (const OpenItem &item : items) {
        if (std::abs(item.remaining) < 0.005)
            continue;
        // A blank counterpart leaves only the type label, without a trailing "-".
        const QString label = item.typeLabel()
            + (item.counterpart.trimmed().isEmpty() ? QString() : QString(QLatin1Char('-') + item.counterpart));
        const double rounded = roundedToCents(item.remaining);
        entries.push_back({label, rounded,
                           {{"label", label},
                            {"class_id", item.classId},
                            {"class_name", item.className},
                            {"amount", rounded},
                            {"source", "open_item"},
                            {"item_type", item.itemType}}});
    }
    return entries;
}

double counterpartyTotal(const std::vector<CounterpartyEntry> &entries)
{
    double total = 0;
    for (const CounterpartyEntry &entry : entries)
        total += entry.amount;
    return total;
}

OrderedJsonList counterpartyRecords(const std::vector<CounterpartyEntry> &entries)
{
    OrderedJsonList records;
    // The cut follows the order of the list, so the caller's order decides which entries remain.
    for (size_t i = 0; i < entries.size() && i < counterpartyListCap; ++i)
        records.push_back(entries[i].record);
    return records;
}

// The headline, the note beyond 20 entries and the first 20 entries.
QString counterpartyListText(const QString &headline, double total, const std::vector<CounterpartyEntry> &entries)
{
    // `total` is passed in rather than summed from these lines, because the lines may be only part
    // of the list.
    QStringList lines;
    for (size_t i = 0; i < entries.size() && qsizetype(i) < counterpartyMessageLines; ++i)
        lines << QStringLiteral("· ") + entries[i].label + QLatin1Char(' ') + twoDecimalText(entries[i].amount) + QStringLiteral(" 元");
    return headline + twoDecimalText(total) + QStringLiteral(" 元")
        + (qsizetype(entries.size()) > counterpartyMessageLines ? QStringLiteral("（列出前 20 家）") : QString())
        + QStringLiteral("：\n") + lines.join(QLatin1Char('\n'));
}

} // namespace

QString LedgerReadAnswers::stripSubjectPrefix(const QString &name, const QStringList &prefixes)
{
    // Only one prefix is removed. The result is empty when the name equals a prefix, and it is the
    // trimmed name when none matches; callers rely on both to choose a label.
    const QString trimmed = name.trimmed();
    for (const QString &prefix : prefixes) {
        if (trimmed.startsWith(prefix))
            return trimmed.mid(prefix.size()).trimmed();
    }
    return trimmed;
}

AgentStepLocalResult LedgerReadAnswers::counterparties(const std::vector<SubjectBalanceRow> &table,
                                                       const std::vector<OpenItem> &openItems, const QString &side,
                                                       const QString &period, const QString &question)
{
    const bool both = side.isEmpty() || side == QLatin1String("both");
    const bool listsReceivables = both || side == QLatin1String("receivable") || side == QLatin1String("ar");
    const bool listsPayables = both || side == QLatin1String("payable") || side == QLatin1String("ap");

    const CheckRoutines::LeafCodes trimmedLeaves = CheckRoutines::LeafCodes::ofTrimmedCodes(table);
    // A side that was not asked for stays an empty list: its total in the summary is 0 and the
    // message has no part for it.
    const std::vector<CounterpartyEntry> receivables = listsReceivables
        ? counterpartyLeaves(table, trimmedLeaves, false, receivableGroup())
        : std::vector<CounterpartyEntry>{};
    const std::vector<CounterpartyEntry> bookPayables = listsPayables
        ? counterpartyLeaves(table, trimmedLeaves, true, payableGroup())
        : std::vector<CounterpartyEntry>{};
    const std::vector<CounterpartyEntry> items = listsPayables ? openItemEntries(openItems) : std::vector<CounterpartyEntry>{};
    // The merged list holds the book entries by size and then the open items. The summary uses
    // this order, so book entries fill its 30 places first.
    std::vector<CounterpartyEntry> payables = bookPayables;
    payables.insert(payables.end(), items.begin(), items.end());

    const double receivableTotal = counterpartyTotal(receivables);
    const double bookTotal = counterpartyTotal(bookPayables);
    const double itemTotal = counterpartyTotal(items);
    const double payableTotal = bookTotal + itemTotal;

    const QString p = LedgerSummaryAnswers::periodZh(period);
    QStringList parts;
    if (listsReceivables) {
        parts << (receivables.empty()
                      ? AgentAnswerText::noData(question, p + QStringLiteral("目前没有人欠咱们钱（应收账款等明细都接近 0）。"))
                      : counterpartyListText(p + QStringLiteral("还有人欠咱们钱，一共 "), receivableTotal, receivables));
    }
    if (listsPayables) {
        // The message sorts its own copy, so a large open item can stand above smaller book
        // entries there without changing the order in the summary.
        std::vector<CounterpartyEntry> owed = payables;
        sortByLargestAmount(owed);
        parts << (owed.empty() ? AgentAnswerText::noData(question, p + QStringLiteral("咱们目前没什么对外欠款。"))
                               : counterpartyListText(p + QStringLiteral("咱们还欠外面一共 "), payableTotal, owed));
    }
    return {.ok = true,
            .message = parts.join(QStringLiteral("\n\n")),
            .summary = {{"period", period},
                        {"side", side.isEmpty() ? QStringLiteral("both") : AgentAnswerText::echoed(side)},
                        {"receivable_total", roundedToCents(receivableTotal)},
                        {"payable_total", roundedToCents(payableTotal)},
                        {"payable_book_total", roundedToCents(bookTotal)},
                        {"open_item_total", roundedToCents(itemTotal)},
                        {"receivables", counterpartyRecords(receivables)},
                        {"payables", counterpartyRecords(payables)}}};
}
