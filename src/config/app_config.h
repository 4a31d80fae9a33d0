#pragma once

#include <QString>

enum class AppFlavor { user };

// The constant configuration of one build. The server address is a setting of the build.
struct AppConfig {
    AppFlavor flavor = AppFlavor::user;
    QString appName;
    QString apiBaseUrl;

    // The values this build was configured with; the environment variable ORVANE_API_BASE_URL, when
    // set at start, replaces the server address.
    static const AppConfig &current();
    // Scheme and host without trailing slashes.
    static QString normalisedBaseUrl(QString url);
};
