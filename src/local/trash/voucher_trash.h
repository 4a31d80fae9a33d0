#pragma once

#include "models/local_voucher.h"

#include <QString>

#include <optional>
#include <vector>

class SqliteDatabase;

// Audit and the recycle bin of vouchers. A voucher is live (voided 0), in the recycle bin (voided 1
// with the time of the move in deleted_at) or voided (voided 1, no time: left by reopening a month).
// Every change and its audit-log row commit together; a refused one changes nothing and fails with
// the rule's message.
namespace VoucherTrash {

// Sets the audit status in any state; logs only a real change.
void setAudit(SqliteDatabase &db, int auditStatus, const QString &operatorName, qint64 voucherId);
// Live and not audited, in an open month, only; rebuilds the to-dos of the voucher's month. What the
// voucher booked and paid is booked and owed again (BankFlows::withdrawVoucher).
void moveToTrash(SqliteDatabase &db, const QString &operatorName, qint64 voucherId);
// From the recycle bin, in an open month, only; the voucher keeps its number and books and pays
// again what it did. Refused, naming them, while its posting task has live vouchers from another
// import, or while live vouchers book its statement lines or pay its open items meanwhile.
void restore(SqliteDatabase &db, const QString &operatorName, qint64 voucherId);
// The company's recycle bin of every period, latest move first, each with its lines; the keyword
// as in the voucher list.
std::vector<LocalVoucher> listTrashed(SqliteDatabase &db, const QString &taxId, const std::optional<QString> &keyword = std::nullopt);
// From the recycle bin only: removes the lines, the row, the posting task's link and its record of
// what it booked (the bin gave that back already), then removes the stored source file when it
// lies in the owner's attachments folder.
void purge(SqliteDatabase &db, const QString &operatorName, qint64 voucherId);

} // namespace VoucherTrash
