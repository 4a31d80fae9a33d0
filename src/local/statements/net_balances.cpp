#include "local/statements/net_balances.h"

#include "local/books/live_voucher_lines.h"
#include "local/statements/profit_loss_rules.h"

#include <algorithm>

std::vector<NetBalanceMap> aggregateNetBalances(SqliteDatabase &db, const NetBalanceScan &scan)
{
    std::vector<NetBalanceMap> maps(scan.columns.size());
    LiveVoucherLines lines(db, {.taxId = scan.taxId, .throughPeriod = scan.throughPeriod});

    // Lines of one voucher usually come together: its tests are made once per voucher.
    qint64 voucherId = -1;
    QString period;
    qint64 voucherNo = 0;
    std::vector<bool> takenBy(maps.size());
    bool anyColumn = false;

    while (lines.next()) {
        if (lines.voucherId() != voucherId) {
            voucherId = lines.voucherId();
            period = lines.period();
            voucherNo = lines.voucherNo();
            const bool dropped = scan.dropCarryVouchers && ProfitLossRules::isPlCarryVoucher(lines.voucherResume());
            anyColumn = false;
            for (size_t i = 0; i < maps.size(); ++i) {
                takenBy[i] = !dropped && scan.columns[i](period);
                anyColumn = anyColumn || takenBy[i];
            }
        }
        if (!anyColumn)
            continue;
        const double amount = lines.amount();
        if (amount == 0)
            continue;
        const QString code = lines.classId();
        const bool debit = lines.isDebit();
        for (size_t i = 0; i < maps.size(); ++i) {
            if (!takenBy[i])
                continue;
            PlAgg &agg = maps[i][code];
            agg.naming.offer(lines, period, voucherNo);
            (debit ? agg.debit : agg.credit) += amount;
        }
    }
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
