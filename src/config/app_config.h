#pragma once

#include <QString>

enum class AppFlavor { user };

// The constant configuration of one build. The server address is a setting of the build.
struct AppConfig {
    AppFlavor flavor = AppFlavor::user;
    QString appName;
    QString apiBaseUrl;

    // The values this build was configured with.
    static const AppConfig &current();
};
