#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// The month's bank and cash position: the bank flows, the bank-deposit subjects and cash on hand.
// The close blockers and the risk overview read bankUnmatched's hit_count and the first line of its
// message; those stay as they are.
namespace BankCashChecks {

// "bank_in_out": the month's flows in and out, figures only.
AgentStepLocalResult bankInOut(const LedgerCheckContext &context);
// "bank_unmatched": flows no voucher is linked to (all counted, the 15 latest listed).
AgentStepLocalResult bankUnmatched(const LedgerCheckContext &context);
// "bank_overdraft": bank-deposit leaf subjects with a credit balance.
AgentStepLocalResult bankOverdraft(const LedgerCheckContext &context);
// "bank_recon": a rough reconciliation of the bank subjects' movement against the flows.
AgentStepLocalResult bankRecon(const LedgerCheckContext &context);
// "cash_on_hand": cash against the "threshold" argument (50000) and the month's revenue.
AgentStepLocalResult cashOnHand(const LedgerCheckContext &context);

} // namespace BankCashChecks
