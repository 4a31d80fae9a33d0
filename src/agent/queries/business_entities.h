#pragma once

#include "models/agent_step_local_result.h"

#include <QCoroTask>

class LocalAgentLedgerQuery;
struct LedgerQueryRequest;

// The business-record entities of the ledger query tool: the invoice register, bank statement lines,
// archived bank receipts and open items of the current company. Each lists its matching records, or
// with agg "sum"/"count" counts and sums all of them, and answers the answer shape "existence".
namespace BusinessEntities {

// "invoice": filters keyword, direction (2 means input), counterpart, issue_status, has_voucher,
// has_pdf, amount_min/amount_max on the amount with tax.
QCoro::Task<AgentStepLocalResult> invoices(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "bank_flow": filters direction, account_no, need_accrue, has_voucher, match_type, amount_min/max,
// private_like, keyword; a keyword that misses names the flows it was tried on.
QCoro::Task<AgentStepLocalResult> bankFlows(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "bank_receipt": filters keyword, has_file, has_voucher, direction.
QCoro::Task<AgentStepLocalResult> bankReceipts(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "open_item": active items unless only_open is false; filters item_type, status, counterpart,
// remaining_min, age_months_min, overdue, keyword. Age and overdue are measured at the query period.
QCoro::Task<AgentStepLocalResult> openItems(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);

} // namespace BusinessEntities
