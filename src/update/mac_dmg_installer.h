#pragma once

#include "update/update_installer.h"

#include <QString>

#include <memory>
#include <optional>

class ProcessRunner;

// Installs a disk image over the application in the Applications folder: attach the image, copy the
// bundle next to the installed one, swap only once the copy is complete, start the new copy, detach.
class MacDmgInstaller : public UpdateInstaller {
public:
    static constexpr const char *kInstalledApp = "/Applications/Orvane财务智能体.app";
    // Beside the installed application, so the final move is a rename; hidden from the Finder.
    static constexpr const char *kStagingApp = "/Applications/.Orvane财务智能体.app.updating";

    // fileSystemRoot prefixes the mount point where the installer looks into the image itself
    // (tests point it at a folder of their own); the commands always get the real paths.
    explicit MacDmgInstaller(std::shared_ptr<ProcessRunner> runner, QString fileSystemRoot = QString());

    QCoro::Task<> install(QString imagePath) override;

    // The mount point in hdiutil's attach output: from "/Volumes/" to the end of the last line
    // that has it, trimmed.
    static std::optional<QString> parseMacMountPoint(const QString &output);
    // The first direct entry of the folder that is a directory named *.app.
    static std::optional<QString> findAppBundle(const QString &mountPoint);

private:
    QCoro::Task<> copyIntoApplications(QString imagePath, QString mountPoint);
    QCoro::Task<bool> runOk(QString program, QStringList arguments);
    void openForManualInstall(const QString &imagePath);

    std::shared_ptr<ProcessRunner> _runner;
    QString _fileSystemRoot;
};
