#pragma once

#include "models/agent_step_local_result.h"

#include <QCoroTask>

class LocalAgentLedgerQuery;
struct LedgerQueryRequest;

// The company entities of the ledger query tool: the current company's master data, and the signed-in
// user's own companies listed, counted or grouped, with the close state and open work of one month.
// Answers carry yes/no flags for the legal person's ID number and mobile, never the values.
namespace CompanyEntities {

// "company": the current company; the filters tax_type, accounting_standard, company_industry, scope
// or list switch to "companies".
QCoro::Task<AgentStepLocalResult> companyInfo(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "companies": agg count, group_by_*/by_tax_type/by_standard/by_industry, else a listing.
QCoro::Task<AgentStepLocalResult> companies(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "company_status": one month (the period filter, else the query period) per company; agg count.
QCoro::Task<AgentStepLocalResult> companyStatus(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);

} // namespace CompanyEntities
