/*
 * Creates posting tasks from uploaded bytes, reads them and retries them. The three calls share
 * one reply rule, a data object or an exception with a message of their own; get and retry also
 * share the id check in taskPath.
 */
#include "api/posting_api.h"

#include "api/api_client.h"
#include "api/endpoint_checks.h"

namespace {

// Throws on an unusable id, so get and retry stop before sending.
QString taskPath(const QString &postingId)
{
    return QStringLiteral("/api/v1/posting/") + pathSegmentOrRefuse(postingId, QStringLiteral("请输入分录任务 ID"));
}

} // namespace

QCoro::Task<PostingTaskBrief> PostingApi::generate(QByteArray bytes, QString filename, QString period, QString taxId,
                                                   QString userAsk)
{
    // Tax id and user text go out untrimmed. The period is trimmed but keeps its separators, so
    // "2024-05" stays as it is here, unlike in DeclareApi. Blank periods and empty user text are
    // omitted.
    QueryMap fields{{"tax_id", taxId}};
    if (!userAsk.isEmpty())
        fields.insert(QStringLiteral("user_ask"), userAsk);
    if (!period.trimmed().isEmpty())
        fields.insert(QStringLiteral("period"), period.trimmed());
    const QJsonObject reply = co_await _client.postMultipart(bytes, fields, filename);
    co_return PostingTaskBrief::fromJson(dataObjectOrFail(reply, QStringLiteral("创建分录任务失败")));
}

QCoro::Task<PostingTaskDetail> PostingApi::get(QString postingId)
{
    const QString path = taskPath(postingId);
    const QJsonObject reply = co_await _client.get(path);
    co_return PostingTaskDetail::fromJson(dataObjectOrFail(reply, QStringLiteral("分录任务不存在")));
}

QCoro::Task<PostingTaskBrief> PostingApi::retry(QString postingId)
{
    const QString path = taskPath(postingId) + QStringLiteral("/retry");
    const QJsonObject reply = co_await _client.postJson(path, QJsonObject{});
    co_return PostingTaskBrief::fromJson(dataObjectOrFail(reply, QStringLiteral("重试失败")));
}
