#pragma once

#include "local/bank_flows/bank_subject.h"
#include "models/auto_write_off_result.h"
#include "models/bank_flow_item.h"
#include "models/open_item.h"

#include <QString>

#include <vector>

class SqliteDatabase;

// Settles a month's unlinked outgoing flows against the company's open items, each by its kind:
// a combined tax payment split over the open taxes, wages over the open salaries (an overpayment
// booked to salaries payable), a stamp, urban or surcharge payment accrued first when nothing of its
// kind is open, any other flow against one item; what no item covers goes to tax or non-operating
// expense. A flow some of whose vouchers went is settled for what the others leave of it. Everything
// one flow writes commits together, or nothing of it does: a failed flow stays unlinked and a later
// run settles it whole.
class AutoWriteOff {
public:
    // Fails only when the flows or the items cannot be listed; a failing flow becomes an entry of
    // the result's errors.
    static AutoWriteOffResult run(SqliteDatabase &db, const QString &period, const QString &taxId);

    // The items of the kind due in the flow's month (else all active ones of the kind), those the
    // flow can pay in full first, then by id.
    static std::vector<OpenItem> openItemsDueInFlowPeriod(const std::vector<OpenItem> &items, const BankFlowItem &flow,
                                                          const QString &kind);
    static BankSubject taxExpenseSubject(const QString &kind);
    // The source posting id of the item accrued together with the voucher.
    static QString accrualSourceOf(qint64 accrualVoucherId);
    static BankSubject taxPayableSubject(const QString &kind);

private:
    AutoWriteOff(SqliteDatabase &db, QString taxId) : _db(db), _taxId(std::move(taxId)) {}

    // True when the flow was settled.
    bool settle(const BankFlowItem &flow, const QString &kind);
    bool writeOffTaxFeeFlow(const BankFlowItem &flow);
    bool writeOffPayrollFlow(const BankFlowItem &flow);
    OpenItem accrueTaxOpenItem(const QString &kind, const BankFlowItem &flow);
    // Books the amount from the debit subject to the bank and links the flow to that voucher.
    void postBankFlowCustom(const BankFlowItem &flow, const BankSubject &debit, const QString &summary, double amount);
    void postBankFlowRemainderToNonOp(const BankFlowItem &flow, const QString &kind, double amount);
    void reloadItems();

    SqliteDatabase &_db;
    QString _taxId;
    std::vector<OpenItem> _items; // the company's active items as they stand now
};
