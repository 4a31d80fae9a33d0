#include "local/bank_flows/flow_bookings.h"

#include "local/bank_flows/auto_write_off.h"
#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/cents.h"
#include "local/bank_flows/deleted_flows.h"
#include "local/db/open_item_payments.h"
#include "local/db/sqlite_database.h"
#include "util/local_timestamp.h"
#include "util/user_error.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace BankFlows {

namespace {

// What the flow's live vouchers (but the one left out) book, and the latest of them: one read on the
// index by flow.
struct LiveBookings {
    qint64 bookedCents = 0;
    QVariant latest;
};

LiveBookings liveBookingsOf(SqliteDatabase &db, qint64 flowId, qint64 leftOutVoucher = 0)
{
    LiveBookings live;
    for (const SqlRow &row : db.query(QStringLiteral("SELECT b.voucher_id, b.amount FROM local_flow_bookings b"
                                                     " JOIN local_vouchers v ON v.id = b.voucher_id"
                                                     " WHERE b.flow_id = ? AND v.voided = 0 AND v.id != ? ORDER BY b.id"),
                                      {flowId, leftOutVoucher})) {
        live.bookedCents += toCents(row.real(QStringLiteral("amount")));
        live.latest = row.integer(QStringLiteral("voucher_id"));
    }
    return live;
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

QString moneyText(qint64 cents)
{
    return QString::number(double(cents) / 100, 'f', 2);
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

// What the voucher books of each flow, in cents, flows in the order of its rows.
std::vector<std::pair<qint64, qint64>> bookedByVoucherPerFlow(const std::vector<BookingRow> &rows)
{
    std::vector<std::pair<qint64, qint64>> perFlow;
    for (const BookingRow &row : rows) {
        auto found = std::find_if(perFlow.begin(), perFlow.end(), [&](const auto &flow) { return flow.first == row.flowId; });
        if (found == perFlow.end())
            found = perFlow.insert(perFlow.end(), {row.flowId, 0});
        found->second += toCents(row.amount);
    }
    return perFlow;
}

// The voucher, live again, books the cents of the flow: refused, naming the live vouchers in the way,
// when that goes beyond what they leave of its line. A deleted flow whose line was never recorded
// (an older build deleted it) may be booked by one voucher only: what others book may be all of it.
void refuseIfLineBookedBeyond(SqliteDatabase &db, qint64 voucherId, qint64 flowId, qint64 cents)
{
    const std::optional<LineRoom> room = roomOnLine(db, flowId, voucherId);
    const bool beyond = room ? goesBeyond(cents, room->leftCents, Slack::line) : liveBookingsOf(db, flowId, voucherId).bookedCents > 0;
    if (!beyond)
        return;
    const QString line = room ? QString(QStringLiteral("银行流水「") + room->text + QStringLiteral("」"))
                              : QString(QStringLiteral("银行流水#") + QString::number(flowId) + QLatin1Char(' '));
    throw UserError(line + QStringLiteral("已由 ") + liveBookersOf(db, flowId, voucherId) + QStringLiteral(" 入账，恢复将重复记账"));
}

// The voucher, live again, pays the item what its row says: refused, naming the live payers, when
// that goes beyond what the item owes (unclamped: it may be paid a cent beyond already) by more
// than a write-off may. What an older build recorded as paid without a row has no voucher to name:
// the refusal then says how much is paid.
void repayItem(SqliteDatabase &db, qint64 voucherId, qint64 itemId, qint64 cents)
{
    const std::optional<OpenItemPayments::Payments> payments = OpenItemPayments::read(db, itemId);
    if (!payments)
        return;
    if (OpenItemPayments::paysBeyond(cents, payments->owedMicros())) {
        const OpenItem item = *getOpenItem(db, itemId);
        const QString payers = payersOfItem(db, itemId, voucherId);
        const QString paid = payers.isEmpty() ? QStringLiteral("已核销 ") + moneyText(payments->paidCents) + QStringLiteral("（无对应凭证）")
                                              : QStringLiteral("已由 ") + payers + QStringLiteral(" 核销");
        throw UserError(QStringLiteral("开放项「") + item.typeLabel() + QLatin1Char(' ') + item.period + QStringLiteral("」") + paid
                        + QStringLiteral("，恢复将重复核销"));
    }
    OpenItemPayments::addPaid(db, *payments, cents, localTimestampNow());
}

} // namespace

qint64 bookedByLiveVouchers(SqliteDatabase &db, qint64 flowId)
{
    return liveBookingsOf(db, flowId).bookedCents;
}

std::optional<LineRoom> roomOnLine(SqliteDatabase &db, qint64 flowId, qint64 leftOutVoucher)
{
    std::optional<BankFlowItem> line = getBankFlow(db, flowId);
    const bool deleted = !line;
    if (deleted)
        line = recordedLineOfDeletedFlow(db, flowId);
    if (!line)
        return std::nullopt;
    const qint64 amount = toCents(line->amount);
    return LineRoom{line->resume + QLatin1Char(' ') + moneyText(amount), deleted,
                    amount - liveBookingsOf(db, flowId, leftOutVoucher).bookedCents};
}

void settleFlowLink(SqliteDatabase &db, qint64 flowId)
{
    const std::optional<BankFlowItem> flow = getBankFlow(db, flowId);
    if (!flow)
        return;
    const LiveBookings live = liveBookingsOf(db, flowId);
    const QVariant link = live.bookedCents < toCents(flow->amount) ? QVariant() : live.latest;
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
    const std::optional<LineRoom> room = roomOnLine(db, flowId);
    if (!room || room->deleted)
        return std::nullopt;
    return double(std::max(room->leftCents, qint64(0))) / 100;
}

qint64 unbookedForBooking(SqliteDatabase &db, qint64 flowId, double amount)
{
    const std::optional<LineRoom> room = roomOnLine(db, flowId);
    if (!room || room->deleted)
        throw UserError(QStringLiteral("流水不存在"));
    const qint64 unbooked = std::max(room->leftCents, qint64(0));
    const qint64 cents = toCents(amount);
    if (goesBeyond(cents, unbooked, Slack::line))
        throw UserError(QStringLiteral("核销金额 ") + moneyText(cents) + QStringLiteral(" 超过流水未入账金额 ") + moneyText(unbooked));
    return unbooked;
}

QString liveBookersOf(SqliteDatabase &db, qint64 flowId, qint64 exceptVoucher)
{
    return voucherNames(db, QStringLiteral("b.flow_id = ?"), {flowId}, exceptVoucher);
}

void withdrawVoucher(SqliteDatabase &db, qint64 voucherId)
{
    const std::vector<BookingRow> rows = rowsOfVoucher(db, voucherId);
    const QString now = localTimestampNow();
    for (const BookingRow &row : rows) {
        if (!row.counted || !row.itemId)
            continue;
        if (const std::optional<OpenItemPayments::Payments> payments = OpenItemPayments::read(db, *row.itemId))
            OpenItemPayments::addPaid(db, *payments, -toCents(row.amount), now);
    }
    db.execute(QStringLiteral("UPDATE local_flow_bookings SET counted = 0 WHERE voucher_id = ? AND counted = 1"), {voucherId});
    settleFlowsOf(db, rows);
}

void reinstateVoucher(SqliteDatabase &db, qint64 voucherId)
{
    const std::vector<BookingRow> rows = rowsOfVoucher(db, voucherId);
    for (const auto &[flowId, cents] : bookedByVoucherPerFlow(rows))
        refuseIfLineBookedBeyond(db, voucherId, flowId, cents);
    for (const BookingRow &row : rows) {
        if (!row.counted && row.itemId)
            repayItem(db, voucherId, *row.itemId, toCents(row.amount));
    }
    db.execute(QStringLiteral("UPDATE local_flow_bookings SET counted = 1 WHERE voucher_id = ?"), {voucherId});
    settleFlowsOf(db, rows);
}

void forgetVoucher(SqliteDatabase &db, const QString &taxId, qint64 voucherId)
{
    withdrawVoucher(db, voucherId);
    db.execute(QStringLiteral("DELETE FROM local_flow_bookings WHERE voucher_id = ?"), {voucherId});
    const QVariantList accrual = {taxId, AutoWriteOff::accrualSourceOf(voucherId)};
    for (const SqlRow &item : db.query(QStringLiteral("SELECT id FROM local_open_items WHERE tax_id = ? AND source_posting_id = ?"), accrual))
        OpenItemPayments::forget(db, item.integer(QStringLiteral("id")));
    db.execute(QStringLiteral("DELETE FROM local_open_items WHERE tax_id = ? AND source_posting_id = ?"), accrual);
}

} // namespace BankFlows
