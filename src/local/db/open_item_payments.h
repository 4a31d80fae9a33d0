#pragma once

#include <QString>

#include <optional>

class SqliteDatabase;

// What an open item owes: its amount as written less what its live write-offs pay. Beside the item,
// local_open_item_payments keeps paid_cents, the sum of the counted rows of local_flow_bookings that
// pay it, in whole cents and never clamped (a payment a cent beyond what it owed stays a cent beyond,
// so binning a part gives back exactly what is still paid), with item_updated_at, the item's
// updated_at as it stood when paid_cents was kept. The item's remaining and status are derived from
// it and the amount by standingOf alone, so the stored figures never drift from the rows. Reading it
// costs one row however many write-offs pay the item. Every function joins the caller's transaction.
//
// An earlier build opens a file of a newer version unchanged and writes into it: it changes the
// rows and the item's figures but not paid_cents. Each of its paths that changes what an item is paid
// (a write-off, the bin, a restore, a purge of a voucher still counted) writes the item's row with the
// time of the change, so an item whose updated_at is no longer the one kept beside paid_cents (or
// that has no row of payments) is counted again from its rows when read.
namespace OpenItemPayments {

// Millionths of a yuan: an item's amount keeps the digits below a cent it was written with
// (999.985 → 999985000), so what it owes is compared exactly, never rounded to cents first. The
// nearest millionth, halves away from zero (8.20 → 8200000, though 8.20 * 1e6 is 8199999.99…); from
// 2^32 yuan on, where a double holds no millionths, the nearest cent.
inline constexpr qint64 microsPerCent = 10000;
qint64 toMicros(double value);

// The figures an item's row shows: nothing paid → untouched (status 0, remaining its amount); owing
// no more than 0.009 → settled (status 2, remaining 0); else partly paid (status 1). The remaining
// never goes below 0 nor above the amount.
struct Standing {
    qint64 remainingMicros = 0;
    int status = 0;
    bool operator==(const Standing &) const = default;
};
Standing standingOf(qint64 amountMicros, qint64 paidCents);

struct Payments {
    qint64 itemId = 0;
    QString taxId;
    qint64 amountMicros = 0;
    qint64 paidCents = 0;
    // Below 0 when live write-offs pay beyond the amount.
    qint64 owedMicros() const { return amountMicros - paidCents * microsPerCent; }
};

// Whether a payment goes more than the one cent a write-off may beyond what the item owes. With
// the owed read unclamped, it is also whether the item's live payments would then go more than a
// cent beyond its amount: the one rule of every payment of an item (write-off, automatic run,
// restore of a binned write-off). The payment may be any the books read, a flow of trillions of
// yuan against an item of a few: these comparisons do not overflow.
bool paysBeyond(qint64 paymentCents, qint64 owedMicros);
// Whether the item owes more than a cent beyond the payment: a payment that does not settle it.
bool owesBeyond(qint64 owedMicros, qint64 paymentCents);
// Whether the payment is what the item owes but for a cent either way.
bool equalWithinACent(qint64 owedMicros, qint64 paymentCents);

// The item's amount and what its live write-offs pay; none when the item is gone. An item written
// since its paid_cents was kept (its updated_at is another, or its figures do not follow from it) was
// changed by a build that does not keep it: what it is paid is counted again first, as recountAll
// counts it, and kept.
std::optional<Payments> read(SqliteDatabase &db, qint64 itemId);

// The item's live write-offs now pay cents more (less, when negative) than they did as read in this
// transaction: paid_cents and the figures derived from it.
void addPaid(SqliteDatabase &db, const Payments &before, qint64 cents, const QString &updatedAt);

// The item is deleted: what paid it goes too.
void forget(SqliteDatabase &db, qint64 itemId);

// Every item's paid_cents counted again, its figures derived, and kept with the item's time of
// change, as a newer file format first records them. An item is paid what its counted rows pay; when its stored figures say it was paid
// more (a payment an older build kept no row of: its audit row failed, or its voucher was deleted
// for good before the rows were kept), that figure stands, so that no item owes again what it paid.
void recountAll(SqliteDatabase &db);

} // namespace OpenItemPayments
