/*
 * Works out which tool a job step runs and with what arguments. Three sources are tried in order,
 * and the first that yields a tool wins: the step's own field, the JSON in its result text, then
 * its type.
 */
#include "models/agent_tool_call.h"

#include "models/json_read.h"

#include <QJsonDocument>

#include <optional>

namespace {

std::optional<AgentToolCall> fromPayload(const QString &resultJson)
{
    const QString trimmed = resultJson.trimmed();
    // Empty or plain text stops here, before any parsing; broken JSON is caught by the object
    // check below.
    if (!trimmed.startsWith('{'))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject payload = document.object();

    const QString tool = json::text(payload, "tool").trimmed();
    if (!tool.isEmpty())
        return AgentToolCall{tool, json::object(payload, "args")};
    // An object holding "ok" looks like a finished result, as AgentStepLocalResult::toJson writes
    // it, so it is not taken for arguments.
    if (payload.contains("file_name") && !payload.contains("ok"))
        return AgentToolCall{QStringLiteral("posting_file"), payload};
    return std::nullopt;
}

QString toolOfStepType(const QString &stepType)
{
    static const QLatin1String localPrefix("local.");
    // "local.ensure_reports" becomes "ensure_reports".
    if (stepType.startsWith(localPrefix))
        return stepType.mid(localPrefix.size());
    static const QHash<QString, QString> serverTools = {
        {"server.declare_setup", "declare_setup"},
        {"server.declare_tax_zero", "declare_tax_zero"},
        {"server.declare_iit_zero", "declare_iit_zero"},
        {"server.declare_tax_flow", "declare_tax_flow"},
        {"server.declare_iit_payroll", "declare_iit_payroll"},
    };
    // An unlisted type is returned whole, prefix included.
    return serverTools.value(stepType, stepType);
}

} // namespace

AgentToolCall AgentToolCall::fromStep(const AgentJobStep &step)
{
    const QString tool = step.tool.trimmed();
    if (!tool.isEmpty())
        return AgentToolCall{tool, step.args};
    if (std::optional<AgentToolCall> call = fromPayload(step.resultJson))
        return *call;
    return AgentToolCall{toolOfStepType(step.stepType), {}};
}
