#pragma once

#include <QString>

// The running program's version as its package states it.
struct LocalAppVersion {
    qint64 build = 0; // 0 when the build number is not a number
    QString version;

    // The values this build was made with.
    static LocalAppVersion running();
    // A build number as its text; 0 when it is not a decimal integer.
    static qint64 buildFromText(const QString &text);
};
