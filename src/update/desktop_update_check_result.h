#pragma once

#include "models/desktop_release_info.h"

#include <QString>

// What a check found: the running version name, the latest release and whether it is newer.
struct DesktopUpdateCheckResult {
    QString local;
    DesktopReleaseInfo remote;
    bool hasUpdate = false;
};
