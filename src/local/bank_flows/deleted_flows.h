#pragma once

#include "models/bank_flow_item.h"

#include <QString>

#include <vector>

class SqliteDatabase;

// A flow of an imported task deleted while vouchers book (part of) it leaves its statement line in
// the audit log ("bank_flow_delete", the columns in its detail). An import of the task again brings
// the line back under the flow's own id, so that the vouchers that booked it book it again: the
// import does not book a second time what a live voucher books, and a restore from the bin is
// refused where it would. Deleting stays one immediate step: the row goes at once.
namespace BankFlows {

// Records the flow's line when its task could bring it back to vouchers that book it; joins the
// caller's transaction. Call it before the row goes.
void keepLineOfDeletedFlow(SqliteDatabase &db, const BankFlowItem &flow);

// The posting's flows deleted with their line kept and not back since, oldest deletion first, each
// with the columns it had (the latest record of an id stands).
std::vector<BankFlowItem> deletedFlowsOfPosting(SqliteDatabase &db, const QString &taxId, const QString &postingId);

} // namespace BankFlows
