#pragma once

#include "models/bank_flow_item.h"

#include <QString>

#include <optional>

class SqliteDatabase;

// What books each bank flow's statement line, kept in local_flow_bookings: one row for each voucher
// that books (part of) a line, with the open item it pays when it is a write-off. A flow is booked by
// its live vouchers' rows; it is linked to the latest of them when they book all of it, else it waits
// (its voucher_id empty) for what they leave. An item owes its amount less its counted rows: a row
// counts while its voucher is live. Every function joins the caller's transaction.
namespace BankFlows {

// Records that the voucher books the amount of the flow (paying the item, when given) and
// settles the flow's link.
void recordBooking(SqliteDatabase &db, qint64 flowId, qint64 voucherId, std::optional<qint64> itemId, double amount);

// The row alone, for a caller that knows the link already: a flow just written linked to the voucher
// that books all of it, or a write-off that books the rest of its flow (linkToIt). The voucher is
// the company's own.
void recordBookingOfKnownLink(SqliteDatabase &db, const QString &taxId, qint64 flowId, qint64 voucherId,
                              std::optional<qint64> itemId, double amount, bool linkToIt);

// Links the flow to the latest live voucher that books it when they book all of it, else leaves it waiting.
void settleFlowLink(SqliteDatabase &db, qint64 flowId);

// What live vouchers book of the flow (whether or not its row is there), in cents.
qint64 bookedByLiveVouchers(SqliteDatabase &db, qint64 flowId);

// What a statement line may still be booked: its amount, read from the flow's row or, once the flow
// is deleted, from the latest record of its deletion, less what live vouchers book of it, all but the
// one left out (a voucher coming back from the bin). Every booking of a line, and every restore of
// one, is judged by it.
struct LineRoom {
    QString text;          // "<resume> <amount>", as a refusal names the line
    bool deleted = false;  // its flow's row is gone: the record stands for it
    qint64 leftCents = 0;  // below 0 when live vouchers book more than the line
};
// None when the books know nothing of the line.
std::optional<LineRoom> roomOnLine(SqliteDatabase &db, qint64 flowId, qint64 leftOutVoucher = 0);

// What live vouchers do not book of the flow's amount as stored, none for a flow that is gone.
// Read from the file, never from a caller's copy: a copy may already stand for what was left of it.
std::optional<double> unbookedAmount(SqliteDatabase &db, qint64 flowId);

// What live vouchers leave of the flow, in cents, for a booking of the amount; refused when the flow
// is gone ("流水不存在") or the amount goes a cent beyond what is left of the line.
qint64 unbookedForBooking(SqliteDatabase &db, qint64 flowId, double amount);

// "记-N、记-M": the live vouchers that book the flow, but the one given; a few of them, then "等".
QString liveBookersOf(SqliteDatabase &db, qint64 flowId, qint64 exceptVoucher = 0);

// The voucher has just gone to the recycle bin: each item it paid is owed that again, each flow it
// booked moves to another live voucher that books all of it, or waits.
void withdrawVoucher(SqliteDatabase &db, qint64 voucherId);

// The voucher has just come back from the recycle bin: it books and pays again what it did. Refused,
// naming (a few of) the live vouchers in the way, where a flow would be booked beyond its amount or an item
// paid beyond what it owes.
void reinstateVoucher(SqliteDatabase &db, qint64 voucherId);

// The voucher, in the recycle bin, is about to be deleted for good: its records go (and what a file
// of an older build still counted for it is given back), and the item the automatic write-off
// accrued with it goes too: paid again without its accrual, it would book a payable never accrued.
void forgetVoucher(SqliteDatabase &db, const QString &taxId, qint64 voucherId);

} // namespace BankFlows
