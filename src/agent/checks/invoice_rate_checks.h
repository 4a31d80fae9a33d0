#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// The tax rates of the month's invoices in the local register. The risk overview runs
// taxRateAnomaly and reads its hit_count, the first line of its message as the headline, and a
// message with the no-data phrase as clean; those keys and wordings stay as they are.
namespace InvoiceRateChecks {

// "tax_rate_anomaly": invoices of either direction with an unusual rate, a stated rate that the
// tax over the amount contradicts, or a rate without tax.
AgentStepLocalResult taxRateAnomaly(const LedgerCheckContext &context);
// "tax_identity_rate": output invoices whose rate does not suit the taxpayer type.
AgentStepLocalResult taxIdentityRate(const LedgerCheckContext &context);

} // namespace InvoiceRateChecks
