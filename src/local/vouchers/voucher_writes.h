#pragma once

#include "models/local_voucher.h"
#include "models/period_close_info.h"

#include <QString>

#include <vector>

class SqliteDatabase;

// Writing vouchers. A rule violation fails with UserError carrying the user's message and writes
// nothing; a database failure (SqlError) rolls the whole change back, audit row included.
namespace Vouchers {

// A voucher typed in by a user: at least two lines, balanced, in an open month. The period is
// normalised (an invalid one becomes the current month) and the date moved into it; lines are
// stored debit first, a line without a summary takes the voucher's. Writes the voucher, its
// lines and the "voucher_create" audit row in one transaction. Returns the new id.
qint64 createManualVoucher(SqliteDatabase &db, const QString &date, const std::vector<LocalVoucherEntry> &lines,
                           const QString &operatorName, const QString &period, const QString &summary,
                           const QString &taxId);

// Replaces the date, summary and lines of a live, not audited voucher of an open month (the date is
// kept as given, trimmed), with its "voucher_update" audit row, in one transaction.
void updateVoucher(SqliteDatabase &db, const QString &date, const std::vector<LocalVoucherEntry> &lines,
                   const QString &operatorName, const QString &summary, qint64 voucherId);

// The vouchers that month close, year close and depreciation generate: no rules, no audit row;
// period, date and summary as given, lines debit first with their own summaries. Joins the
// caller's transaction when there is one. Returns the new id.
qint64 insertManualVoucher(SqliteDatabase &db, qint64 auditStatus, const QString &date,
                           const std::vector<LocalVoucherEntry> &lines, const QString &period, const QString &summary,
                           const QString &taxId);

// Debit and credit totals (parseAmount) may differ by 0.005 at most.
void assertBalanced(const std::vector<LocalVoucherEntry> &lines);
void assertPeriodOpen(SqliteDatabase &db, const QString &taxId, const QString &period);
PeriodCloseInfo getPeriodClose(SqliteDatabase &db, const QString &taxId, const QString &period);

} // namespace Vouchers
