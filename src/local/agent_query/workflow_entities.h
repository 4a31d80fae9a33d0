#pragma once

#include "models/agent_step_local_result.h"

#include <QCoroTask>

class LocalAgentLedgerQuery;
struct LedgerQueryRequest;

// The work-tracking entities of the ledger query tool: the workbench to-dos, the operation log and
// the partners registered for a declaration. None aggregates.
namespace WorkflowEntities {

// "todo": the current company's to-dos only; filters todo_type (exact), keyword.
QCoro::Task<AgentStepLocalResult> todos(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "audit_log": newest first; filters action, keyword (both widen the read), target_type.
QCoro::Task<AgentStepLocalResult> auditLogs(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "declare_partner": filters has_id, has_phone, has_email, keyword; the values never leave, only flags.
QCoro::Task<AgentStepLocalResult> declarePartners(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);

} // namespace WorkflowEntities
