#pragma once

#include "update/update_installer.h"

#include <functional>

// Where no package can be installed automatically: the verified package is opened with the
// desktop's default program and the user is told to finish by hand, or, when nothing opens it,
// where it was saved.
class ManualPackageInstaller : public UpdateInstaller {
public:
    // Whether a program took the file.
    using Opener = std::function<bool(const QString &path)>;

    // Without an opener, the desktop's default program for the file.
    explicit ManualPackageInstaller(Opener opener = {});

    // Always ends with an UpdateFailure: the package opened, or where it lies.
    QCoro::Task<> install(QString packagePath) override;

private:
    Opener _opener;
};
