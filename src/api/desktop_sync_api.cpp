/*
 * Wraps the pending list, file download and acknowledgement endpoints of desktop sync. Upload ids
 * and sync ids are separate arguments, and each is checked as a path segment before its request
 * goes out. Nothing is remembered between calls, and downloading a file does not acknowledge
 * anything.
 */
#include "api/desktop_sync_api.h"

#include "api/api_client.h"
#include "api/endpoint_checks.h"
#include "models/json_read.h"

QCoro::Task<std::vector<DesktopSyncPendingItem>> DesktopSyncApi::listPending()
{
    // Each call asks for 10 items and sends no offset.
    const QueryMap query{{"limit", "10"}};
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/desktop/sync/pending"), query);
    co_return json::objectList<DesktopSyncPendingItem>(reply.value("data").toObject(), QStringLiteral("list"),
                                                       &DesktopSyncPendingItem::fromJson, json::NonList::IsEmpty);
}

QCoro::Task<QByteArray> DesktopSyncApi::downloadUpload(QString uploadId)
{
    const QString path = QStringLiteral("/api/v1/desktop/sync/uploads/")
        + pathSegmentOrRefuse(uploadId, QStringLiteral("upload_id 为空"));
    co_return co_await _client.getBytes(path);
}

QCoro::Task<> DesktopSyncApi::ack(QString syncId)
{
    const QString path = QStringLiteral("/api/v1/desktop/sync/") + pathSegmentOrRefuse(syncId, QStringLiteral("sync_id 为空"))
        + QStringLiteral("/ack");
    // The id travels in the path, so the body is an empty object; the reply is ignored.
    co_await _client.postJson(path, QJsonObject{});
}
