#include "local/bank_flows/flow_bookings.h"

#include "local/bank_flows/auto_write_off.h"
#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/flow_booking.h"
#include "local/db/sqlite_database.h"
#include "util/local_timestamp.h"
#include "util/user_error.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace BankFlows {

namespace {

// What the flow's live vouchers book, and the latest of them: one read on the index by flow.
struct LiveBookings {
    double booked = 0;
    QVariant latest;
};

LiveBookings liveBookingsOf(SqliteDatabase &db, qint64 flowId)
{
    LiveBookings live;
    for (const SqlRow &row : db.query(QStringLiteral("SELECT b.voucher_id, b.amount FROM local_flow_bookings b"
                                                     " JOIN local_vouchers v ON v.id = b.voucher_id"
                                                     " WHERE b.flow_id = ? AND v.voided = 0 ORDER BY b.id"),
                                      {flowId})) {
        live.booked += row.real(QStringLiteral("amount"));
        live.latest = row.integer(QStringLiteral("voucher_id"));
    }
    live.booked = roundToCents(live.booked);
    return live;
}

void changeItemRemaining(SqliteDatabase &db, const OpenItem &item, double remaining)
{
    const double left = std::clamp(roundToCents(remaining), 0.0, item.amount);
    const bool settled = !(left > 0.009);
    const bool untouched = !(item.amount - left > 0.009);
    db.execute(QStringLiteral("UPDATE local_open_items SET remaining = ?, status = ?, updated_at = ? WHERE id = ?"),
               {settled ? 0.0 : left, settled ? 2 : untouched ? 0 : 1, localTimestampNow(), item.id});
}

// How many vouchers a refusal names at most; more end the list in "等".
constexpr int namedBookersAtMost = 5;

// The live vouchers of the bookings that meet the condition (on "b"), but the one given, in the
// books' order. The first few distinct vouchers are taken in the index's order and only those are
// sorted, so the cost stays that of a few rows however many bookings meet it.
QString voucherNames(SqliteDatabase &db, const QString &bookingsCondition, const QVariantList &params, qint64 exceptVoucher)
{
    const QString sql = QStringLiteral("SELECT voucher_word, voucher_no FROM (SELECT DISTINCT v.id, v.voucher_word, v.voucher_no,"
                                       " v.period FROM local_flow_bookings b JOIN local_vouchers v ON v.id = b.voucher_id WHERE ")
                        + bookingsCondition
                        + QStringLiteral(" AND v.voided = 0 AND v.id != ? LIMIT ?) ORDER BY period, voucher_no");
    QStringList names;
    const SqlRows rows = db.query(sql, params + QVariantList{exceptVoucher, namedBookersAtMost + 1});
    for (const SqlRow &row : rows) {
        const QString name = (row.isNull(QStringLiteral("voucher_word")) ? QStringLiteral("记") : row.text(QStringLiteral("voucher_word")))
                             + QLatin1Char('-') + row.text(QStringLiteral("voucher_no"));
        if (names.size() < namedBookersAtMost && !names.contains(name))
            names << name;
    }
    QString text = names.join(QStringLiteral("、"));
    if (rows.size() > namedBookersAtMost)
        text += QStringLiteral("等");
    return text;
}

QString payersOfItem(SqliteDatabase &db, qint64 itemId, qint64 exceptVoucher)
{
    return voucherNames(db, QStringLiteral("b.item_id = ? AND b.counted = 1"), {itemId}, exceptVoucher);
}

struct BookingRow {
    qint64 flowId = 0;
    std::optional<qint64> itemId;
    double amount = 0;
    bool counted = false;
};

std::vector<BookingRow> rowsOfVoucher(SqliteDatabase &db, qint64 voucherId)
{
    std::vector<BookingRow> rows;
    for (const SqlRow &row : db.query(QStringLiteral("SELECT flow_id, item_id, amount, counted FROM local_flow_bookings"
                                                     " WHERE voucher_id = ? ORDER BY id"),
                                      {voucherId}))
        rows.push_back({row.integer(QStringLiteral("flow_id")),
                        row.isNull(QStringLiteral("item_id")) ? std::nullopt : std::optional(row.integer(QStringLiteral("item_id"))),
                        row.real(QStringLiteral("amount")), row.integer(QStringLiteral("counted")) == 1});
    return rows;
}

void settleFlowsOf(SqliteDatabase &db, const std::vector<BookingRow> &rows)
{
    QSet<qint64> settled;
    for (const BookingRow &row : rows) {
        if (!settled.contains(row.flowId))
            settleFlowLink(db, row.flowId);
        settled.insert(row.flowId);
    }
}

} // namespace

double bookedByLiveVouchers(SqliteDatabase &db, qint64 flowId)
{
    return liveBookingsOf(db, flowId).booked;
}

void settleFlowLink(SqliteDatabase &db, qint64 flowId)
{
    const std::optional<BankFlowItem> flow = getBankFlow(db, flowId);
    if (!flow)
        return;
    const LiveBookings live = liveBookingsOf(db, flowId);
    const QVariant link = flow->amount - live.booked > 0.009 ? QVariant() : live.latest;
    const QVariant stored = flow->isLinked() ? QVariant(*flow->voucherId) : QVariant();
    if (link != stored)
        db.execute(QStringLiteral("UPDATE local_bank_flows SET voucher_id = ? WHERE id = ?"), {link, flowId});
}

void recordBookingOfKnownLink(SqliteDatabase &db, const QString &taxId, qint64 flowId, qint64 voucherId,
                              std::optional<qint64> itemId, double amount, bool linkToIt)
{
    db.execute(QStringLiteral("INSERT INTO local_flow_bookings (tax_id, flow_id, voucher_id, item_id, amount, counted)"
                              " VALUES (?, ?, ?, ?, ?, 1)"),
               {taxId, flowId, voucherId, itemId ? QVariant(*itemId) : QVariant(), roundToCents(amount)});
    if (linkToIt)
        db.execute(QStringLiteral("UPDATE local_bank_flows SET voucher_id = ? WHERE id = ?"), {voucherId, flowId});
}

void recordBooking(SqliteDatabase &db, qint64 flowId, qint64 voucherId, std::optional<qint64> itemId, double amount)
{
    // The voucher's company, so that the company's rows go with its other rows.
    db.execute(QStringLiteral("INSERT INTO local_flow_bookings (tax_id, flow_id, voucher_id, item_id, amount, counted)"
                              " SELECT tax_id, ?, id, ?, ?, 1 FROM local_vouchers WHERE id = ?"),
               {flowId, itemId ? QVariant(*itemId) : QVariant(), roundToCents(amount), voucherId});
    settleFlowLink(db, flowId);
}

std::optional<double> unbookedAmount(SqliteDatabase &db, qint64 flowId)
{
    const QVariant amount = db.scalar(QStringLiteral("SELECT amount FROM local_bank_flows WHERE id = ?"), {flowId});
    if (amount.isNull())
        return std::nullopt;
    return std::max(0.0, roundToCents(amount.toDouble() - bookedByLiveVouchers(db, flowId)));
}

double unbookedForBooking(SqliteDatabase &db, qint64 flowId, double amount)
{
    const std::optional<double> unbooked = unbookedAmount(db, flowId);
    if (!unbooked)
        throw UserError(QStringLiteral("流水不存在"));
    if (amount - *unbooked > 0.009)
        throw UserError(QStringLiteral("核销金额 ") + QString::number(amount, 'f', 2) + QStringLiteral(" 超过流水未入账金额 ")
                        + QString::number(*unbooked, 'f', 2));
    return *unbooked;
}

QString liveBookersOf(SqliteDatabase &db, qint64 flowId, qint64 exceptVoucher)
{
    return voucherNames(db, QStringLiteral("b.flow_id = ?"), {flowId}, exceptVoucher);
}

void withdrawVoucher(SqliteDatabase &db, qint64 voucherId)
{
    const std::vector<BookingRow> rows = rowsOfVoucher(db, voucherId);
    for (const BookingRow &row : rows) {
        if (!row.counted || !row.itemId)
            continue;
        if (const std::optional<OpenItem> item = getOpenItem(db, *row.itemId))
            changeItemRemaining(db, *item, item->remaining + row.amount);
    }
    db.execute(QStringLiteral("UPDATE local_flow_bookings SET counted = 0 WHERE voucher_id = ? AND counted = 1"), {voucherId});
    settleFlowsOf(db, rows);
}

void reinstateVoucher(SqliteDatabase &db, qint64 voucherId)
{
    const std::vector<BookingRow> rows = rowsOfVoucher(db, voucherId);
    for (const BookingRow &row : rows) {
        const std::optional<BankFlowItem> flow = getBankFlow(db, row.flowId);
        if (flow && bookedByLiveVouchers(db, row.flowId) - flow->amount > 0.009)
            throw UserError(QStringLiteral("银行流水「") + flow->resume + QLatin1Char(' ') + QString::number(flow->amount, 'f', 2)
                            + QStringLiteral("」已由 ") + liveBookersOf(db, row.flowId, voucherId)
                            + QStringLiteral(" 入账，恢复将重复记账"));
        if (row.counted || !row.itemId)
            continue;
        const std::optional<OpenItem> item = getOpenItem(db, *row.itemId);
        if (!item)
            continue;
        if (row.amount - item->remaining > 0.009)
            throw UserError(QStringLiteral("开放项「") + item->typeLabel() + QLatin1Char(' ') + item->period
                            + QStringLiteral("」已由 ") + payersOfItem(db, item->id, voucherId)
                            + QStringLiteral(" 核销，恢复将重复核销"));
        changeItemRemaining(db, *item, item->remaining - row.amount);
    }
    db.execute(QStringLiteral("UPDATE local_flow_bookings SET counted = 1 WHERE voucher_id = ?"), {voucherId});
    settleFlowsOf(db, rows);
}

void forgetVoucher(SqliteDatabase &db, const QString &taxId, qint64 voucherId)
{
    withdrawVoucher(db, voucherId);
    db.execute(QStringLiteral("DELETE FROM local_flow_bookings WHERE voucher_id = ?"), {voucherId});
    db.execute(QStringLiteral("DELETE FROM local_open_items WHERE tax_id = ? AND source_posting_id = ?"),
               {taxId, AutoWriteOff::accrualSourceOf(voucherId)});
}

} // namespace BankFlows
