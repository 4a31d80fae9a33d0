#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Open items that stayed too long: advances received, other receivables and payables and assets
// awaiting disposal, and loans to employees or private persons. The risk overview runs advanceStuck
// with {"age_months_min": 6} and reads its long_count and hit_count; those stay as they are.
namespace StuckItemChecks {

// "advance_stuck": advances received aged "age_months_min" (6, 3 to 24) months or more.
AgentStepLocalResult advanceStuck(const LedgerCheckContext &context);
// "suspense_stuck": other receivables, other payables and assets awaiting disposal ("focus").
AgentStepLocalResult suspenseStuck(const LedgerCheckContext &context);
// "employee_loan": loans and petty cash to employees or private persons open a year or more.
AgentStepLocalResult employeeLoan(const LedgerCheckContext &context);

} // namespace StuckItemChecks
