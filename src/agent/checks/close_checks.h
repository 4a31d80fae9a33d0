#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Whether a month is ready for its close or was closed properly. The close blockers read
// plZero's non_zero_count; that key stays as it is.
namespace CloseChecks {

// "pl_zero": profit-and-loss leaves that still carry a closing balance.
AgentStepLocalResult plZero(const LedgerCheckContext &context);
// "pl_carry": whether the carry of profit and loss into current-year profit is complete.
AgentStepLocalResult plCarry(const LedgerCheckContext &context);
// "empty_period": a month without live vouchers, with the invoices and bank flows waiting for them.
AgentStepLocalResult emptyPeriod(const LedgerCheckContext &context);

} // namespace CloseChecks
