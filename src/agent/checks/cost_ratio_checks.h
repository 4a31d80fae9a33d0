#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// How steady the cost-to-revenue ratio has been over the last months.
namespace CostRatioChecks {

// "rev_cost_vol": mean, range and swing of the monthly cost ratio, and the month-to-month jumps
// ("lookback", "swing_pp").
AgentStepLocalResult revCostVol(const LedgerCheckContext &context);

} // namespace CostRatioChecks
