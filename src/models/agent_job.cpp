/*
 * Reads an agent job, its steps and its traces from JSON, and answers from the parsed data whether
 * the job has ended and which step is current. A job parses its steps through the step reader,
 * while its traces are read and dropped.
 */
#include "models/agent_job.h"

#include "models/json_read.h"

AgentJobStep AgentJobStep::fromJson(const QJsonObject &json)
{
    return AgentJobStep{
        .stepNo = json::integer(json, "step_no"),
        .stepType = json::text(json, "step_type"),
        .executor = json::text(json, "executor", QStringLiteral("local")),
        .status = json::text(json, "status"),
        .message = json::text(json, "message"),
        .resultJson = json::text(json, "result_json"),
        .tool = json::text(json, "tool"),
        .args = json::object(json, "args"),
    };
}

bool AgentJobStep::succeeded() const
{
    return status == QLatin1String("succeeded");
}

AgentToolTrace AgentToolTrace::fromJson(const QJsonObject &json)
{
    // The number is not kept; the read is made so that a malformed value fails here and with it
    // the whole job.
    json::integer(json, "step_no");
    return {};
}

AgentJob AgentJob::fromJson(const QJsonObject &json)
{
    json::objectList<AgentToolTrace>(json, "traces", &AgentToolTrace::fromJson, json::NonList::IsEmpty);
    return AgentJob{
        .jobId = json::text(json, "job_id"),
        .taxId = json::text(json, "tax_id"),
        .period = json::text(json, "period"),
        .playbook = json::text(json, "playbook"),
        .userAsk = json::text(json, "user_ask"),
        .status = json::text(json, "status"),
        .currentStep = json::integer(json, "current_step"),
        .createdAt = json::text(json, "created_at"),
        .steps = json::objectList<AgentJobStep>(json, "steps", &AgentJobStep::fromJson, json::NonList::IsEmpty),
    };
}

bool AgentJob::isTerminal() const
{
    // Any other status, an empty or unknown one included, counts as not yet ended.
    return status == QLatin1String("succeeded") || status == QLatin1String("failed")
        || status == QLatin1String("cancelled");
}

std::optional<AgentJobStep> AgentJob::activeStep() const
{
    // A step's number defaults to 0, so without this check a currentStep of 0 could match an
    // unnumbered step.
    if (currentStep <= 0)
        return std::nullopt;
    for (const AgentJobStep &step : steps) {
        // Matches by number, not position: with steps numbered 1 and 3, a currentStep of 3 gives
        // the second element.
        if (step.stepNo == currentStep)
            return step;
    }
    return std::nullopt;
}
