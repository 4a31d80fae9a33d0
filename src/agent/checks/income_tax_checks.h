#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Income tax and tax accruals from the company's own books: rough figures for a conversation.
namespace IncomeTaxChecks {

// "cit_estimate": corporate income tax on the year's profit (the quarter's when the year shows none).
AgentStepLocalResult citEstimate(const LedgerCheckContext &context);
// "entertainment_adjust": the part of the year's business entertainment that is not deductible.
AgentStepLocalResult entertainmentAdjust(const LedgerCheckContext &context);
// "tax_accrual": a month with revenue but no sign of surcharges or tax accruals.
AgentStepLocalResult taxAccrual(const LedgerCheckContext &context);

} // namespace IncomeTaxChecks
