#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Money that leaves or passes between parties who are not ordinary trading partners: payments that
// look private, dealings with the legal person, partners or shareholders, and with the other
// companies of the same books. Names and keywords only: leads, not proof.
namespace CounterpartyChecks {

// "private_transfer": large outgoing flows to what looks like a private person; the "threshold"
// argument, else "amount_min", else 10000.
AgentStepLocalResult privateTransfer(const LedgerCheckContext &context);
// "related_party": flows, invoices and vouchers naming the legal person, a partner or a shareholder.
AgentStepLocalResult relatedParty(const LedgerCheckContext &context);
// "cross_company": flows, invoices and vouchers naming another company of these books.
AgentStepLocalResult crossCompany(const LedgerCheckContext &context);

} // namespace CounterpartyChecks
