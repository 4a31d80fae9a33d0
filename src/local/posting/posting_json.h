#pragma once

#include "models/posting_task.h"

#include <QString>

#include <vector>

// The two JSON texts a cached posting task keeps (entries_json, bank_flows_json): arrays of objects
// with fixed keys in a fixed order, which backups copy as they are. Reading is lenient: text that
// is no JSON array, or a value of the wrong kind, gives no records rather than an error.
namespace PostingJson {

QString entriesJson(const std::vector<PostingEntry> &entries);
QString bankFlowsJson(const std::vector<BankFlowTxHint> &hints);

std::vector<PostingEntry> readEntries(const QString &json);
std::vector<BankFlowTxHint> readBankFlows(const QString &json);

} // namespace PostingJson
