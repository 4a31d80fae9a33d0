/*
 * Takes back what a voucher settled before its row is deleted. The write-off records drive the
 * work: their amounts go back to the open items, and they also show which other voucher a linked
 * flow can move to. It runs while the voucher and its records are still stored, since both are
 * looked up by the voucher's id.
 */
#include "local/bank_flows/purged_voucher.h"

#include "local/bank_flows/auto_write_off.h"
#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/bank_flow_write_off.h"
#include "local/bank_flows/flow_booking.h"
#include "local/db/sqlite_database.h"
#include "util/local_timestamp.h"

#include <algorithm>

namespace BankFlows {

namespace {

void giveBackToItem(SqliteDatabase &db, const QString &taxId, const WriteOffRecord &writeOff)
{
    const std::optional<OpenItem> item = getOpenItem(db, writeOff.itemId);
    if (!item || item->taxId != taxId)
        return;
    // Capped at the item's full amount: with 1000 owed in total and 800 left, giving back 300
    // yields 1000 and status 0; with 200 left it yields 500 and status 1.
    const double remaining = roundToCents(std::min(item->amount, item->remaining + writeOff.amount));
    const bool untouched = !(item->amount - remaining > 0.009);
    db.execute(QStringLiteral("UPDATE local_open_items SET remaining = ?, status = ?, updated_at = ? WHERE id = ?"),
               {remaining, untouched ? 0 : 1, localTimestampNow(), item->id});
}

// Another voucher of the flow's write-off that is still in the books, the latest one.
std::optional<qint64> otherVoucherOfWriteOff(SqliteDatabase &db, const QString &taxId, qint64 flowId, qint64 purged)
{
    std::optional<qint64> found;
    for (const WriteOffRecord &writeOff : writeOffsOfFlow(db, taxId, flowId)) {
        // The purged voucher still has its row at this point, so it must be excluded by id. Ids no
        // higher than the one found are passed over, which leaves the highest existing id whatever
        // order the records come in.
        if (writeOff.voucherId == purged || (found && *found >= writeOff.voucherId))
            continue;
        if (db.queryOne(QStringLiteral("SELECT 1 FROM local_vouchers WHERE id = ?"), {writeOff.voucherId}))
            found = writeOff.voucherId;
    }
    return found;
}

} // namespace

void releaseBeforePurge(SqliteDatabase &db, const QString &taxId, qint64 voucherId)
{
    for (const WriteOffRecord &writeOff : writeOffsByVoucher(db, taxId, voucherId))
        giveBackToItem(db, taxId, writeOff);

    for (const SqlRow &row : db.query(QStringLiteral("SELECT id FROM local_bank_flows WHERE tax_id = ? AND voucher_id = ?"),
                                      {taxId, voucherId})) {
        const qint64 flowId = row.integer(QStringLiteral("id"));
        const std::optional<qint64> other = otherVoucherOfWriteOff(db, taxId, flowId, voucherId);
        // Without another voucher an empty QVariant is bound, which leaves the flow linked to
        // none.
        db.execute(QStringLiteral("UPDATE local_bank_flows SET voucher_id = ? WHERE id = ?"),
                   {other ? QVariant(*other) : QVariant(), flowId});
    }

    db.execute(QStringLiteral("DELETE FROM local_open_items WHERE tax_id = ? AND source_posting_id = ?"),
               {taxId, AutoWriteOff::accrualSourceOf(voucherId)});
}

} // namespace BankFlows
