#pragma once

#include "models/agent_step_local_result.h"

class LedgerCheckContext;

// Long-lived assets of the month: the register, its tie-out with the books, the month's
// depreciation and the long-term deferred expenses. The close blockers read depreciationMiss's
// hit_count, already_run and due_amount, the risk overview its hit_count and issue_count; those
// keys stay as they are.
namespace AssetChecks {

// "fixed_asset": the register's totals and the month's depreciation.
AgentStepLocalResult fixedAsset(const LedgerCheckContext &context);
// "fixed_asset_tie": the register against the fixed-asset and depreciation subjects, within a
// tolerance (default 1).
AgentStepLocalResult fixedAssetTie(const LedgerCheckContext &context);
// "depreciation_miss": the month's depreciation due and not yet booked.
AgentStepLocalResult depreciationMiss(const LedgerCheckContext &context);
// "deferred_amort": opening, additions, amortisation and ending of the long-term deferred expenses.
AgentStepLocalResult deferredAmort(const LedgerCheckContext &context);

} // namespace AssetChecks
