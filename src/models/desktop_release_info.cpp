/*
 * Reads a release record from JSON, accepting build and file size as numbers or as text.
 */
#include "models/desktop_release_info.h"

#include "models/json_read.h"

DesktopReleaseInfo DesktopReleaseInfo::fromJson(const QJsonObject &json)
{
    const QJsonValue force = json.value("force_update");
    return DesktopReleaseInfo{
        .version = json::text(json, "version"),
        .build = asInt(json.value("build")),
        .downloadUrl = json::text(json, "download_url"),
        .sha256 = json::text(json, "sha256").toLower(),
        .fileSize = asInt(json.value("file_size")),
        .forceUpdate = (force.isBool() && force.toBool()) || json::isNumberOne(force),
        .notes = json::text(json, "notes"),
    };
}

qint64 DesktopReleaseInfo::asInt(const QJsonValue &value)
{
    // A number with no integer form gives 0.
    if (value.isDouble())
        return json::numberAsInteger(value).value_or(0);
    // Text must be a whole integer: " 42 " gives 42, but the text "12.5" gives 0, while the number
    // 12.5 gives 12.
    bool ok = false;
    const qint64 parsed = json::textOf(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}
