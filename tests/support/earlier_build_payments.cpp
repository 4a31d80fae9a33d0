/*
 * Replays against a SQLite ledger the writes by which an older program paid, un-paid and re-paid
 * open items from bank flows. Each entry point runs its steps as one lambda inside a transaction,
 * and a UserError thrown there comes back as the returned text. The state that ties the calls
 * together is the item's remaining figure and the counted flag on the booking rows: a write-off
 * lowers the figure and records a booking, binning adds the counted rows back and clears their
 * flag, and restoring subtracts the uncounted rows and sets it again. The links of the flows are
 * settled last, once the flags have changed.
 */
#include "support/earlier_build_payments.h"

#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/bank_subject.h"
#include "local/bank_flows/cents.h"
#include "local/bank_flows/flow_booking.h"
#include "local/bank_flows/flow_bookings.h"
#include "local/db/sql_transaction.h"
#include "util/local_timestamp.h"
#include "util/user_error.h"

#include <QSet>

#include <algorithm>

namespace EarlierBuild {

namespace {

// A payment may go a cent beyond what that build's running figure says the item owes.
constexpr qint64 earlierItemSlackCents = 1;

// Status follows from the clamped figure: for an item of 100.00, 10000 cents left gives 0, 4000
// gives 1 and 0 gives 2. An overshoot is dropped, so 10001 is stored as 100.00.
void changeItemRemaining(SqliteDatabase &db, const OpenItem &item, qint64 remainingCents, const QString &updatedAt)
{
    const qint64 amountCents = BankFlows::toCents(item.amount);
    // The inner max keeps the upper bound from falling below zero, since std::clamp is undefined
    // when its bounds are reversed.
    const qint64 left = std::clamp(remainingCents, qint64(0), std::max(amountCents, qint64(0)));
    // Nothing left is tested first, so an item whose amount is zero gets status 2 and not 0.
    db.execute("UPDATE local_open_items SET remaining = ?, status = ?, updated_at = ? WHERE id = ?",
               {double(left) / 100, left <= 0 ? 2 : left >= amountCents ? 0 : 1, updatedAt, item.id});
}

struct EarlierBooking {
    qint64 flowId = 0;
    qint64 itemId = 0; // 0: none
    qint64 cents = 0;
};

// Rows are copied out before the callers change anything, in booking order. A counted of 1 picks
// the payments in force, 0 those taken back by bin.
std::vector<EarlierBooking> bookingsOf(SqliteDatabase &db, qint64 voucherId, int counted)
{
    std::vector<EarlierBooking> rows;
    for (const SqlRow &row : db.query("SELECT flow_id, item_id, amount FROM local_flow_bookings WHERE voucher_id = ? AND counted = ?"
                                      " ORDER BY id",
                                      {voucherId, counted}))
        rows.push_back({row.integer("flow_id"), row.integer("item_id"), BankFlows::toCents(row.real("amount"))});
    return rows;
}

void settleFlowsOfVoucher(SqliteDatabase &db, qint64 voucherId)
{
    // A voucher may book one flow in several rows; the set has each flow settled once.
    QSet<qint64> flows;
    for (const SqlRow &row : db.query("SELECT flow_id FROM local_flow_bookings WHERE voucher_id = ?", {voucherId}))
        flows.insert(row.integer("flow_id"));
    for (qint64 flowId : flows)
        BankFlows::settleFlowLink(db, flowId);
}

// Gives names such as 记-12 joined by 、 for the refusal text, leaving out binned vouchers and the
// one being restored. A voucher without a word is shown with 记.
QString payersOf(SqliteDatabase &db, qint64 itemId, qint64 exceptVoucher)
{
    return db.scalar("SELECT group_concat(name, '、') FROM (SELECT DISTINCT COALESCE(v.voucher_word, '记') || '-' || v.voucher_no AS name"
                     " FROM local_flow_bookings b JOIN local_vouchers v ON v.id = b.voucher_id WHERE b.item_id = ? AND b.counted = 1"
                     " AND v.voided = 0 AND v.id != ? ORDER BY v.period, v.voucher_no)",
                     {itemId, exceptVoucher})
        .toString();
}

template <class F> QString refusalOf(SqliteDatabase &db, F &&write)
{
    // The catch stands outside inTransaction, so a refusal leaves the transaction as an exception
    // and not as a normal result. Other exceptions pass on to the caller.
    try {
        return inTransaction(db, write);
    } catch (const UserError &error) {
        return error.message();
    }
}

// That build refused a restore that would book a statement line beyond its amount, before it paid
// any item back; it is judged while the voucher is still in the bin, so its own rows are left out.
void refuseIfLineBookedBeyond(SqliteDatabase &db, qint64 voucherId)
{
    // Each amount is rounded to cents before summing, so several rows on one flow are judged
    // together without floating-point drift. Ordering by the smallest id makes the refusal name
    // the line booked first.
    for (const SqlRow &row : db.query("SELECT flow_id, SUM(CAST(round(amount * 100) AS INTEGER)) AS cents FROM local_flow_bookings"
                                      " WHERE voucher_id = ? GROUP BY flow_id ORDER BY MIN(id)",
                                      {voucherId})) {
        const qint64 flowId = row.integer("flow_id");
        const std::optional<BankFlows::LineRoom> room = BankFlows::roomOnLine(db, flowId, voucherId);
        // Where no room can be worked out for the line, a single booking by a live voucher is
        // enough to refuse.
        const bool beyond = room ? BankFlows::goesBeyond(row.integer("cents"), room->leftCents, BankFlows::Slack::line)
                                 : BankFlows::bookedByLiveVouchers(db, flowId) > 0;
        if (!beyond)
            continue;
        const QString line = room ? QString(QStringLiteral("银行流水「") + room->text + QStringLiteral("」"))
                                  : QString(QStringLiteral("银行流水#") + QString::number(flowId) + QLatin1Char(' '));
        throw UserError(line + QStringLiteral("已由 ") + BankFlows::liveBookersOf(db, flowId, voucherId)
                        + QStringLiteral(" 入账，恢复将重复记账"));
    }
}

} // namespace

QString writeOff(SqliteDatabase &db, qint64 flowId, qint64 itemId, double amount)
{
    return refusalOf(db, [&]() -> QString {
        // Both ids must name existing rows, as the results are dereferenced unchecked.
        const BankFlowItem flow = *BankFlows::getBankFlow(db, flowId);
        const OpenItem item = *BankFlows::getOpenItem(db, itemId);
        if (item.status == 2)
            throw UserError(QStringLiteral("开放项已核销"));
        const qint64 paidCents = BankFlows::toCents(amount);
        const qint64 owed = BankFlows::toCents(item.remaining);
        // With 100.00 owed, 100.01 passes because the excess of 1 is not above the slack, while
        // 100.02 is refused.
        if (paidCents - owed > earlierItemSlackCents)
            throw UserError(QStringLiteral("待核销余额不足"));
        // Read before this payment's own booking is recorded, as the choice of branch below
        // compares the payment with what was unbooked until now.
        const qint64 unbooked = BankFlows::unbookedForBooking(db, flowId, amount);
        const BankFlows::FlowBooking booking = BankFlows::flowBooking(flow.tradeDate, item.expectPayPeriod, item.period);
        const BankFlows::WrittenVoucher voucher = BankFlows::writeTwoLineVoucher(
            db, {.taxId = item.taxId, .booking = booking, .summary = QStringLiteral("核销") + item.typeLabel() + QStringLiteral("：") + flow.resume,
                 .debit = {item.classId, item.className}, .credit = BankFlows::resolveBankSubject(db, item.taxId, flow),
                 .amount = double(paidCents) / 100});
        // Paying 100.01 on 100.00 leaves -1, stored as 0 with status 2; paying 40.00 leaves 60.00
        // with status 1.
        const qint64 left = owed - paidCents;
        db.execute("UPDATE local_open_items SET remaining = ?, status = ?, updated_at = ? WHERE id = ?",
                   {left <= 0 ? 0.0 : double(left) / 100, left <= 0 ? 2 : 1, voucher.createdAt, item.id});
        // With 60.00 unbooked, a payment of 60.00 uses up the flow and takes the first branch;
        // 59.99 takes the second.
        if (paidCents >= unbooked)
            BankFlows::recordBookingOfKnownLink(db, item.taxId, flowId, voucher.id, itemId, double(paidCents) / 100, true);
        else
            BankFlows::recordBooking(db, flowId, voucher.id, itemId, double(paidCents) / 100);
        return QStringLiteral("已核销并生成凭证 记-") + QString::number(voucher.number);
    });
}

QString bin(SqliteDatabase &db, qint64 voucherId)
{
    return refusalOf(db, [&]() -> QString {
        const QString now = localTimestampNow();
        db.execute("UPDATE local_vouchers SET voided = 1, deleted_at = ? WHERE id = ?", {now, voucherId});
        // The item is read afresh for each row, so two rows paying the same item add up. Rows with
        // no item, or whose item is gone, give nothing back.
        for (const EarlierBooking &row : bookingsOf(db, voucherId, 1)) {
            if (const std::optional<OpenItem> item = row.itemId ? BankFlows::getOpenItem(db, row.itemId) : std::nullopt)
                changeItemRemaining(db, *item, BankFlows::toCents(item->remaining) + row.cents, localTimestampNow());
        }
        // Cleared after the loop, which selects by this flag. Binning the voucher again then finds
        // no counted row and cannot raise the item twice.
        db.execute("UPDATE local_flow_bookings SET counted = 0 WHERE voucher_id = ? AND counted = 1", {voucherId});
        settleFlowsOfVoucher(db, voucherId);
        return QString();
    });
}

QString restore(SqliteDatabase &db, qint64 voucherId)
{
    return refusalOf(db, [&]() -> QString {
        refuseIfLineBookedBeyond(db, voucherId);
        db.execute("UPDATE local_vouchers SET voided = 0, deleted_at = '' WHERE id = ?", {voucherId});
        // Say A paid 100.00 in full, was binned, and B then paid the same item: restoring A finds
        // 0 owed against 10000 cents and is refused, naming B.
        for (const EarlierBooking &row : bookingsOf(db, voucherId, 0)) {
            const std::optional<OpenItem> item = row.itemId ? BankFlows::getOpenItem(db, row.itemId) : std::nullopt;
            if (!item)
                continue;
            const qint64 owed = BankFlows::toCents(item->remaining);
            // The voucher is already marked live here and earlier rows may have lowered their
            // items, so the refusal relies on the transaction to undo both.
            if (row.cents - owed > earlierItemSlackCents)
                throw UserError(QStringLiteral("开放项「") + item->typeLabel() + QLatin1Char(' ') + item->period + QStringLiteral("」已由 ")
                                + payersOf(db, row.itemId, voucherId) + QStringLiteral(" 核销，恢复将重复核销"));
            changeItemRemaining(db, *item, owed - row.cents, localTimestampNow());
        }
        // Rows skipped for want of an item are counted again too, since they still book their
        // flow.
        db.execute("UPDATE local_flow_bookings SET counted = 1 WHERE voucher_id = ?", {voucherId});
        settleFlowsOfVoucher(db, voucherId);
        return QString();
    });
}

} // namespace EarlierBuild
