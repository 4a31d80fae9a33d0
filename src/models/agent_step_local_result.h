#pragma once

#include "util/ordered_json_map.h"

#include <QString>
#include <QStringList>

// The answer of one local step, posted back to the server as the step's result.
struct AgentStepLocalResult {
    bool ok = false;
    QString message;       // finished Chinese text for the user and the server
    QStringList missing;   // what the step lacked, e.g. "企业", "账本报表"
    OrderedJsonMap summary; // the tool's figures and facts, keys in the order the tool wrote them
    bool cancelled = false;
    QString errorCode; // "", "cancelled", "missing_context", "missing_roster", "missing_reports", ...

    // A failed step with only its message: no missing items, an empty summary.
    static AgentStepLocalResult failure(const QString &message) { return {.ok = false, .message = message}; }

    // The body of the step-result request, keys in this order; `cancelled` is never sent,
    // `error_code` only when set.
    OrderedJsonMap toJson() const;

    bool operator==(const AgentStepLocalResult &) const = default;
};
