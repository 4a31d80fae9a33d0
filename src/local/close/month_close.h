#pragma once

#include "models/import_posting_result.h"

#include <QString>

class SqliteDatabase;

// What closing a month would meet. Fields in the order the agent's tools and checks read them.
struct MonthClosePreview {
    qint64 voucherCount = 0;   // live vouchers of the month
    qint64 unauditedCount = 0; // of those, not audited
    double incomeTotal = 0;    // income lines of the month: credits minus debits
    double expenseTotal = 0;   // expense lines of the month: debits minus credits
    bool closed = false;
    bool hasCarryVoucher = false;
    qint64 activeAssetCount = 0;
    qint64 depreciationDueCount = 0;
    double depreciationDueAmount = 0;
    bool depreciationAlreadyRun = false;

    bool operator==(const MonthClosePreview &) const = default;
};

// Closing a month: its due depreciation, the audit of its vouchers, then one audited voucher that
// carries every leaf profit-and-loss balance to the current-year-profit subject, written with the
// month's closed row in one transaction. Balances are cumulative, so an earlier open month is
// carried too.
namespace MonthClose {

MonthClosePreview preview(SqliteDatabase &db, const QString &taxId, const QString &period);
// A closed month or unaudited vouchers are refusals (created false); each step commits on its own,
// in order (depreciation, forced audit, carry with the month's row), and an error of a step
// reaches the caller with the earlier steps kept.
ImportPostingResult run(SqliteDatabase &db, const QString &period, const QString &taxId, bool forceAuditAll = false);

} // namespace MonthClose
