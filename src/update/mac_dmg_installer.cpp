/*
 * Installs a disk image by running hdiutil, rm, ditto and mv one after another through the process
 * runner. install() attaches the image, lets copyIntoApplications() do the replacement and then
 * detaches, with the mount point from hdiutil's output linking the steps. When attaching, finding
 * the bundle, copying or replacing fails, the image is opened for the user and an UpdateFailure
 * says what to do by hand. The installed application is not touched before the staging copy has
 * succeeded.
 */
#include "update/mac_dmg_installer.h"

#include "api/api_exception.h"
#include "update/process_runner.h"
#include "update/update_errors.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

const QString kHdiutil = QStringLiteral("hdiutil");
const QString kOpen = QStringLiteral("open");
const QString kRm = QStringLiteral("rm");

} // namespace

MacDmgInstaller::MacDmgInstaller(std::shared_ptr<ProcessRunner> runner, QString fileSystemRoot)
    : _runner(std::move(runner)), _fileSystemRoot(std::move(fileSystemRoot))
{
}

std::optional<QString> MacDmgInstaller::parseMacMountPoint(const QString &output)
{
    static const QString volumes = QStringLiteral("/Volumes/");
    const QStringList lines = output.split(u'\n');
    // Searches from the last line up. Everything after the match is kept, so a volume name with
    // spaces survives: a line ending in "/Volumes/My App 1" gives that whole path.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const qsizetype at = line->indexOf(volumes);
        if (at >= 0)
            return line->mid(at).trimmed();
    }
    return std::nullopt;
}

std::optional<QString> MacDmgInstaller::findAppBundle(const QString &mountPoint)
{
    const QDir dir(mountPoint);
    if (!dir.exists())
        return std::nullopt;
    // Unsorted, so with several bundles in the image the one found first depends on the file
    // system's order.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                    QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && entry.filePath().endsWith(QLatin1String(".app")))
            return entry.filePath();
    }
    return std::nullopt;
}

QCoro::Task<> MacDmgInstaller::install(QString imagePath)
{
    const QStringList attachArgs{QStringLiteral("attach"), QStringLiteral("-nobrowse"), QStringLiteral("-readonly"),
                                 imagePath};
    const ProcessOutcome attach = co_await _runner->run(kHdiutil, attachArgs);
    // A failed command and output without a mount point are handled alike, as both leave nothing
    // to copy from. No detach follows, since the detach command needs that mount point.
    const std::optional<QString> mountPoint =
        attach.succeeded() ? parseMacMountPoint(QString::fromUtf8(attach.standardOutput)) : std::nullopt;
    if (!mountPoint) {
        openForManualInstall(imagePath);
        throw UpdateFailure(update_text::manualInstall);
    }

    // The image is detached whatever happened while it was attached.
    std::exception_ptr failure;
    // A coroutine cannot co_await inside a catch block, so the exception is stored, the detach
    // runs after the block, and the exception is thrown again at the end.
    try {
        co_await copyIntoApplications(imagePath, *mountPoint);
    } catch (...) {
        failure = std::current_exception();
    }
    const QStringList detachArgs{QStringLiteral("detach"), *mountPoint, QStringLiteral("-quiet")};
    // The outcome is ignored: a failed detach neither turns a finished install into a failure nor
    // hides the stored one.
    co_await _runner->run(kHdiutil, detachArgs);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> MacDmgInstaller::copyIntoApplications(QString imagePath, QString mountPoint)
{
    const QString installed = QString::fromUtf8(kInstalledApp);
    const QString staging = QString::fromUtf8(kStagingApp);
    // The prefix is used only for looking into the image. It is empty by default, which leaves the
    // real mount point.
    const std::optional<QString> bundle = findAppBundle(_fileSystemRoot + mountPoint);
    if (!bundle) {
        openForManualInstall(imagePath);
        throw UpdateFailure(update_text::manualInstall);
    }

    // A staging copy left by an earlier attempt would be merged into by ditto.
    const QStringList clearStaging{QStringLiteral("-rf"), staging};
    // The result is not checked; with -f, a staging copy that does not exist is no error for rm.
    co_await _runner->run(kRm, clearStaging);
    const QStringList dittoArgs{*bundle, staging};
    const bool copied = co_await runOk(QStringLiteral("ditto"), dittoArgs);
    if (!copied) {
        co_await _runner->run(kRm, clearStaging);
        openForManualInstall(imagePath);
        throw UpdateFailure(update_text::copyFailed);
    }

    // Only a complete copy replaces the installed application.
    const QStringList removeInstalled{QStringLiteral("-rf"), installed};
    const QStringList moveStaging{staging, installed};
    // The old bundle must be gone before the move: mv with an existing directory as its target
    // would put the staging copy inside it instead of replacing it. So mv runs only when rm
    // succeeded.
    bool replaced = co_await runOk(kRm, removeInstalled);
    if (replaced)
        replaced = co_await runOk(QStringLiteral("mv"), moveStaging);
    if (!replaced) {
        openForManualInstall(imagePath);
        throw UpdateFailure(update_text::copyFailed);
    }
    // Starts the copy in the Applications folder, not the one in the image, so the image can be
    // detached afterwards.
    _runner->startDetached(kOpen, {installed});
}

QCoro::Task<bool> MacDmgInstaller::runOk(QString program, QStringList arguments)
{
    const ProcessOutcome outcome = co_await _runner->run(program, arguments);
    co_return outcome.succeeded();
}

void MacDmgInstaller::openForManualInstall(const QString &imagePath)
{
    _runner->startDetached(kOpen, {imagePath});
}
