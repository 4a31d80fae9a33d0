/*
 * Turns the compiled-in build number and version text into a LocalAppVersion.
 */
#include "update/local_app_version.h"

#include "build_info.h"

LocalAppVersion LocalAppVersion::running()
{
    return {buildFromText(QString::fromUtf8(build_info::kBuildNumber)), QString::fromUtf8(build_info::kVersion)};
}

qint64 LocalAppVersion::buildFromText(const QString &text)
{
    // Surrounding spaces are allowed, but " 42 " gives 42 while "42-rc" gives 0, which the update
    // check treats as no build number.
    bool ok = false;
    const qint64 build = text.trimmed().toLongLong(&ok);
    return ok ? build : 0;
}
