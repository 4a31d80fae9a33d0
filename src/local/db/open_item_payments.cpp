#include "local/db/open_item_payments.h"

#include "local/db/sqlite_database.h"
#include "util/local_timestamp.h"

#include <algorithm>
#include <cmath>

namespace OpenItemPayments {

namespace {

// What owing no more than this leaves of an item: nothing (0.009, as the active items are told apart).
constexpr qint64 settledAtMicros = 9000;

// What the counted rows of the item (itemId: a parameter or a column) pay. The rows hold whole cents;
// each is taken as its cents before they are summed, so the sum is exact.
QString countedRowsPaidSql(const QString &itemId)
{
    return QStringLiteral("SELECT COALESCE(SUM(CAST(round(b.amount * 100) AS INTEGER)), 0) FROM local_flow_bookings b"
                          " WHERE b.item_id = %1 AND b.counted = 1")
        .arg(itemId);
}

// Halves away from zero, as the payments are rounded.
qint64 centsOfMicros(qint64 micros)
{
    const qint64 half = microsPerCent / 2;
    return micros >= 0 ? (micros + half) / microsPerCent : -((-micros + half) / microsPerCent);
}

struct StoredItem {
    qint64 id = 0;
    QString taxId;
    qint64 amountMicros = 0;
    Standing standing;
    qint64 paidCents = 0;
    QString updatedAt;
    // Whether paid_cents was kept for the item's row as it is now (its time of change recorded with it).
    bool marked = false;
};

// The item's columns StoredItem is read from, its payments' row joined as "p".
const char *const storedItemColumns = "i.tax_id, i.amount, i.remaining, i.status, COALESCE(p.paid_cents, 0),"
                                      " COALESCE(i.updated_at, ''), p.item_updated_at IS COALESCE(i.updated_at, '')";

// What the item's stored figures say was paid of it: a settled one all of its amount.
qint64 paidByStoredFigures(const StoredItem &item)
{
    return centsOfMicros(item.amountMicros - (item.standing.status == 2 ? 0 : item.standing.remainingMicros));
}

// An item nothing pays has no row: it is counted whenever read, from none of its rows.
void writePaid(SqliteDatabase &db, const StoredItem &item, const QString &itemUpdatedAt)
{
    if (item.paidCents == 0)
        db.execute(QStringLiteral("DELETE FROM local_open_item_payments WHERE item_id = ?"), {item.id});
    else
        db.execute(QStringLiteral("INSERT INTO local_open_item_payments (item_id, tax_id, paid_cents, item_updated_at) VALUES (?, ?, ?, ?)"
                                  " ON CONFLICT (item_id) DO UPDATE SET paid_cents = excluded.paid_cents,"
                                  " item_updated_at = excluded.item_updated_at"),
                   {item.id, item.taxId, item.paidCents, itemUpdatedAt});
}

void writeFigures(SqliteDatabase &db, const StoredItem &item, const QString &updatedAt)
{
    writePaid(db, item, updatedAt);
    const Standing standing = standingOf(item.amountMicros, item.paidCents);
    db.execute(QStringLiteral("UPDATE local_open_items SET remaining = ?, status = ?, updated_at = ? WHERE id = ?"),
               {double(standing.remainingMicros) / 1e6, standing.status, updatedAt, item.id});
}

bool followsFromPaid(const StoredItem &item)
{
    return standingOf(item.amountMicros, item.paidCents) == item.standing;
}

// paid_cents is what the rows pay as long as no other build wrote the item since it was kept: every
// build that changes what an item is paid writes its row with the time of the change, and one that
// does not keep paid_cents leaves the time recorded beside it behind.
bool keptSumHolds(const StoredItem &item)
{
    return item.marked && followsFromPaid(item);
}

// The rows' count, or the stored figures' when the rows do not explain them and they say more was
// paid (a settled item's figures say only that all of it was: 999.99 settles 999.995, and binning it
// must leave 999.995 owed); the figures derived from it are written (with the time of the change)
// only where they differ. paid_cents is kept with the item's time of change as it then stands.
void recount(SqliteDatabase &db, StoredItem &item, qint64 rowsPaidCents)
{
    const qint64 before = item.paidCents;
    const bool rowsExplainFigures = standingOf(item.amountMicros, rowsPaidCents) == item.standing;
    item.paidCents = rowsExplainFigures ? rowsPaidCents : std::max(rowsPaidCents, paidByStoredFigures(item));
    if (!followsFromPaid(item))
        writeFigures(db, item, localTimestampNow());
    else if (item.paidCents != before || (item.paidCents != 0 && !item.marked))
        writePaid(db, item, item.updatedAt);
}

// The columns of storedItemColumns, from the first given.
StoredItem storedItem(qint64 id, const SqlStatement &row, int first)
{
    return {id,
            row.text(first),
            toMicros(row.real(first + 1)),
            {toMicros(row.real(first + 2)), int(row.integer(first + 3))},
            row.integer(first + 4),
            row.text(first + 5),
            row.integer(first + 6) == 1};
}

} // namespace

qint64 toMicros(double value)
{
    const double cents = std::round(value * 100);
    // Below 2^32 yuan a double's step is under half a millionth: the nearest millionth is the amount
    // as written. Past it, what the double holds below a cent is noise of its binary form
    // (9,223,372,036,854.76 is held as …854.759765625). An amount whose cents' millionths would not
    // fit a qint64 (refused where items enter the books) is not taken to the cent: that would overflow.
    if (std::fabs(value) < 0x1p32 || !(std::fabs(cents) * microsPerCent < 0x1p63))
        return std::llround(value * 1e6);
    return qint64(cents) * microsPerCent;
}

Standing standingOf(qint64 amountMicros, qint64 paidCents)
{
    const qint64 amount = std::max(amountMicros, qint64(0));
    if (paidCents <= 0)
        return {amount, 0};
    const qint64 owed = amountMicros - paidCents * microsPerCent;
    if (owed <= settledAtMicros)
        return {0, 2};
    return {std::min(owed, amount), 1};
}

// A payment's millionths are counted in 128 bits: a flow of ten trillion yuan is 1e19 of them, past a
// qint64.
bool paysBeyond(qint64 paymentCents, qint64 owedMicros)
{
    return __int128(paymentCents) * microsPerCent - owedMicros > microsPerCent;
}

bool owesBeyond(qint64 owedMicros, qint64 paymentCents)
{
    return owedMicros - __int128(paymentCents) * microsPerCent > microsPerCent;
}

bool equalWithinACent(qint64 owedMicros, qint64 paymentCents)
{
    return !paysBeyond(paymentCents, owedMicros) && !owesBeyond(owedMicros, paymentCents);
}

std::optional<Payments> read(SqliteDatabase &db, qint64 itemId)
{
    std::optional<StoredItem> stored;
    {
        SqlStatement row = db.prepare(QStringLiteral("SELECT ") + QLatin1String(storedItemColumns)
                                      + QStringLiteral(" FROM local_open_items i LEFT JOIN local_open_item_payments p"
                                                       " ON p.item_id = i.id WHERE i.id = ?"));
        if (row.bind({itemId}).next())
            stored = storedItem(itemId, row, 0);
    }
    if (!stored)
        return std::nullopt;
    StoredItem &item = *stored;
    if (!keptSumHolds(item))
        recount(db, item, db.scalar(countedRowsPaidSql(QStringLiteral("?")), {itemId}).toLongLong());
    return Payments{item.id, item.taxId, item.amountMicros, item.paidCents};
}

void addPaid(SqliteDatabase &db, const Payments &before, qint64 cents, const QString &updatedAt)
{
    writeFigures(db, {before.itemId, before.taxId, before.amountMicros, {}, before.paidCents + cents, {}, false}, updatedAt);
}

void forget(SqliteDatabase &db, qint64 itemId)
{
    db.execute(QStringLiteral("DELETE FROM local_open_item_payments WHERE item_id = ?"), {itemId});
}

void recountAll(SqliteDatabase &db)
{
    SqlStatement items = db.prepare(QStringLiteral("SELECT i.id, (") + countedRowsPaidSql(QStringLiteral("i.id")) + QStringLiteral("), ")
                                    + QLatin1String(storedItemColumns)
                                    + QStringLiteral(" FROM local_open_items i LEFT JOIN local_open_item_payments p ON p.item_id = i.id"
                                                     " ORDER BY i.id"));
    while (items.next()) {
        StoredItem item = storedItem(items.integer(0), items, 2);
        recount(db, item, items.integer(1));
    }
}

} // namespace OpenItemPayments
