#pragma once

#include "models/bank_flow_item.h"
#include "models/open_item.h"

#include <QString>

#include <optional>

class SqliteDatabase;

namespace BankFlows {

// Pays an open item with an outgoing flow: a voucher debiting the item's subject and crediting the
// bank subject, the item's remaining lowered, the booking recorded (the flow linked once its line is
// booked in full) and the "bank_flow_writeoff" audit row, all in one transaction that joins the
// caller's. The amount (default: what live vouchers do not book of the flow as stored, whatever amount
// the caller's copy holds) is rounded to cents and may not exceed that. linkFlow true refuses a linked flow. A refusal fails with UserError and
// writes nothing.
WriteOffResult writeOffBankFlow(SqliteDatabase &db, const BankFlowItem &flow, const OpenItem &item,
                                std::optional<double> amount = std::nullopt, bool linkFlow = true);

} // namespace BankFlows
