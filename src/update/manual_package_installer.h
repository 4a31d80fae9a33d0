#pragma once

#include "update/update_installer.h"

#include <functional>

// Where no package can be installed automatically: the verified package is opened with the
// desktop's default program and the user is told to finish by hand.
class ManualPackageInstaller : public UpdateInstaller {
public:
    using Opener = std::function<void(const QString &path)>;

    // Without an opener, the desktop's default program for the file.
    explicit ManualPackageInstaller(Opener opener = {});

    // Always ends with the manual-install failure, after the package was handed to the opener.
    QCoro::Task<> install(QString packagePath) override;

private:
    Opener _opener;
};
