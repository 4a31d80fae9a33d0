/*
 * Lists and deletes bank flows, lists open items, and writes flows off one at a time or for a
 * whole period. Work on stored data goes through withDb with copied arguments, while ranking
 * matches and stepping a period are plain synchronous calls.
 */
#include "local/local_ledger.h"

#include "local/bank_flows/auto_write_off.h"
#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/bank_flow_write_off.h"
#include "local/bank_flows/open_item_matching.h"
#include "local/bank_flows/payment_kinds.h"

QCoro::Task<std::vector<BankFlowItem>> LocalLedger::listBankFlows(QString taxId, QString period)
{
    return withDb([=](SqliteDatabase &db) { return BankFlows::listBankFlows(db, taxId, period); });
}

QCoro::Task<void> LocalLedger::deleteBankFlow(qint64 flowId)
{
    return withDb([flowId](SqliteDatabase &db) { BankFlows::deleteBankFlow(db, flowId); });
}

QCoro::Task<std::vector<OpenItem>> LocalLedger::listOpenItems(QString taxId, bool activeOnly,
                                                              std::optional<QString> itemType,
                                                              std::optional<QString> period)
{
    return withDb([=](SqliteDatabase &db) { return BankFlows::listOpenItems(db, taxId, activeOnly, itemType, period); });
}

// Needs no co_await, since it works only on the flow and items the caller already holds, such as
// those from listOpenItems.
std::vector<OpenItemMatchCandidate> LocalLedger::rankOpenItemMatches(const BankFlowItem &flow,
                                                                     const std::vector<OpenItem> &items)
{
    return BankFlows::rankOpenItemMatches(flow, items);
}

QString LocalLedger::nextPeriod(const QString &period)
{
    return PaymentKinds::nextPeriod(period);
}

// An amount that was not given travels on as nullopt, so it stays distinct from an explicit 0.
QCoro::Task<WriteOffResult> LocalLedger::writeOffBankFlow(BankFlowItem flow, OpenItem item, std::optional<double> amount,
                                                          bool linkFlow)
{
    return withDb([=](SqliteDatabase &db) { return BankFlows::writeOffBankFlow(db, flow, item, amount, linkFlow); });
}

// Period comes before taxId here, the reverse of listBankFlows; both are QString, so the compiler
// will not catch a swap.
QCoro::Task<AutoWriteOffResult> LocalLedger::autoWriteOffBankFlows(QString period, QString taxId)
{
    return withDb([=](SqliteDatabase &db) { return AutoWriteOff::run(db, period, taxId); });
}
