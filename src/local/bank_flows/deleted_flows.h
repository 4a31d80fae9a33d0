#pragma once

#include "models/bank_flow_item.h"

#include <QString>

#include <optional>
#include <vector>

class SqliteDatabase;

// A flow deleted while vouchers book (part of) it, live or in the bin, leaves its statement line in
// the audit log ("bank_flow_delete", the columns in its detail): a restore from the bin still knows
// what the line may be booked, and an import of the flow's task again brings the line back under the
// flow's own id, so that the vouchers that booked it book it again and the import does not book a
// second time what a live voucher books. Deleting stays one immediate step: the row goes at once.
namespace BankFlows {

// Records the flow's line when vouchers book it; joins the caller's transaction. Call it before the
// row goes.
void keepLineOfDeletedFlow(SqliteDatabase &db, const BankFlowItem &flow);

// The line of the flow as its latest deletion recorded it; none when no deletion of it was recorded.
std::optional<BankFlowItem> recordedLineOfDeletedFlow(SqliteDatabase &db, qint64 flowId);

// The posting's flows deleted with their line kept and not back since, oldest deletion first, each
// with the columns it had (the latest record of an id stands).
std::vector<BankFlowItem> deletedFlowsOfPosting(SqliteDatabase &db, const QString &taxId, const QString &postingId);

} // namespace BankFlows
