#pragma once

#include "local/db/sqlite_database.h"

#include <QString>

// What the build before the kept item payments (file format step 22) writes into books of a newer
// format, which it opens unchanged: the bookings and the flows' links as this build keeps them, the
// item's remaining and status as a running figure in whole cents (clamped to nothing and to its
// amount) with the time of the change, and nothing of local_open_item_payments. A restore is refused
// where it would book a statement line beyond its amount or pay an item a cent beyond what that
// figure says it owes. Each call is one transaction on a connection of that build's (no step run,
// none of this build's connection state).
namespace EarlierBuild {

// A write-off by hand of the item from the flow, as much as given: "已核销并生成凭证 记-N", or the
// refusal.
QString writeOff(SqliteDatabase &db, qint64 flowId, qint64 itemId, double amount);
// The voucher into the recycle bin, and back: "" or the refusal.
QString bin(SqliteDatabase &db, qint64 voucherId);
QString restore(SqliteDatabase &db, qint64 voucherId);

} // namespace EarlierBuild
