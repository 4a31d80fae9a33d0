#include "local/statements/net_balances.h"

#include "local/books/code_index.h"
#include "local/books/live_voucher_lines.h"
#include "local/statements/profit_loss_rules.h"

#include <algorithm>

std::vector<NetBalanceMap> aggregateNetBalances(SqliteDatabase &db, const NetBalanceScan &scan)
{
    const size_t columnCount = scan.columns.size();
    CodeIndex codes;
    // Per code, then per column; a code's entry is kept only once a line made it known there.
    std::vector<PlAgg> sums;
    std::vector<char> known;
    LiveVoucherLines lines(db, {.taxId = scan.taxId, .throughPeriod = scan.throughPeriod});

    // A month's columns and a summary's carry test are worked out once; lines of one voucher
    // usually come together, so the voucher's own fields are read once per voucher.
    struct Month {
        QString period;
        std::vector<bool> takenBy;
        bool anyColumn = false;
    };
    TextMemo<Month> months;
    TextMemo<char> carrySummaries; // not bool: vector<bool> hands out no references
    qint64 voucherId = -1;
    const Month *month = nullptr;
    qint64 voucherNo = 0;
    std::vector<bool> takenBy(columnCount);
    bool anyColumn = false;

    const bool anyDropsCarry = std::any_of(scan.columns.begin(), scan.columns.end(),
                                           [](const NetBalanceColumn &column) { return column.dropsCarryVouchers; });
    while (lines.next()) {
        if (lines.voucherId() != voucherId) {
            voucherId = lines.voucherId();
            month = &months.get(lines.periodUtf8(), [&](const QString &period) {
                Month m{period, std::vector<bool>(columnCount), false};
                for (size_t i = 0; i < columnCount; ++i) {
                    m.takenBy[i] = scan.columns[i].takes(period);
                    m.anyColumn = m.anyColumn || m.takenBy[i];
                }
                return m;
            });
            voucherNo = lines.voucherNo();
            takenBy = month->takenBy;
            anyColumn = month->anyColumn;
            if (anyColumn && anyDropsCarry && carrySummaries.get(lines.voucherResumeUtf8(), ProfitLossRules::isPlCarryVoucher)) {
                anyColumn = false;
                for (size_t i = 0; i < columnCount; ++i) {
                    takenBy[i] = takenBy[i] && !scan.columns[i].dropsCarryVouchers;
                    anyColumn = anyColumn || takenBy[i];
                }
            }
        }
        if (!anyColumn)
            continue;
        const double amount = lines.amount();
        if (amount == 0)
            continue;
        const size_t code = size_t(codes.indexOf(lines.classIdUtf8()));
        if (sums.size() <= code * columnCount) {
            sums.resize((code + 1) * columnCount);
            known.resize((code + 1) * columnCount);
        }
        const bool debit = lines.isDebit();
        for (size_t i = 0; i < columnCount; ++i) {
            if (!takenBy[i])
                continue;
            PlAgg &agg = sums[code * columnCount + i];
            known[code * columnCount + i] = 1;
            agg.naming.offer(lines, month->period, voucherNo);
            (debit ? agg.debit : agg.credit) += amount;
        }
    }

    std::vector<NetBalanceMap> maps(columnCount);
    for (size_t code = 0; code < size_t(codes.size()); ++code)
        for (size_t i = 0; i < columnCount; ++i)
            if (known[code * columnCount + i])
                maps[i].insert(codes.text(int(code)), std::move(sums[code * columnCount + i]));
    return maps;
}

QStringList leafCodesOf(const std::vector<NetBalanceMap> &maps)
{
    QSet<QString> codes;
    for (const NetBalanceMap &map : maps)
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            codes.insert(it.key());
    const QSet<QString> leaves = ProfitLossRules::leafCodes(codes);
    QStringList sorted(leaves.begin(), leaves.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}
