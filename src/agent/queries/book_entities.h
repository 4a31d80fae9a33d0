#pragma once

#include "models/agent_step_local_result.h"

#include <QCoroTask>

class LocalAgentLedgerQuery;
struct LedgerQueryRequest;

// The book and chart entities of the ledger query tool: the general ledger's month totals, one
// subject's detail ledger, the chart, the subject balance table, opening balances and the lines of
// the three statements. The books compute; these select, project and word the rows.
namespace BookEntities {

// "general_ledger": filters class_id, keyword (else class_name), level_max (2).
QCoro::Task<AgentStepLocalResult> generalLedger(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "detail_ledger": filters class_id, keyword (else class_name); asks for a subject without one.
QCoro::Task<AgentStepLocalResult> detailLedger(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "subject_dict": filters keyword, class_id_prefix, level_max, source ("base" or the company's).
QCoro::Task<AgentStepLocalResult> subjectDict(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "subject_balance": filters keyword (else class_name), class_id, class_id_prefix, level_max,
// non_zero_only (true).
QCoro::Task<AgentStepLocalResult> subjectBalance(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "opening_balance": the imported snapshot, else the subject balance table's opening columns.
QCoro::Task<AgentStepLocalResult> openingBalance(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "report_line": filters report_type (income; balance/bs, cash_flow/cf), keyword, non_zero_only.
QCoro::Task<AgentStepLocalResult> reportLines(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);

} // namespace BookEntities
