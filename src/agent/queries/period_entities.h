#pragma once

#include "models/agent_step_local_result.h"

#include <QCoroTask>

class LocalAgentLedgerQuery;
struct LedgerQueryRequest;

// The period entities of the ledger query tool: the company's months with their close state and
// vouchers, its closed months, and whether the query month or a year is closed.
namespace PeriodEntities {

// "period": filters year (text), closed; the ledger already cuts the months to the limit.
QCoro::Task<AgentStepLocalResult> periods(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "closed_period": filter keyword (in the month or its close time); newest first.
QCoro::Task<AgentStepLocalResult> closedPeriods(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "period_close": the query month; filter closed (an expectation).
QCoro::Task<AgentStepLocalResult> periodClose(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "year_close": filter year (else the query month's year, else this year), closed (an expectation).
QCoro::Task<AgentStepLocalResult> yearClose(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);

} // namespace PeriodEntities
