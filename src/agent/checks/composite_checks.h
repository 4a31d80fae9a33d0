#pragma once

#include "models/agent_step_local_result.h"

#include <vector>

class LedgerCheckContext;

// The two broad questions answered from other checks' answers: where the month's risks lie, and what
// to deal with before closing it. They read only the members' messages and summaries.
namespace CompositeChecks {

// "risk_overview": fifteen members run in order, each to its end even when one fails; the first
// failure is raised once all have run.
AgentStepLocalResult riskOverview(const LedgerCheckContext &context);
// The overview of the fifteen members' answers, given in member order.
AgentStepLocalResult riskOverviewOf(const LedgerCheckContext &context, const std::vector<AgentStepLocalResult> &answers);
// "close_blockers": four members in order; a failure ends it at once.
AgentStepLocalResult closeBlockers(const LedgerCheckContext &context);

// Whether a member's answer has an issue: never a no-data answer nor a balanced one; else its first
// numeric count of unbalanced_count, hit_count, long_count and issue_count above 0, or, with no such
// count, balanced false.
bool hasIssue(const AgentStepLocalResult &answer);

} // namespace CompositeChecks
