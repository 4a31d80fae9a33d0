/*
 * Picks the installer and the package name for the platform at compile time and binds the exit to
 * QCoreApplication. Only the macOS installer needs a process runner, as it works through system
 * commands.
 */
#include "update/desktop_update_host.h"

#include "update/mac_dmg_installer.h"
#include "update/manual_package_installer.h"
#include "update/process_runner.h"

#include <QCoreApplication>
#include <QDir>

DesktopUpdateHost DesktopUpdateHost::forThisMachine()
{
    DesktopUpdateHost host;
    host.localVersion = LocalAppVersion::running();
#ifdef Q_OS_MACOS
    host.installer = std::make_shared<MacDmgInstaller>(std::make_shared<SystemProcessRunner>());
    host.packageName = QStringLiteral("OrvaneClient.dmg");
#else
    host.installer = std::make_shared<ManualPackageInstaller>();
    host.packageName = QStringLiteral("OrvaneClient.deb");
#endif
    host.exit = [](int exitCode) { QCoreApplication::exit(exitCode); };
    host.tempRoot = QDir::tempPath();
    return host;
}
