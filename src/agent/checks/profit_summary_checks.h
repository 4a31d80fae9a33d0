#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// The month's result in plain words: profit, gross margin, profit against operating cash, and the
// vouchers outside ordinary business.
namespace ProfitSummaryChecks {

// "profit_plain": did the month make money, against the previous month and the year.
AgentStepLocalResult profitPlain(const LedgerCheckContext &context);
// "gross_margin": the month's gross margin against the previous month's ("sensitivity").
AgentStepLocalResult grossMargin(const LedgerCheckContext &context);
// "cash_earned": the year's net profit against its operating cash flow.
AgentStepLocalResult cashEarned(const LedgerCheckContext &context);
// "profit_cash_gap": the month's profit against its operating cash flow.
AgentStepLocalResult profitCashGap(const LedgerCheckContext &context);
// "non_operating": the vouchers that touch non-operating income or expense.
AgentStepLocalResult nonOperating(const LedgerCheckContext &context);

} // namespace ProfitSummaryChecks
