#pragma once

#include "models/bank_flow_item.h"
#include "models/open_item.h"

#include <QString>

#include <optional>
#include <vector>

class SqliteDatabase;

namespace BankFlows {

// Pays an open item with an outgoing flow: a voucher debiting the item's subject and crediting the
// bank subject, the item's remaining lowered, the flow linked (unless linkFlow is false) and the
// "bank_flow_writeoff" audit row, all in one transaction that joins the caller's. The amount
// (default: the flow's) is rounded to cents. A refusal fails with UserError and writes nothing.
WriteOffResult writeOffBankFlow(SqliteDatabase &db, const BankFlowItem &flow, const OpenItem &item,
                                std::optional<double> amount = std::nullopt, bool linkFlow = true);

// What one write-off settled, as its audit row records it: the flow, the item, the amount paid and
// the voucher written. The row is the only record of which item a voucher paid.
struct WriteOffRecord {
    qint64 flowId = 0;
    qint64 itemId = 0;
    double amount = 0;
    qint64 voucherId = 0;
};
// The company's write-offs that wrote the voucher, or of the flow, oldest first.
std::vector<WriteOffRecord> writeOffsByVoucher(SqliteDatabase &db, const QString &taxId, qint64 voucherId);
std::vector<WriteOffRecord> writeOffsOfFlow(SqliteDatabase &db, const QString &taxId, qint64 flowId);

} // namespace BankFlows
