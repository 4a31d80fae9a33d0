#pragma once

#include "update/local_app_version.h"

#include <QString>

#include <functional>
#include <memory>

class UpdateInstaller;

// What an update needs of the machine it runs on. Tests replace the installer, the exit and the
// folder that downloads go to.
struct DesktopUpdateHost {
    LocalAppVersion localVersion;
    std::shared_ptr<UpdateInstaller> installer;
    std::function<void(int exitCode)> exit;
    QString tempRoot;    // each download gets a fresh private folder in here
    QString packageName; // the fixed name of the downloaded package

    // The running build on this platform: disk images installed with the system's commands on
    // macOS, packages opened for a manual install elsewhere; the application exits its event loop.
    static DesktopUpdateHost forThisMachine();
};
