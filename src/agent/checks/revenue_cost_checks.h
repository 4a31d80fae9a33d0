#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// How revenue and cost fit together inside one month: day by day from the vouchers, and the output
// invoices by customer or product under the overall gross margin.
namespace RevenueCostChecks {

// "revenue_cost": the month's days where revenue comes without cost or cost far above it.
AgentStepLocalResult revenueCost(const LedgerCheckContext &context);
// "margin_breakdown": the output invoices by customer or product ("focus", "top_n").
AgentStepLocalResult marginBreakdown(const LedgerCheckContext &context);

} // namespace RevenueCostChecks
