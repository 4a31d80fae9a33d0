#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

// One step of an agent job's plan. `executor` is "local" (this desktop) or "server".
struct AgentJobStep {
    qint64 stepNo = 0;
    QString stepType; // e.g. "local.ensure_reports", "server.declare_tax_zero"
    QString executor = QStringLiteral("local");
    QString status;
    QString message;
    QString resultJson;
    QString tool;
    QJsonObject args;

    static AgentJobStep fromJson(const QJsonObject &json);
    bool succeeded() const;

    bool operator==(const AgentJobStep &) const = default;
};

// One entry of a job's traces; read so that a malformed trace fails the job, keeps nothing.
struct AgentToolTrace {
    static AgentToolTrace fromJson(const QJsonObject &json);
};

// A plan of steps the server drew up for a user's question about one company and period.
struct AgentJob {
    QString jobId;
    QString taxId;
    QString period;
    QString playbook;
    QString userAsk;
    QString status;
    qint64 currentStep = 0;
    QString createdAt;
    std::vector<AgentJobStep> steps;

    static AgentJob fromJson(const QJsonObject &json);

    bool isTerminal() const;
    // The step whose number is `currentStep`, when that is above 0 and such a step exists.
    std::optional<AgentJobStep> activeStep() const;

    bool operator==(const AgentJob &) const = default;
};
