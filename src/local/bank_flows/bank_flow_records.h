#pragma once

#include "models/bank_flow_item.h"
#include "models/open_item.h"

#include <QString>

#include <optional>
#include <vector>

class SqliteDatabase;

// Reading bank flows and open items, and deleting a flow. Plain synchronous code over an open ledger.
namespace BankFlows {

// The company's flows, newest trade date first, then newest id, each with what live vouchers do not
// book of it; a non-empty period (as given, not trimmed) keeps the flows whose trade date begins with it.
std::vector<BankFlowItem> listBankFlows(SqliteDatabase &db, const QString &taxId, const QString &period);
// Of those, the outgoing flows not linked to a voucher: what a write-off can take up.
std::vector<BankFlowItem> listWaitingOutflows(SqliteDatabase &db, const QString &taxId, const QString &period);
std::optional<BankFlowItem> getBankFlow(SqliteDatabase &db, qint64 flowId);
// Deletes the row at once: its vouchers, their bookings and the items they paid stay. A flow of an
// imported task that vouchers book keeps its line for the task's next import (deleted_flows.h). A
// missing id is no error.
void deleteBankFlow(SqliteDatabase &db, qint64 flowId);

// The company's open items, newest period first, then newest id. activeOnly keeps the items not
// fully written off with more than 0.009 left; a non-blank period (trimmed) matches the period or
// the expected pay period; a non-blank item type (trimmed) matches exactly.
std::vector<OpenItem> listOpenItems(SqliteDatabase &db, const QString &taxId, bool activeOnly,
                                    const std::optional<QString> &itemType = std::nullopt,
                                    const std::optional<QString> &period = std::nullopt);
std::optional<OpenItem> getOpenItem(SqliteDatabase &db, qint64 itemId);

} // namespace BankFlows
