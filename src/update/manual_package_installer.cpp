/*
 * Hands the package to an opener and reports the result as an UpdateFailure in both cases, so the
 * caller never goes on to exit the program.
 */
#include "update/manual_package_installer.h"

#include "api/api_exception.h"
#include "update/update_errors.h"

#include <QDesktopServices>
#include <QUrl>

ManualPackageInstaller::ManualPackageInstaller(Opener opener) : _opener(std::move(opener))
{
    if (!_opener)
        _opener = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

QCoro::Task<> ManualPackageInstaller::install(QString packagePath)
{
    if (_opener(packagePath))
        throw UpdateFailure(update_text::openedPackage);
    throw UpdateFailure(update_text::savedPackage(packagePath));
    // Never reached, but it makes this function a coroutine, so the failure is delivered through
    // the awaited task.
    co_return;
}
