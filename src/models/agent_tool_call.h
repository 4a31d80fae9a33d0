#pragma once

#include "models/agent_job.h"

#include <QJsonObject>
#include <QString>

// The local tool a job step runs, with its arguments.
struct AgentToolCall {
    QString tool;
    QJsonObject args;

    // The step's own tool, else a payload in its result JSON, else the tool its type names.
    static AgentToolCall fromStep(const AgentJobStep &step);

    bool operator==(const AgentToolCall &) const = default;
};
