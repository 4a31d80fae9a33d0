#include "models/agent_step_local_result.h"

#include <QJsonArray>

QJsonObject AgentStepLocalResult::toJson() const
{
    QJsonObject body{
        {"ok", ok},
        {"message", message},
        {"missing", QJsonArray::fromStringList(missing)},
        {"summary", summary},
    };
    const QString code = errorCode.trimmed();
    if (!code.isEmpty())
        body.insert("error_code", code);
    return body;
}
