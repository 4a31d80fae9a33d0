#pragma once

#include "models/agent_step_local_result.h"

#include <QCoroTask>
#include <QStringList>

#include <vector>

class LocalAgentLedgerQuery;
struct LedgerQueryRequest;

// An entity handler: reads through query.ledger(), answers with the query result or the empty answer
// of LocalAgentLedgerQuery, and may fail (run turns a failure into its answer).
using LedgerQueryHandler = QCoro::Task<AgentStepLocalResult> (*)(const LocalAgentLedgerQuery &query,
                                                                 LedgerQueryRequest request);

struct LedgerQueryEntity {
    QStringList names; // the accepted names; the first is the entity's own
    LedgerQueryHandler handler;
};

// The 28 entities in dispatch order.
const std::vector<LedgerQueryEntity> &ledgerQueryEntities();
// The first entity, in dispatch order, that accepts the name (trimmed, lower-cased); none otherwise.
const LedgerQueryEntity *findLedgerQueryEntity(const QString &name);
