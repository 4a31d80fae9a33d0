#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Value-added tax from the books and the invoice register: rough local figures for a conversation,
// never declaration figures, and the messages say so.
namespace VatChecks {

// "tax_payable": the taxes-payable leaf subjects that carry a balance, with rough input-credit,
// output and payable figures; the step's "focus" ("credit", "payable" or anything else as all).
AgentStepLocalResult taxPayable(const LedgerCheckContext &context);
// "tax_burden": the month's output VAT and surcharges against its revenue.
AgentStepLocalResult taxBurden(const LedgerCheckContext &context);
// "vat_estimate": output less input tax of the register beside the unpaid-VAT balance.
AgentStepLocalResult vatEstimate(const LedgerCheckContext &context);
// "tax_policy": a fixed summary of the usual incentives for small-scale taxpayers; reads nothing.
AgentStepLocalResult taxPolicy(const LedgerCheckContext &context);

} // namespace VatChecks
