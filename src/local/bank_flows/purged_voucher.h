#pragma once

#include <QString>

class SqliteDatabase;

namespace BankFlows {

// A voucher about to be deleted for good stops settling anything, so that the next automatic
// write-off, or the user by hand, books its payments again. Joins the caller's transaction, which
// deletes the voucher next:
// - each open item it paid gets back what that write-off settled;
// - each flow linked to it moves to another voucher of the flow's write-off that is still there
//   (live or in the recycle bin, which may come back), else it waits for a write-off again;
// - the item the automatic write-off accrued with it goes: paid again without its accrual, it would
//   book a payable that was never accrued.
// A voucher in the recycle bin keeps all of this: the bin is meant to be undone.
void releaseBeforePurge(SqliteDatabase &db, const QString &taxId, qint64 voucherId);

} // namespace BankFlows
