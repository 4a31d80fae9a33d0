#pragma once

#include "models/agent_step_local_result.h"

#include <QSet>
#include <QString>

class LedgerCheckContext;

// The month's inventory: revenue without goods leaving the stock, and the impairment allowance.
namespace InventoryChecks {

// "inventory_out": days with revenue of 500 or more and no issue of goods or cost of sales within
// three days either side.
AgentStepLocalResult inventoryOut(const LedgerCheckContext &context);
// "inv_impair": inventory against its allowance, and the vouchers providing for or releasing it.
AgentStepLocalResult invImpair(const LedgerCheckContext &context);

// Whether the day or one of the three days either side (ISO date text, also unpadded) is in dates.
bool hasNearbyDate(const QString &date, const QSet<QString> &dates);

} // namespace InventoryChecks
