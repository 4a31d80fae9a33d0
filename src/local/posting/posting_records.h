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
// Whether any voucher of the task exists, in the recycle bin or not.
bool anyVoucher(SqliteDatabase &db, const QString &taxId, const QString &postingId);
// Whether a bank flow or an open item of the task exists.
bool anyFlowOrOpenItem(SqliteDatabase &db, const QString &taxId, const QString &postingId);
// Whether the task left any record at all: a voucher (in the recycle bin or not), a flow or an item.
bool anyRecord(SqliteDatabase &db, const QString &taxId, const QString &postingId);

// A task imported earlier that made no voucher (only flows or open items): none of its vouchers
// exists, and a flow or open item does. A task whose vouchers all went to the recycle bin is not
// one: importing it again makes its vouchers again.
bool importedWithoutVouchers(SqliteDatabase &db, const QString &taxId, const QString &postingId);

} // namespace PostingRecords
