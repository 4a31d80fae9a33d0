#pragma once

#include "models/agent_step_local_result.h"

#include <QCoroTask>

class LocalAgentLedgerQuery;
struct LedgerQueryRequest;

// The voucher entities of the ledger query tool: the live vouchers of the period, their lines, and
// the recycle bin. Rows of the ledger's voucher list, filtered in memory.
namespace VoucherEntities {

// "voucher": filters keyword, has_attachment, audit_status, voided; agg "count" counts past the limit.
QCoro::Task<AgentStepLocalResult> vouchers(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "voucher_entry": filters keyword, class_id, class_id_prefix, class_side, amount_min, amount_max;
// agg "count" or "sum" count and sum every matching line.
QCoro::Task<AgentStepLocalResult> voucherEntries(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "trashed_voucher": filters keyword, has_attachment; every period.
QCoro::Task<AgentStepLocalResult> trashedVouchers(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);

} // namespace VoucherEntities
