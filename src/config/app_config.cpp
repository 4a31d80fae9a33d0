#include "config/app_config.h"

#include "build_info.h"

QString AppConfig::normalisedBaseUrl(QString url)
{
    url = url.trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

const AppConfig &AppConfig::current()
{
    // ORVANE_API_BASE_URL at start points a build at another server, such as the test server on
    // this machine, without rebuilding; the client still speaks plain http to loopback only.
    static const AppConfig config{
        AppFlavor::user, QString::fromUtf8(build_info::kAppName),
        normalisedBaseUrl(qEnvironmentVariable("ORVANE_API_BASE_URL", QString::fromUtf8(build_info::kApiBaseUrl)))};
    return config;
}
