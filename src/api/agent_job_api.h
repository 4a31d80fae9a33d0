#pragma once

#include "models/agent_job.h"
#include "models/agent_step_local_result.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;

// The desktop's side of the agent job protocol: jobs awaiting this desktop, their steps' results.
class AgentJobApi {
public:
    explicit AgentJobApi(ApiClient &client) : _client(client) {}

    QCoro::Task<std::vector<AgentJob>> listJobs();
    QCoro::Task<AgentJob> getJob(QString jobId);
    QCoro::Task<AgentJob> advance(QString jobId);
    QCoro::Task<AgentJob> cancel(QString jobId);
    QCoro::Task<AgentJob> reportStepResult(QString jobId, AgentStepLocalResult result, qint64 stepNo);

private:
    ApiClient &_client;
};
