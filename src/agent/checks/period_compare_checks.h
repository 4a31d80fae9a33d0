#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Profit and loss over time: the month against the month before, runs of loss months, and expense
// subjects against the same month a year earlier.
namespace PeriodCompareChecks {

// "period_compare": the main income-statement lines against the previous month ("focus").
AgentStepLocalResult periodCompare(const LedgerCheckContext &context);
// "consecutive_loss": the months in a row, ending at the asked one, that closed with a loss
// ("lookback"). The risk overview runs it with no arguments.
AgentStepLocalResult consecutiveLoss(const LedgerCheckContext &context);
// "expense_yoy": expense and cost leaf subjects against the same month a year earlier.
AgentStepLocalResult expenseYoy(const LedgerCheckContext &context);

} // namespace PeriodCompareChecks
