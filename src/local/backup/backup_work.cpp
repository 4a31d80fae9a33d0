#include "local/backup/backup_work.h"

#include "local/backup/backup_files.h"
#include "local/backup/restore_swap.h"
#include "util/user_error.h"
#include "util/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace {

// Exports and restores of this process that are running: their files are not leftovers.
std::atomic<int> runningBackupWork{0};

const QString besideRecordSuffix = QStringLiteral(".beside");

void removeRecordedFileBeside(const QString &record)
{
    QFile file(record);
    if (file.open(QIODevice::ReadOnly)) {
        const QString beside = QString::fromUtf8(file.readAll());
        // Only a file of the name the export gives its work files.
        const QString name = QFileInfo(beside).fileName();
        if (QFileInfo(beside).isAbsolute() && name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".part")))
            QFile::remove(beside);
    }
    file.close();
    QFile::remove(record);
}

void writeBesideRecord(const QString &record, const QString &beside)
{
    const QByteArray bytes = beside.toUtf8();
    QFile out(record);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() || !out.flush()
        || ::fsync(out.handle()) != 0)
        throw UserError(QStringLiteral("无法写入文件：%1（%2）").arg(record, out.errorString()));
}

void copyIntoWholeFile(const QString &from, WholeFile &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("无法读取文件：%1（%2）").arg(from, in.errorString()));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(chunk.data(), chunk.size());
        if (read < 0)
            throw UserError(QStringLiteral("无法读取文件：%1（%2）").arg(from, in.errorString()));
        if (read == 0)
            return;
        to.write(QByteArrayView(chunk.constData(), read));
    }
}

} // namespace

BackupWork::BackupWork(const QString &liveDb, const QString &kind)
    : _workFolder(workFolderFor(liveDb)), _journal(RestoreSwap::journalPathFor(liveDb))
{
    sweep(liveDb);
    ++runningBackupWork;
    _path = QDir(_workFolder).filePath(kind + QUuid::createUuid().toString(QUuid::Id128));
    try {
        BackupFiles::makePrivateFolder(_workFolder);
        BackupFiles::makePrivateFolder(_path);
    } catch (...) {
        --runningBackupWork;
        throw;
    }
}

BackupWork::~BackupWork()
{
    // A restore that could neither finish nor undo its swap names files in here: they stay for the
    // next opening of the books to settle.
    if (!QFileInfo::exists(_journal))
        BackupFiles::removeQuietly(_path);
    --runningBackupWork;
    QDir().rmdir(_workFolder); // only when nothing else is in it
}

QString BackupWork::workFolderFor(const QString &liveDb)
{
    const QFileInfo books(liveDb);
    return books.absoluteDir().filePath(QStringLiteral(".backup_work_") + books.completeBaseName());
}

void BackupWork::sweep(const QString &liveDb)
{
    if (runningBackupWork.load() > 0)
        return;
    // An unsettled restore keeps the restored books in here.
    if (QFileInfo::exists(RestoreSwap::journalPathFor(liveDb)))
        return;
    const QString workFolder = workFolderFor(liveDb);
    const QDir folder(workFolder);
    for (const QString &record : folder.entryList({QStringLiteral("*") + besideRecordSuffix}, QDir::Files | QDir::Hidden))
        removeRecordedFileBeside(folder.filePath(record));
    BackupFiles::removeQuietly(workFolder);
}

void BackupWork::placeAt(const QString &file, const QString &target) const
{
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw UserError(QStringLiteral("无法创建文件夹：") + info.absolutePath());
    // Through a symbolic link at the target onto the file it names, as every save goes.
    const QString replaced = WholeFile::linkedFile(target);
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(replaced).constData()) == 0) {
        BackupFiles::syncFolderHolding(replaced);
        return;
    }
    if (errno != EXDEV)
        throw FileWriteError(target, errno);

    // Another file system: the package is copied beside the target and renamed there. The copy's
    // name is recorded first, so that an export killed meanwhile leaves nothing the next sweep
    // would not find.
    const QString beside = WholeFile::temporaryBeside(target);
    const QString record = QDir(_workFolder).filePath(QUuid::createUuid().toString(QUuid::Id128) + besideRecordSuffix);
    writeBesideRecord(record, beside);
    try {
        // The owner's alone from its first byte.
        WholeFile placed(target, 0600, beside);
        copyIntoWholeFile(file, placed);
        placed.commit();
    } catch (...) {
        QFile::remove(record);
        throw;
    }
    QFile::remove(record);
}
