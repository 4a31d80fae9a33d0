/*
 * Pays a month's waiting outgoing flows from the bank against open items, flow by flow. run() cuts
 * each flow to what is still unbooked and hands it to settle() inside a transaction; settle()
 * sends combined tax payments and wages to their own splitters and looks for a single item for the
 * rest. The paths meet in BankFlows::writeOffBankFlow() for what an item covers and in
 * postBankFlowCustom() for what none does. The choices rest on _items, a copy in memory that goes
 * stale with each write-off, so it is reloaded between flows. Amounts are split in whole cents, so
 * the parts add up to the flow.
 */
#include "local/bank_flows/auto_write_off.h"

#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/bank_flow_write_off.h"
#include "local/bank_flows/cents.h"
#include "local/bank_flows/flow_booking.h"
#include "local/bank_flows/flow_bookings.h"
#include "local/bank_flows/open_item_matching.h"
#include "local/bank_flows/payment_kinds.h"
#include "local/db/open_item_amount_limit.h"
#include "local/db/open_item_payments.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_dates.h"
#include "util/user_error.h"

#include <algorithm>

AutoWriteOffResult AutoWriteOff::run(SqliteDatabase &db, const QString &period, const QString &taxId)
{
    const QString month = VoucherDates::periodOrCurrentMonth(period);
    const std::vector<BankFlowItem> flows = BankFlows::listWaitingOutflows(db, taxId, month);
    AutoWriteOff writeOff(db, taxId);
    writeOff.reloadItems();

    AutoWriteOffResult result;
    for (const BankFlowItem &flow : flows) {
        if (!flow.isOutgoing() || flow.isLinked())
            continue;
        const QString kind = PaymentKinds::flowKind(flow);
        // A flow some of whose bookings went is settled for what they left of it: the copy's amount
        // is what to pay; each write-off judges what is left from the flow as stored.
        BankFlowItem left = flow;
        // A flow that no longer exists yields no value, counts as zero and is skipped like one
        // booked in full. With 1000.00 stored and 400.00 booked, unbooked is 60000 cents and the
        // copy goes on with 600.00.
        const qint64 unbooked = BankFlows::toCents(BankFlows::unbookedAmount(db, flow.id).value_or(0));
        if (unbooked <= 0)
            continue;
        if (unbooked < BankFlows::toCents(flow.amount))
            left.amount = double(unbooked) / 100;
        try {
            // The catch blocks sit outside the transaction, so a failed flow has been rolled back
            // before its error is noted, and the loop goes on with the next flow.
            if (!inTransaction(db, [&] { return writeOff.settle(left, kind); }))
                continue; // left for a write-off by hand: nothing written, the items stand
            ++result.count;
        } catch (const UserError &error) {
            result.errors << QStringLiteral("流水#") + QString::number(flow.id) + QStringLiteral(": ") + error.message();
        } catch (const std::exception &error) {
            result.errors << QStringLiteral("流水#") + QString::number(flow.id) + QStringLiteral(": ")
                                 + QString::fromUtf8(error.what());
        }
        // A settled flow changed the items; a failed one rolled back what the list in memory saw.
        writeOff.reloadItems();
    }
    return result;
}

void AutoWriteOff::reloadItems()
{
    // Only active items are listed, so an item that the previous flow paid off cannot be chosen
    // again.
    _items = BankFlows::listOpenItems(_db, _taxId, true);
}

bool AutoWriteOff::settle(const BankFlowItem &flow, const QString &kind)
{
    if (kind == PaymentKinds::taxFee)
        return writeOffTaxFeeFlow(flow);
    if (kind == PaymentKinds::payrollNet)
        return writeOffPayrollFlow(flow);

    const bool accruedKind = kind == PaymentKinds::stamp || kind == PaymentKinds::urban || kind == PaymentKinds::surcharge;
    // The search falls back to every active item of the kind, so it comes back empty only when
    // nothing of that kind is open in any month. Only then is the tax accrued; otherwise the open
    // item is paid and no second liability arises.
    if (accruedKind && openItemsDueInFlowPeriod(_items, flow, kind).empty()) {
        accrueTaxOpenItem(kind, flow);
        // Without this the search below would run on a list that lacks the item just accrued, and
        // the flow could end unsettled with the accrual already written.
        reloadItems();
    }

    std::optional<OpenItem> chosen;
    if (!kind.isEmpty()) {
        const std::vector<OpenItem> due = openItemsDueInFlowPeriod(_items, flow, kind);
        // An item that owes the flow's amount wins over the others. Failing that, the front of the
        // list is taken: the lowest id among those the flow can pay in full, or the lowest id of
        // all when it covers none. A flow of 500.00 facing item 3 with 800.00 open and item 7 with
        // 300.00 open takes item 7, and 200.00 is left over.
        const auto equal = std::find_if(due.begin(), due.end(), [&](const OpenItem &item) {
            return OpenItemPayments::equalWithinACent(OpenItemPayments::toMicros(item.remaining), BankFlows::toCents(flow.amount));
        });
        if (equal != due.end())
            chosen = *equal;
        else if (!due.empty())
            chosen = due.front();
    }
    if (!chosen) {
        // Reached by a flow without a kind, or by one whose kind has no active item. The leading
        // candidate is taken only with a score of at least 100; a weaker match does not settle the
        // flow.
        const std::vector<OpenItemMatchCandidate> ranked = BankFlows::rankOpenItemMatches(flow, _items);
        if (!ranked.empty() && ranked.front().score >= 100)
            chosen = ranked.front().item;
    }

    if (!chosen) {
        // Only these three kinds may be expensed with no item behind them. Returning false has to
        // mean that nothing was written, because run() then skips the reload.
        if (kind != PaymentKinds::taxFine && kind != PaymentKinds::lateFee && kind != PaymentKinds::otherTax)
            return false; // left for a write-off by hand
        postBankFlowRemainderToNonOp(flow, kind, flow.amount);
        return true;
    }

    // The whole flow unless it goes more than a cent beyond what the item owes (as stored, exactly);
    // then what the item owes, and the rest goes elsewhere.
    const qint64 flowCents = BankFlows::toCents(flow.amount);
    // An item with 999.99 open takes a flow of 1000.00 whole, so no voucher arises for the odd
    // cent. With 300.00 open and a flow of 500.00, paid is 30000 cents and rest is 20000.
    const bool beyond = OpenItemPayments::paysBeyond(flowCents, OpenItemPayments::toMicros(chosen->remaining));
    const qint64 paid = beyond ? BankFlows::toCents(chosen->remaining) : flowCents;
    // The false skips the checks for a linked flow, not the linking: writeOffBankFlow() links the
    // flow by itself once a part takes all that was unbooked.
    BankFlows::writeOffBankFlow(_db, flow, *chosen, double(paid) / 100, false);
    const qint64 rest = flowCents - paid;
    if (rest > 0)
        postBankFlowRemainderToNonOp(flow, kind.isEmpty() ? PaymentKinds::otherTax : kind, double(rest) / 100);
    return true;
}

std::vector<OpenItem> AutoWriteOff::openItemsDueInFlowPeriod(const std::vector<OpenItem> &items,
                                                             const BankFlowItem &flow, const QString &kind)
{
    // A trade date too short to hold a month leaves this empty, and then each active item of the
    // kind counts as due.
    const QString flowMonth = flow.tradeDate.size() >= 7 ? flow.tradeDate.left(7) : QString();
    const bool socialInsurance = kind == PaymentKinds::siCompany || kind == PaymentKinds::siPersonal;
    std::vector<OpenItem> ofKind;
    std::vector<OpenItem> due;
    for (const OpenItem &item : items) {
        if (!PaymentKinds::isActive(item) || item.itemType != kind)
            continue;
        ofKind.push_back(item);
        QString dueMonth = item.expectPayPeriod.trimmed();
        if (dueMonth.isEmpty()) {
            const QString accrued = VoucherDates::normalizePeriodYm(item.period).value_or(item.period.trimmed());
            // Wages and taxes are paid the month after they accrue; social insurance in the same month.
            dueMonth = socialInsurance ? accrued : PaymentKinds::nextPeriod(accrued);
        }
        // The expected month is not the only way in: an item accrued in the flow's month or the
        // month before counts as well. For a flow of 2024-06, a wage item of 2024-05 is due even
        // if it is expected in 2024-09, while one of 2024-03 without an expected period falls due
        // in 2024-04 and is not.
        if (flowMonth.isEmpty() || dueMonth == flowMonth || item.period == flowMonth
            || PaymentKinds::nextPeriod(item.period) == flowMonth)
            due.push_back(item);
    }
    std::vector<OpenItem> result = due.empty() ? ofKind : due;
    // An item the flow pays in full (within a write-off's cent) first.
    const qint64 payable = BankFlows::toCents(flow.amount);
    const auto fits = [payable](const OpenItem &item) {
        return !OpenItemPayments::owesBeyond(OpenItemPayments::toMicros(item.remaining), payable);
    };
    // Ids break the ties, so the result does not depend on the order in which the items came; the
    // query behind _items gives the newest period first.
    std::stable_sort(result.begin(), result.end(), [&fits](const OpenItem &a, const OpenItem &b) {
        const bool aFits = fits(a);
        const bool bFits = fits(b);
        if (aFits != bFits)
            return aFits;
        return a.id < b.id;
    });
    return result;
}

bool AutoWriteOff::writeOffTaxFeeFlow(const BankFlowItem &flow)
{
    // This order decides who is paid when the money runs short. With 1000.00 against company
    // social insurance of 600.00, VAT of 300.00 and stamp duty of 200.00, the first two are paid
    // in full and stamp duty gets the last 100.00.
    static const QStringList kindOrder = {PaymentKinds::siCompany, PaymentKinds::siPersonal, PaymentKinds::iit,
                                          PaymentKinds::vat,       PaymentKinds::stamp,      PaymentKinds::urban,
                                          PaymentKinds::surcharge, PaymentKinds::cit,        PaymentKinds::taxFine,
                                          PaymentKinds::lateFee};
    qint64 left = BankFlows::toCents(flow.amount);
    if (left <= 0)
        return false;
    std::vector<OpenItem> pending = _items; // items as this split leaves them
    bool paidSome = false;
    for (const QString &kind : kindOrder) {
        if (left <= 0)
            break;
        for (const OpenItem &dueItem : openItemsDueInFlowPeriod(pending, flow, kind)) {
            if (left <= 0)
                break;
            // The due list holds copies, so the item is looked up in pending: what it owes is
            // taken from there, and the row read back after the write-off is stored there for the
            // searches that follow.
            const auto current = std::find_if(pending.begin(), pending.end(),
                                              [&](const OpenItem &item) { return item.id == dueItem.id; });
            if (current == pending.end() || !PaymentKinds::isActive(*current))
                continue;
            const qint64 owed = BankFlows::toCents(current->remaining);
            const qint64 pay = std::min(left, owed);
            if (pay <= 0)
                continue;
            BankFlows::writeOffBankFlow(_db, flow, *current, double(pay) / 100, false);
            paidSome = true;
            left -= pay;
            *current = *BankFlows::getOpenItem(_db, current->id);
        }
    }
    if (left > 0) {
        // taxFee has no expense subject of its own, so the rest lands on the general 6711. With no
        // open tax at all the whole payment goes there and still counts as settled.
        postBankFlowRemainderToNonOp(flow, PaymentKinds::taxFee, double(left) / 100);
        return true;
    }
    return paidSome;
}

bool AutoWriteOff::writeOffPayrollFlow(const BankFlowItem &flow)
{
    qint64 left = BankFlows::toCents(flow.amount);
    if (left <= 0)
        return false;
    bool paidSome = false;
    // Each item comes up once, so the list needs no refresh between the parts; run() reloads it
    // after the flow. A flow of 1000.00 over salaries of 600.00 and 300.00 leaves 10000 cents for
    // the voucher below.
    for (const OpenItem &item : openItemsDueInFlowPeriod(_items, flow, PaymentKinds::payrollNet)) {
        if (left <= 0)
            break;
        const qint64 pay = std::min(left, BankFlows::toCents(item.remaining));
        if (pay <= 0)
            continue;
        BankFlows::writeOffBankFlow(_db, flow, item, double(pay) / 100, false);
        paidSome = true;
        left -= pay;
    }
    if (left > 0) {
        // With no open salary the whole flow takes this way. It is debited to salaries payable,
        // not to an expense.
        const QString summary = flow.resume.isEmpty() ? QStringLiteral("工资多付（未计提）")
                                                      : QStringLiteral("工资多付（未计提）：") + flow.resume;
        postBankFlowCustom(flow, {QStringLiteral("2211001"), QStringLiteral("应付职工薪酬-工资")}, summary, double(left) / 100);
        return true;
    }
    return paidSome;
}

OpenItem AutoWriteOff::accrueTaxOpenItem(const QString &kind, const BankFlowItem &flow)
{
    OpenItemPayments::refuseUncountableAmount(flow.amount);
    const BankFlows::FlowBooking booking = BankFlows::flowBooking(flow.tradeDate);
    const QString label = OpenItem{.itemType = kind}.typeLabel();
    const QString summary = QStringLiteral("计提") + label + QStringLiteral("：") + (flow.resume.isEmpty() ? label : flow.resume);
    const BankSubject payable = taxPayableSubject(kind);
    // The voucher and its item are written together, and a write-off that fails later in the same
    // settle() takes both back with it.
    return inTransaction(_db, [&] {
        const BankFlows::WrittenVoucher voucher = BankFlows::writeTwoLineVoucher(
            _db, {.taxId = _taxId, .booking = booking, .summary = summary, .debit = taxExpenseSubject(kind),
                  .credit = payable, .amount = BankFlows::roundToCents(flow.amount)});
        // The item carries the payable's code as its class, and writeOffBankFlow() debits that
        // class, so the payment clears what the accrual voucher credited. Both periods are the
        // booking's own, since the tax is accrued and paid by the same flow.
        const qint64 id = _db.insert(QStringLiteral("local_open_items"), {
            {QStringLiteral("tax_id"), _taxId},
            {QStringLiteral("item_type"), kind},
            {QStringLiteral("class_id"), payable.code},
            {QStringLiteral("class_name"), payable.name},
            {QStringLiteral("amount"), flow.amount},
            {QStringLiteral("remaining"), flow.amount},
            {QStringLiteral("period"), booking.period},
            {QStringLiteral("expect_pay_period"), booking.period},
            {QStringLiteral("source_posting_id"), accrualSourceOf(voucher.id)},
            {QStringLiteral("source_voucher_id"), voucher.id},
            {QStringLiteral("status"), 0},
            {QStringLiteral("counterpart"), QString()},
            {QStringLiteral("resume"), summary},
            {QStringLiteral("created_at"), voucher.createdAt},
            {QStringLiteral("updated_at"), voucher.createdAt},
        });
        return *BankFlows::getOpenItem(_db, id);
    });
}

void AutoWriteOff::postBankFlowCustom(const BankFlowItem &flow, const BankSubject &debit, const QString &summary,
                                      double amount)
{
    // Rounding comes before the test, so 0.004 writes nothing at all. The voucher and the booking
    // both use the rounded figure and therefore agree.
    const double cents = BankFlows::roundToCents(amount);
    if (BankFlows::toCents(cents) <= 0)
        return;
    const BankSubject bank = BankFlows::resolveBankSubject(_db, flow.taxId, flow);
    inTransaction(_db, [&] {
        BankFlows::unbookedForBooking(_db, flow.id, cents);
        const BankFlows::WrittenVoucher voucher = BankFlows::writeTwoLineVoucher(
            _db, {.taxId = flow.taxId, .booking = BankFlows::flowBooking(flow.tradeDate), .summary = summary,
                  .debit = debit, .credit = bank, .amount = cents});
        // No item is named: this voucher pays no open item and only uses up the flow's unbooked
        // amount.
        BankFlows::recordBooking(_db, flow.id, voucher.id, std::nullopt, cents);
    });
}

void AutoWriteOff::postBankFlowRemainderToNonOp(const BankFlowItem &flow, const QString &kind, double amount)
{
    const QString summary = flow.resume.isEmpty() ? QStringLiteral("税费未明归属营业外支出")
                                                  : QStringLiteral("税费未明归属：") + flow.resume;
    postBankFlowCustom(flow, taxExpenseSubject(kind.isEmpty() ? PaymentKinds::otherTax : kind), summary, amount);
}

QString AutoWriteOff::accrualSourceOf(qint64 accrualVoucherId)
{
    // Voucher 42 gives "accrue_42".
    return QStringLiteral("accrue_") + QString::number(accrualVoucherId);
}

BankSubject AutoWriteOff::taxExpenseSubject(const QString &kind)
{
    if (kind == PaymentKinds::stamp)
        return {QStringLiteral("6403"), QStringLiteral("税金及附加-印花税")};
    if (kind == PaymentKinds::urban)
        return {QStringLiteral("6403"), QStringLiteral("税金及附加-城建税")};
    if (kind == PaymentKinds::surcharge)
        return {QStringLiteral("6403"), QStringLiteral("税金及附加-教育费附加")};
    if (kind == PaymentKinds::lateFee)
        return {QStringLiteral("6711010"), QStringLiteral("营业外支出-税收滞纳金")};
    if (kind == PaymentKinds::taxFine)
        return {QStringLiteral("6711011"), QStringLiteral("营业外支出-罚款支出")};
    // Other taxes and the rest of a combined tax payment end here, as does any kind without a
    // branch above.
    return {QStringLiteral("6711"), QStringLiteral("营业外支出")};
}

BankSubject AutoWriteOff::taxPayableSubject(const QString &kind)
{
    if (kind == PaymentKinds::urban)
        return {QStringLiteral("2221007"), QStringLiteral("应交税费-应交城市维护建设税")};
    if (kind == PaymentKinds::surcharge)
        return {QStringLiteral("2221012"), QStringLiteral("应交税费-教育费附加")};
    // Of the kinds that settle() accrues, only stamp duty reaches this line. A further accrued
    // kind needs its own branch above, or it would be credited to stamp duty payable.
    return {QStringLiteral("2221016"), QStringLiteral("应交税费-印花税")};
}
