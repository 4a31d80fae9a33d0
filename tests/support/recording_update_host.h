#pragma once

#include "api/api_exception.h"
#include "update/desktop_update_host.h"
#include "update/update_installer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// An installer that keeps what it was handed: the package's path and its bytes at that moment.
// With a failure set, it ends with that failure instead of succeeding.
class RecordingUpdateInstaller : public UpdateInstaller {
public:
    QCoro::Task<> install(QString packagePath) override
    {
        QFile file(packagePath);
        installed.append({packagePath, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
        if (failure)
            throw *failure;
        co_return;
    }

    struct Call {
        QString path;
        QByteArray content;
    };
    QList<Call> installed;
    std::optional<ApiException> failure;
};

// A host over a temporary folder of the test's own, with the recording installer and an exit that
// is only counted.
struct RecordingUpdateHost {
    RecordingUpdateHost(qint64 build, QString version)
    {
        host.localVersion = {build, std::move(version)};
        host.installer = installer;
        host.exit = [this](int code) { exitCodes.append(code); };
        host.tempRoot = temp.path();
        host.packageName = QStringLiteral("OrvaneClient.deb");
    }

    // What the downloads left behind in the temporary folder.
    QStringList leftovers() const
    {
        QStringList names;
        QDirIterator it(temp.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(QDir(temp.path()).relativeFilePath(it.next()));
        names.sort();
        return names;
    }

    QTemporaryDir temp;
    std::shared_ptr<RecordingUpdateInstaller> installer = std::make_shared<RecordingUpdateInstaller>();
    QList<int> exitCodes;
    DesktopUpdateHost host;
};
