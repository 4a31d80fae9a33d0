#pragma once

#include "models/agent_step_local_result.h"

#include <QCoroTask>

class LocalAgentLedgerQuery;
struct LedgerQueryRequest;

// The work-tracking entities of the ledger query tool: the cached smart-posting tasks, the workbench
// to-dos, the operation log, the statement files and partners registered for a declaration. None
// aggregates.
namespace WorkflowEntities {

// "posting_task": every month unless the period filter names one; filters keyword, status,
// has_source_file and balanced (both widen the read).
QCoro::Task<AgentStepLocalResult> postingTasks(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "todo": the current company's to-dos only; filters todo_type (exact), keyword.
QCoro::Task<AgentStepLocalResult> todos(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "audit_log": newest first; filters action, keyword (both widen the read), target_type.
QCoro::Task<AgentStepLocalResult> auditLogs(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "declare_report": one month (the period filter, else the query period); filters report_type (exact),
// has_file, keyword; the answer shape "existence" answers how many files the month has.
QCoro::Task<AgentStepLocalResult> declareReports(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "declare_partner": filters has_id, has_phone, has_email, keyword; the values never leave, only flags.
QCoro::Task<AgentStepLocalResult> declarePartners(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);

} // namespace WorkflowEntities
