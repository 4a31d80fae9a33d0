/*
 * Asks the server for the newest release of the build's platform and throws when the reply has no
 * data object.
 */
#include "api/desktop_update_api.h"

#include "api/api_client.h"
#include "api/endpoint_checks.h"

// Fixed at compile time: a build without Q_OS_MACOS asks for the linux release.
QString DesktopUpdateApi::platform()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

QCoro::Task<DesktopReleaseInfo> DesktopUpdateApi::fetchLatest()
{
    const QueryMap query{{"platform", platform()}};
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/client/desktop_release"), query, false);
    co_return DesktopReleaseInfo::fromJson(dataObjectOrFail(reply, QStringLiteral("版本信息无效"), -1));
}
