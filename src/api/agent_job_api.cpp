/*
 * Wraps the server's agent job endpoints as coroutines that build a path, send the request through
 * the client and read the reply as AgentJob values. The calls on a single job share jobPath and
 * jobOf. Their parameters are taken by value and so outlive a suspension.
 */
#include "api/agent_job_api.h"

#include "api/api_client.h"
#include "api/endpoint_checks.h"
#include "models/json_read.h"

namespace {

QString jobPath(const QString &jobId)
{
    return QStringLiteral("/api/v1/agent/jobs/") + pathSegmentOrRefuse(jobId, QStringLiteral("job_id 为空"));
}

AgentJob jobOf(const QJsonObject &reply)
{
    return AgentJob::fromJson(dataObjectOrFail(reply, QStringLiteral("未返回编排任务")));
}

} // namespace

QCoro::Task<std::vector<AgentJob>> AgentJobApi::listJobs()
{
    const QueryMap query{{"limit", "10"}, {"status", "awaiting_local"}};
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/agent/jobs"), query);
    // A reply without a "data" object reads as an empty object here, whereas jobOf passes its
    // reply through a check that can fail.
    co_return json::objectList<AgentJob>(reply.value("data").toObject(), QStringLiteral("list"), &AgentJob::fromJson,
                                         json::NonList::IsEmpty);
}

QCoro::Task<AgentJob> AgentJobApi::getJob(QString jobId)
{
    const QString path = jobPath(jobId);
    co_return jobOf(co_await _client.get(path));
}

QCoro::Task<AgentJob> AgentJobApi::advance(QString jobId)
{
    const QString path = jobPath(jobId) + QStringLiteral("/advance");
    co_return jobOf(co_await _client.postJson(path, QJsonObject{}));
}

QCoro::Task<AgentJob> AgentJobApi::cancel(QString jobId)
{
    const QString path = jobPath(jobId) + QStringLiteral("/cancel");
    co_return jobOf(co_await _client.postJson(path, QJsonObject{}));
}

QCoro::Task<AgentJob> AgentJobApi::reportStepResult(QString jobId, AgentStepLocalResult result, qint64 stepNo)
{
    // arg() binds to the literal alone, before the joining, so a percent sign in the job's path
    // segment is not taken for a placeholder.
    const QString path = jobPath(jobId) + QStringLiteral("/steps/%1/result").arg(stepNo);
    co_return jobOf(co_await _client.postJsonText(path, result.toJson().toJsonText().toUtf8()));
}
