/*
 * Pays an open item, wholly or in part, out of an outgoing bank flow. writeOffBankFlow() first
 * checks the caller's copies and fixes the amount in cents, then repeats the checks on the stored
 * item inside a transaction, where the voucher, the item's payment, the flow's booking and the
 * audit entry are written as one. The order in there matters: the unbooked amount is read before
 * the new booking changes it, and the voucher comes before the records that refer to it.
 */
#include "local/bank_flows/bank_flow_write_off.h"

#include "local/audit/audit_log.h"
#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/bank_subject.h"
#include "local/bank_flows/cents.h"
#include "local/bank_flows/flow_booking.h"
#include "local/bank_flows/flow_bookings.h"
#include "local/bank_flows/payment_kinds.h"
#include "local/db/open_item_payments.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "util/user_error.h"

namespace BankFlows {

namespace {

QString writeOffSummary(const BankFlowItem &flow, const OpenItem &item)
{
    // Without a text on the flow, the item's period tells which item the voucher paid.
    if (flow.resume.isEmpty())
        return QStringLiteral("核销") + item.typeLabel() + QLatin1Char(' ') + item.period;
    return QStringLiteral("核销") + item.typeLabel() + QStringLiteral("：") + flow.resume;
}

// The flow as stored now: the caller's copy may predate another write-off of it.
void refuseIfLinkedMeanwhile(SqliteDatabase &db, qint64 flowId)
{
    const std::optional<BankFlowItem> stored = getBankFlow(db, flowId);
    if (stored && stored->isLinked())
        throw UserError(QStringLiteral("该流水已关联凭证 #") + QString::number(*stored->voucherId));
}

// "流水#<flow> 核销 <item label> <amount> → 凭证#<voucher>": the write-off in the audit log (an
// older build's only record of it, filled into the flow bookings when such a file opens).
QString writeOffAuditSummary(qint64 flowId, const OpenItem &item, double paid, qint64 voucherId)
{
    return QStringLiteral("流水#") + QString::number(flowId) + QStringLiteral(" 核销 ") + item.typeLabel() + QLatin1Char(' ')
           + QString::number(paid, 'f', 2) + QStringLiteral(" → 凭证#") + QString::number(voucherId);
}

} // namespace

WriteOffResult writeOffBankFlow(SqliteDatabase &db, const BankFlowItem &flow, const OpenItem &item,
                                std::optional<double> amount, bool linkFlow)
{
    if (!flow.isOutgoing())
        throw UserError(QStringLiteral("仅支出流水可核销"));
    // linkFlow only decides whether a linked flow is refused. Whether this write-off links the
    // flow depends on the amount, further down.
    if (linkFlow && flow.isLinked())
        throw UserError(QStringLiteral("该流水已关联凭证 #") + QString::number(*flow.voucherId));
    if (!PaymentKinds::isActive(item))
        throw UserError(QStringLiteral("开放项已核销完毕"));
    const std::optional<double> unbookedBefore = unbookedAmount(db, flow.id);
    if (!unbookedBefore)
        throw UserError(QStringLiteral("流水不存在"));
    // Without an amount, all that is still unbooked is paid. paid is rebuilt from the cents so
    // that voucher, item and booking carry one figure: 33.333 becomes 3333 cents and then 33.33.
    const qint64 paidCents = toCents(amount.value_or(*unbookedBefore));
    const double paid = double(paidCents) / 100;
    if (paidCents <= 0)
        throw UserError(QStringLiteral("核销金额无效"));
    // What the item owes as passed, exactly: 1000.00 goes beyond 999.985 by more than a cent.
    if (OpenItemPayments::paysBeyond(paidCents, OpenItemPayments::toMicros(item.remaining)))
        throw UserError(QStringLiteral("核销金额 ") + QString::number(paid, 'f', 2) + QStringLiteral(" 超过待核销余额 ")
                        + QString::number(item.remaining, 'f', 2));

    const BankSubject bank = resolveBankSubject(db, item.taxId, flow);
    const FlowBooking booking = flowBooking(flow.tradeDate, item.expectPayPeriod, item.period);
    const QString summary = writeOffSummary(flow, item);

    return inTransaction(db, [&] {
        // Two write-offs started from the same copy of an item would both pass the checks above.
        // The second one stops here, because what is owed is now taken from the stored payments.
        const std::optional<OpenItemPayments::Payments> payments = OpenItemPayments::read(db, item.id);
        const std::optional<OpenItem> current = getOpenItem(db, item.id);
        if (!payments || !current)
            throw UserError(QStringLiteral("开放项不存在"));
        if (!PaymentKinds::isActive(*current))
            throw UserError(QStringLiteral("开放项已核销"));
        if (OpenItemPayments::paysBeyond(paidCents, payments->owedMicros()))
            throw UserError(QStringLiteral("待核销余额不足"));
        if (linkFlow)
            refuseIfLinkedMeanwhile(db, flow.id);
        // A flow of 1000.00 with 400.00 booked has 60000 cents unbooked: paying 600.00 links it to
        // the new voucher, paying 250.00 leaves it open for another part.
        const qint64 unbooked = unbookedForBooking(db, flow.id, paid);

        const WrittenVoucher voucher = writeTwoLineVoucher(
            db, {.taxId = item.taxId, .booking = booking, .summary = summary,
                 .debit = {current->classId, current->className}, .credit = bank, .amount = paid});

        OpenItemPayments::addPaid(db, item.id, paidCents, voucher.createdAt);
        // Booking the rest of the line links the flow to this voucher; a part leaves it waiting.
        if (paidCents >= unbooked)
            recordBookingOfKnownLink(db, item.taxId, flow.id, voucher.id, item.id, paid, true);
        else
            recordBooking(db, flow.id, voucher.id, item.id, paid);

        // Written inside the transaction, so a write-off that is rolled back leaves no entry in
        // the log.
        addAuditLog(db, {AuditAction::bankFlowWriteoff, QString(), writeOffAuditSummary(flow.id, item, paid, voucher.id),
                         QString::number(item.id), AuditTarget::openItem, item.taxId, QString()});
        return WriteOffResult{voucher.id, QStringLiteral("已核销并生成凭证 记-") + QString::number(voucher.number)};
    });
}

} // namespace BankFlows
