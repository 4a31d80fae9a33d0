#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Gaps between the books, the invoice register and the bank flows of one month. The register's
// status texts and the voucher links are the only signs of certification and invoicing here; no
// tax-authority service is asked, and the messages say so.
namespace InvoiceCoverageChecks {

// "input_cert": input invoices marked as not yet certified, or that no voucher covers.
AgentStepLocalResult inputCert(const LedgerCheckContext &context);
// "unbilled_revenue": booked revenue against output invoices, pending invoices and incoming
// payments that no voucher covers.
AgentStepLocalResult unbilledRevenue(const LedgerCheckContext &context);
// "cost_no_invoice": cost and expense vouchers that are provisional or carry no source file.
AgentStepLocalResult costNoInvoice(const LedgerCheckContext &context);

} // namespace InvoiceCoverageChecks
