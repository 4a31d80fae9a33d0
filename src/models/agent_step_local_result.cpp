/*
 * Builds the result body with the error code last, leaving it out when it is empty or only spaces.
 */
#include "models/agent_step_local_result.h"

OrderedJsonMap AgentStepLocalResult::toJson() const
{
    OrderedJsonMap body{
        {"ok", ok},
        {"message", message},
        {"missing", missing},
        {"summary", summary},
    };
    const QString code = errorCode.trimmed();
    if (!code.isEmpty())
        body.set(QStringLiteral("error_code"), code);
    return body;
}
