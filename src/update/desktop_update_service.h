#pragma once

#include "api/desktop_update_api.h"
#include "update/desktop_update_check_result.h"
#include "update/desktop_update_host.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class ApiClient;

// Finds out whether a newer desktop release exists, and downloads, verifies and installs it.
// Made for one use; keeps nothing between uses.
class DesktopUpdateService {
public:
    explicit DesktopUpdateService(ApiClient &client, DesktopUpdateHost host = DesktopUpdateHost::forThisMachine());

    LocalAppVersion localVersion() const { return _host.localVersion; }

    // Fails with the ApiException of the release query.
    QCoro::Task<DesktopUpdateCheckResult> check();

    // Negative when a is the older version, 0 when equal, positive when a is newer. Pre-release and
    // build suffixes are ignored; a piece that is not a number counts as 0.
    static int compareSemver(const QString &a, const QString &b);

    // Downloads the release into a fresh private folder, checks its SHA-256 and only then installs
    // it and ends the program. onProgress receives fractions of the download, 1.0 once verified.
    QCoro::Task<> downloadAndInstall(DesktopReleaseInfo release, std::function<void(double)> onProgress);

    // The name the package is saved under: the fixed name with the extension of the address's
    // file when that is a known package type (".tar.gz" stays ".tar.gz"), else the fixed name.
    // Nothing else of the address reaches the name.
    static QString packageFileName(const QString &downloadUrl, const QString &fixedName);

private:
    QCoro::Task<> installAndExit(QString path);

    ApiClient &_client;
    DesktopUpdateApi _api;
    DesktopUpdateHost _host;
};
