#pragma once

#include "models/agent_step_local_result.h"

#include <QCoroTask>

class LocalAgentLedgerQuery;
struct LedgerQueryRequest;

// The asset and roster entities of the ledger query tool: the fixed-asset register with net book
// values, the booked depreciation records, and the persons of a month's income-tax roster. A roster
// answer carries a yes/no flag for the ID number, never the number or the phone.
namespace AssetEntities {

// "fixed_asset": the whole register whatever the period; filters status (exact), keyword; agg
// "sum"/"count" sums the net values of every match.
QCoro::Task<AgentStepLocalResult> fixedAssets(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "asset_depreciation": one month (the period filter, else the query period); filters keyword,
// has_voucher (which widens the read).
QCoro::Task<AgentStepLocalResult> assetDepreciations(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);
// "iit_employee": the roster of the query period's month; filters role (exact), has_id, keyword; agg
// "sum"/"count" sums the income of every match.
QCoro::Task<AgentStepLocalResult> employees(const LocalAgentLedgerQuery &query, LedgerQueryRequest request);

} // namespace AssetEntities
