#pragma once

#include <QString>

#include <optional>

class SqliteDatabase;

// What a posting task left in the books of its company: vouchers whose posting id is the task's
// ("id" or "id#group"), bank flows and open items whose source posting id is the task's. Each read
// is one lookup on an index, whatever the size of the books.
namespace PostingRecords {

// The task's first live voucher (not in the recycle bin), by id.
std::optional<qint64> firstLiveVoucher(SqliteDatabase &db, const QString &taxId, const QString &postingId);
// Whether a bank flow or an open item of the task exists.
bool anyFlowOrOpenItem(SqliteDatabase &db, const QString &taxId, const QString &postingId);

// A task without lines makes no voucher: the flows or open items it left show that it went in. A
// task with lines is in the books only while a voucher of it is live: when its vouchers went to the
// recycle bin or were deleted for good, what they left beside them does not keep it from being
// booked again.
bool importedWithoutVouchers(SqliteDatabase &db, const QString &taxId, const QString &postingId, bool taskHasLines);
// Whether an import of the task would find it in the books instead of booking it.
bool foundInBooks(SqliteDatabase &db, const QString &taxId, const QString &postingId, bool taskHasLines);

} // namespace PostingRecords
