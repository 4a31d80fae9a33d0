#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The answer of one local step, posted back to the server as the step's result.
struct AgentStepLocalResult {
    bool ok = false;
    QString message;     // finished Chinese text for the user and the server
    QStringList missing; // what the step lacked, e.g. "企业", "账本报表"
    QJsonObject summary; // the tool's figures and facts
    bool cancelled = false;
    QString errorCode; // "", "cancelled", "missing_context", "missing_roster", "missing_reports", ...

    // The body of the step-result request; `cancelled` is never sent, `error_code` only when set.
    QJsonObject toJson() const;

    bool operator==(const AgentStepLocalResult &) const = default;
};
