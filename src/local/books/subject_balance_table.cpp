/*
 * Builds the subject balance table in four steps: one pass over the voucher lines sums each code,
 * the imported opening balances are added to those sums, every code's sums are added to its
 * parents, and each code becomes a row. The imported balances must join before the roll-up, or the
 * parents would lack them. Debits and credits stay apart until the row is made, which is where
 * opening and closing are netted.
 */
#include "local/books/subject_balance_table.h"

#include "local/books/code_index.h"
#include "local/books/listing_order_name.h"
#include "local/books/live_voucher_lines.h"
#include "local/books/opening_balances.h"
#include "local/chart/chart_of_accounts.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// The sums of one code while the table is built.
struct BalanceAgg {
    ListingOrderName naming;
    double openingDebit = 0;
    double openingCredit = 0;
    double periodDebit = 0;
    double periodCredit = 0;

    // Leaves the name alone, so a parent never shows the name of one of its children.
    void add(const BalanceAgg &other)
    {
        openingDebit += other.openingDebit;
        openingCredit += other.openingCredit;
        periodDebit += other.periodDebit;
        periodCredit += other.periodCredit;
    }
};

using BalanceAggs = QHash<QString, BalanceAgg>;

BalanceAggs postedBalances(SqliteDatabase &db, const QStringList &periods, const QString &taxId, const QString &first)
{
    const QSet<QString> chosen(periods.begin(), periods.end());
    // Periods are compared as text here as in the query; this one bounds the read, so later months
    // never leave the database.
    const QString last = *std::max_element(periods.begin(), periods.end());
    // Codes and months are worked out once per distinct text, not once per line.
    enum Place : char { notRead, opening, movement };
    struct Month {
        QString period;
        Place place = notRead;
    };
    TextMemo<Month> months;
    CodeIndex codes;
    std::vector<BalanceAgg> sums;
    LiveVoucherLines lines(db, {.taxId = taxId, .throughPeriod = last, .sumsOnly = true});
    // The lines are not asked for voucher by voucher; remembering the last voucher only saves
    // repeated lookups, and the sums come out the same in any order. The start value must differ
    // from every real id, since month is null until the first change.
    qint64 voucherId = -1;
    const Month *month = nullptr;
    qint64 voucherNo = 0;
    while (lines.next()) {
        if (lines.voucherId() != voucherId) {
            voucherId = lines.voucherId();
            month = &months.get(lines.periodUtf8(), [&](const QString &period) {
                // With April to June chosen, a February voucher counts as opening and a May one as
                // movement.
                return Month{period, period < first ? opening : (chosen.contains(period) ? movement : notRead)};
            });
            voucherNo = lines.voucherNo();
        }
        if (month->place == notRead)
            continue;
        const size_t code = size_t(codes.indexOf(lines.classIdUtf8()));
        // The vector grows as new codes get their numbers. Growing may move the elements, so the
        // reference is taken only afterwards.
        if (code >= sums.size())
            sums.resize(code + 1);
        BalanceAgg &agg = sums[code];
        // Opening vouchers offer names too, so a code can take its name from a month before the
        // chosen range.
        agg.naming.offer(lines, month->period, voucherNo);
        const double amount = lines.amount();
        if (lines.isDebit())
            (month->place == opening ? agg.openingDebit : agg.periodDebit) += amount;
        else
            (month->place == opening ? agg.openingCredit : agg.periodCredit) += amount;
    }
    BalanceAggs aggs;
    for (size_t code = 0; code < sums.size(); ++code)
        aggs.insert(codes.text(int(code)), std::move(sums[code]));
    return aggs;
}

// Every code's own sums also go into each of its parents; sums always come from a code's own
// accumulator, so nothing is counted twice. A parent without a name of its own takes the chart's
// when the row is made.
BalanceAggs rolledUp(const BalanceAggs &own, const QMap<QString, SubjectMeta> &chart)
{
    BalanceAggs result = own;
    const QStringList knownCodes = chart.keys();
    for (auto it = own.cbegin(); it != own.cend(); ++it) {
        // Each code lists all its ancestors, so its own sums go straight to every one: with own
        // sums of 20 on 1002, 50 on 1002001 and 5 on 1002001001, the result is 75, 55 and 5. A
        // parent without lines of its own is created here.
        for (const QString &parent : ChartOfAccounts::parentClassIds(it.key(), knownCodes))
            result[parent].add(*it);
    }
    return result;
}

SubjectBalanceRow rowOf(const QString &code, const BalanceAgg &agg, const QMap<QString, SubjectMeta> &chart)
{
    const auto meta = chart.constFind(code);
    SubjectBalanceRow row;
    row.classId = code;
    row.level = meta != chart.cend() ? meta->level : SubjectBalanceRow::inferSubjectLevel(code);
    row.name = !agg.naming.name().isEmpty() ? agg.naming.name() : (meta != chart.cend() ? meta->name : QString());
    const SidedAmount opening = SidedAmount::ofNet(agg.openingDebit - agg.openingCredit);
    // Opening and closing are nets, while the movement keeps both sides in full: opening debit
    // 100, movement debit 30 and credit 50 pass 100 + 30 - 50 = 80 as the closing net, and the row
    // still shows 30 and 50.
    const SidedAmount closing = SidedAmount::ofNet(agg.openingDebit + agg.periodDebit - (agg.openingCredit + agg.periodCredit));
    row.openingDebit = opening.debit;
    row.openingCredit = opening.credit;
    row.periodDebit = agg.periodDebit;
    row.periodCredit = agg.periodCredit;
    row.closingDebit = closing.debit;
    row.closingCredit = closing.credit;
    return row;
}

} // namespace

std::vector<SubjectBalanceRow> subjectBalanceSheet(SqliteDatabase &db, const QStringList &periods, const QString &taxId)
{
    // Without a month there is no first or last one to take; min_element would return the end,
    // which must not be read.
    if (periods.isEmpty())
        return {};
    const QString first = *std::min_element(periods.begin(), periods.end());
    BalanceAggs own = postedBalances(db, periods, taxId, first);
    for (const OpeningBalanceRecord &record : openingBalancesApplicable(db, first, taxId)) {
        // Creates the entry when no voucher line touched the code, so a code with nothing but an
        // imported balance still gets its row.
        BalanceAgg &agg = own[record.classId];
        agg.naming.override(record.className);
        agg.openingDebit += record.debit;
        agg.openingCredit += record.credit;
    }

    const QMap<QString, SubjectMeta> chart = ChartOfAccounts::subjectMetaMap(&db, taxId);
    const BalanceAggs all = rolledUp(own, chart);
    std::vector<SubjectBalanceRow> rows;
    rows.reserve(all.size());
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        rows.push_back(rowOf(it.key(), *it, chart));
    // The hash has no order of its own. Compared as text, a parent comes directly before the codes
    // that extend it.
    std::sort(rows.begin(), rows.end(),
              [](const SubjectBalanceRow &a, const SubjectBalanceRow &b) { return a.classId < b.classId; });
    return rows;
}
