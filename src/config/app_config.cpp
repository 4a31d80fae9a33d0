#include "config/app_config.h"

#include "build_info.h"

const AppConfig &AppConfig::current()
{
    static const AppConfig config{AppFlavor::user, QString::fromUtf8(build_info::kAppName),
                                  QString::fromUtf8(build_info::kApiBaseUrl)};
    return config;
}
