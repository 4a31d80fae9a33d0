#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Prepayments and advances by their balances: prepayments to suppliers still carried, and how far
// advances received were recognised as revenue in the month.
namespace AdvanceRecognitionChecks {

// "prepaid_stuck": leaf prepayment subjects that carry a balance on either side.
AgentStepLocalResult prepaidStuck(const LedgerCheckContext &context);
// "advance_progress": the month's releases of advances received and contract liabilities against
// their opening balance and the month's new advances.
AgentStepLocalResult advanceProgress(const LedgerCheckContext &context);

} // namespace AdvanceRecognitionChecks
