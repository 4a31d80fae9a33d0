/*
 * Fetches requests relayed from the phone, posts their answers and reports the desktop as online.
 * The id of a listed request goes back in the path of its answer. No state links the calls, so the
 * caller tracks which requests are still open.
 */
#include "api/mobile_relay_api.h"

#include "api/api_client.h"
#include "api/endpoint_checks.h"
#include "models/json_read.h"

QCoro::Task<std::vector<MobileRelayRequest>> MobileRelayApi::listPendingDesktopRelays()
{
    const QueryMap query{{"limit", "10"}};
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/desktop/relay/pending"), query);
    co_return json::objectList<MobileRelayRequest>(reply.value("data").toObject(), QStringLiteral("list"),
                                                   &MobileRelayRequest::fromJson, json::NonList::IsEmpty);
}

QCoro::Task<> MobileRelayApi::completeDesktopRelay(bool ok, QString requestId, std::optional<OrderedJsonValue> result,
                                                   QString errorMsg)
{
    const QString path = QStringLiteral("/api/v1/desktop/relay/")
        + pathSegmentOrRefuse(requestId, QStringLiteral("request_id 为空")) + QStringLiteral("/result");
    // An ordered map is used because QJsonObject sorts its keys, which would lose the order of the
    // result.
    OrderedJsonMap body{{"ok", ok}};
    // An absent result omits the key altogether, so it stays distinct from a result that is given
    // but empty.
    if (result)
        body.set(QStringLiteral("result"), *result);
    if (!errorMsg.trimmed().isEmpty())
        body.set(QStringLiteral("error_msg"), errorMsg.trimmed());
    co_await _client.postJsonText(path, body.toJsonText().toUtf8());
}

QCoro::Task<> MobileRelayApi::desktopHeartbeat(QString appVersion, QString deviceId)
{
    // Both values are sent as given, without trimming.
    const QJsonObject body{{"device_id", deviceId}, {"app_version", appVersion}};
    co_await _client.postJson(QStringLiteral("/api/v1/desktop/heartbeat"), body);
}
