#pragma once

#include "models/agent_step_local_result.h"

#include <QString>

#include <vector>

class LedgerCheckContext;

// A check: plain synchronous code on the ledger's worker; it only reads, answers ok true whatever it
// finds, and may fail (the runner turns a failure into its answer).
using LedgerCheck = AgentStepLocalResult (*)(const LedgerCheckContext &context);

struct LedgerCheckEntry {
    QString id;
    LedgerCheck check;
    bool takesArgs; // the check reads the step's argument map; the others get an empty one
};

// The 80 checks in dispatch order.
const std::vector<LedgerCheckEntry> &ledgerCheckEntries();
// The entry of the id (trimmed, lower-cased), or none.
const LedgerCheckEntry *findLedgerCheck(const QString &id);
