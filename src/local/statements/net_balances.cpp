/*
 * Adds up debits and credits per account code for several columns in one pass over voucher lines.
 * Each column decides which months it takes and whether it drops the close's carry vouchers; add
 * settles that once per run of lines of the same voucher, then books the line into every column
 * that takes it. maps hands the sums out after the last line, one map per column in the order
 * given. aggregateNetBalances drives a pass with its own scan, and leafCodesOf derives the sorted
 * leaf list from finished maps.
 */
#include "local/statements/net_balances.h"

#include "local/books/code_index.h"
#include "local/books/live_voucher_lines.h"
#include "local/statements/profit_loss_rules.h"

#include <algorithm>

struct NetBalancePass::Sums {
    // A month's columns and a summary's carry test are worked out once; lines of one voucher
    // usually come together, so the voucher's own fields are read once per voucher.
    struct Month {
        QString period;
        std::vector<bool> takenBy;
        bool anyColumn = false;
    };

    explicit Sums(const std::vector<NetBalanceColumn> &columnsOfScan)
        : columns(columnsOfScan), columnCount(columnsOfScan.size()), takenBy(columnCount),
          anyDropsCarry(std::any_of(columns.begin(), columns.end(),
                                    [](const NetBalanceColumn &column) { return column.dropsCarryVouchers; }))
    {
    }

    // Members are initialised in the order declared, and takenBy and anyDropsCarry are built from
    // columnCount and columns, so these two must stay ahead of them.
    std::vector<NetBalanceColumn> columns;
    size_t columnCount;
    CodeIndex codes;
    // Per code, then per column; a code's entry is kept only once a line made it known there.
    std::vector<PlAgg> sums;
    std::vector<char> known;
    TextMemo<Month> months;
    TextMemo<char> carrySummaries; // not bool: vector<bool> hands out no references
    // Must match no real voucher id, so that the first line fills in the voucher's fields and
    // month is set before it is used.
    qint64 voucherId = -1;
    const Month *month = nullptr;
    qint64 voucherNo = 0;
    std::vector<bool> takenBy;
    bool anyColumn = false;
    bool anyDropsCarry;
};

NetBalancePass::NetBalancePass(const std::vector<NetBalanceColumn> &columns) : _sums(std::make_unique<Sums>(columns)) {}

NetBalancePass::~NetBalancePass() = default;

void NetBalancePass::add(const LiveVoucherLines &lines)
{
    Sums &s = *_sums;
    // Lines of one voucher that arrive apart still add up correctly; the voucher's fields are just
    // worked out again.
    if (lines.voucherId() != s.voucherId) {
        s.voucherId = lines.voucherId();
        s.month = &s.months.get(lines.periodUtf8(), [&](const QString &period) {
            Sums::Month m{period, std::vector<bool>(s.columnCount), false};
            for (size_t i = 0; i < s.columnCount; ++i) {
                m.takenBy[i] = s.columns[i].takes(period);
                m.anyColumn = m.anyColumn || m.takenBy[i];
            }
            return m;
        });
        s.voucherNo = lines.voucherNo();
        // This is a copy because the carry test below may clear columns for this voucher, while
        // the month's own answer has to stay intact for the next one.
        s.takenBy = s.month->takenBy;
        s.anyColumn = s.month->anyColumn;
        if (s.anyColumn && s.anyDropsCarry && s.carrySummaries.get(lines.voucherResumeUtf8(), ProfitLossRules::isPlCarryVoucher)) {
            // If two columns take the month and only the first drops carry vouchers, {true, true}
            // becomes {false, true} and the voucher still counts for the second.
            s.anyColumn = false;
            for (size_t i = 0; i < s.columnCount; ++i) {
                s.takenBy[i] = s.takenBy[i] && !s.columns[i].dropsCarryVouchers;
                s.anyColumn = s.anyColumn || s.takenBy[i];
            }
        }
    }
    if (!s.anyColumn)
        return;
    const double amount = lines.amount();
    // A code with nothing but zero lines gets no entry, and so does not show up among the leaf
    // codes either.
    if (amount == 0)
        return;
    const size_t code = size_t(s.codes.indexOf(lines.classIdUtf8()));
    // Each code owns a run of columnCount slots. With 3 columns, code 2 uses slots 6 to 8, so a
    // size of 6 grows to 9; known must grow in step, as both share the index.
    if (s.sums.size() <= code * s.columnCount) {
        s.sums.resize((code + 1) * s.columnCount);
        s.known.resize((code + 1) * s.columnCount);
    }
    const bool debit = lines.isDebit();
    for (size_t i = 0; i < s.columnCount; ++i) {
        if (!s.takenBy[i])
            continue;
        PlAgg &agg = s.sums[code * s.columnCount + i];
        s.known[code * s.columnCount + i] = 1;
        agg.naming.offer(lines, s.month->period, s.voucherNo);
        (debit ? agg.debit : agg.credit) += amount;
    }
}

// The sums are moved out, so this is for one call after the last add. A code whose debits and
// credits cancel still gets its entry.
std::vector<NetBalanceMap> NetBalancePass::maps()
{
    Sums &s = *_sums;
    std::vector<NetBalanceMap> maps(s.columnCount);
    for (size_t code = 0; code < size_t(s.codes.size()); ++code)
        for (size_t i = 0; i < s.columnCount; ++i)
            if (s.known[code * s.columnCount + i])
                maps[i].insert(s.codes.text(int(code)), std::move(s.sums[code * s.columnCount + i]));
    return maps;
}

std::vector<NetBalanceMap> aggregateNetBalances(SqliteDatabase &db, const NetBalanceScan &scan)
{
    NetBalancePass pass(scan.columns);
    LiveVoucherLines lines(db, {.taxId = scan.taxId, .throughPeriod = scan.throughPeriod});
    while (lines.next())
        pass.add(lines);
    return pass.maps();
}

QStringList leafCodesOf(const std::vector<NetBalanceMap> &maps)
{
    QSet<QString> codes;
    for (const NetBalanceMap &map : maps)
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            codes.insert(it.key());
    const QSet<QString> leaves = ProfitLossRules::leafCodes(codes);
    QStringList sorted(leaves.begin(), leaves.end());
    // QSet has no dependable order; sorting makes the floating-point sums over the leaves run in
    // the same order each time.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}
