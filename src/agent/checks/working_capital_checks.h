#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// How long money stays tied up in receivables, payables and inventory, from the month's revenue or
// cost spread over 30 days and the month's closing balances. Rough figures; each says in one
// sentence whether that looks fast or slow.
namespace WorkingCapitalChecks {

// "collection_days": days sales outstanding.
AgentStepLocalResult collectionDays(const LedgerCheckContext &context);
// "payment_days": days payables outstanding.
AgentStepLocalResult paymentDays(const LedgerCheckContext &context);
// "cash_cycle": collection plus inventory days less payment days.
AgentStepLocalResult cashCycle(const LedgerCheckContext &context);
// "inventory_turnover": monthly turns of the average inventory and their days.
AgentStepLocalResult inventoryTurnover(const LedgerCheckContext &context);

} // namespace WorkingCapitalChecks
