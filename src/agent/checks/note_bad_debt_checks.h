#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Special receivables: notes receivable or payable falling due, and the bad-debt allowance against
// the receivables with the month's provisions and reversals.
namespace NoteBadDebtChecks {

// "note_due": notes due, overdue or due within "within_months" (1, 0 to 12) months, of the "focus"
// ("receivable", "payable", else both), and the month's vouchers about notes falling due.
AgentStepLocalResult noteDue(const LedgerCheckContext &context);
// "bad_debt": the allowance's share of the receivables against "min_ratio_pct" (0.5), and the
// month's provision and reversal vouchers.
AgentStepLocalResult badDebt(const LedgerCheckContext &context);

} // namespace NoteBadDebtChecks
