#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The latest desktop release the server publishes for a platform.
struct DesktopReleaseInfo {
    QString version;
    qint64 build = 0;
    QString downloadUrl;
    QString sha256; // lower-cased hex, untrimmed
    qint64 fileSize = 0;
    bool forceUpdate = false;
    QString notes;

    static DesktopReleaseInfo fromJson(const QJsonObject &json);

    // An integer unchanged, another number truncated, anything else parsed from its text form; 0 when
    // that fails.
    static qint64 asInt(const QJsonValue &value);

    bool operator==(const DesktopReleaseInfo &) const = default;
};
