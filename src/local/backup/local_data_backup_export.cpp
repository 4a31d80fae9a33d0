#include "local/backup/local_data_backup.h"

#include "local/attachment_store.h"
#include "local/backup/backup_archive.h"
#include "local/backup/backup_database.h"
#include "local/backup/backup_files.h"
#include "local/backup/backup_manifest.h"
#include "local/backup/backup_work.h"
#include "local/books_hold.h"
#include "local/db/sql_error.h"
#include "local/local_ledger.h"
#include "util/local_timestamp.h"
#include "util/user_error.h"
#include "util/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

#include <unistd.h>

namespace {

// The system's error behind a write SQLite could not make, 0 for any other failure.
int exportStagedCopyWriteErrno(const SqlError &error)
{
    if (error.code() == SQLITE_FULL)
        return error.systemErrno() != 0 ? error.systemErrno() : ENOSPC;
    switch (error.extendedCode()) {
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
        return error.systemErrno();
    default:
        return 0;
    }
}

struct ExportSources {
    QString attachments; // the folder whose files go under stagedPrefix
    QString stagedPrefix; // "attachments/" or "attachments/<company folder>/"
};

ExportSources exportSourcesFor(const QString &taxId)
{
    const QString root = AttachmentStore::rootPathForOwner();
    if (taxId.isEmpty())
        return {root, BackupPackageNames::attachmentsPrefix};
    const QString segment = AttachmentStore::safeSegment(taxId);
    return {QDir(root).filePath(segment), BackupPackageNames::attachmentsPrefix + segment + u'/'};
}

void writeManifestFile(const QString &path, const QByteArray &json)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(json) != json.size() || !file.flush()
        || ::fsync(file.handle()) != 0)
        throw UserError(QStringLiteral("无法写入备份清单：") + file.errorString());
}

// Copies the attachments into the staging folder under their entry names, sorted by name. A file
// gone between the listing and its copy was removed with its record before the database is copied,
// so it is left out.
std::vector<BackupFileRecord> exportStageAttachments(const ExportSources &sources, const QString &staging,
                                                     const BackupFiles::Advance &advance)
{
    BackupFiles::makePrivateFolder(QDir(staging).filePath(QStringLiteral("attachments")));
    std::vector<BackupFileRecord> files;
    for (const QString &relative : BackupFiles::regularFilesBelow(sources.attachments)) {
        const QString entryName = sources.stagedPrefix + relative;
        const QString source = QDir(sources.attachments).filePath(relative);
        try {
            const BackupFiles::CopiedFile copied =
                BackupFiles::copyFileHashing(source, QDir(staging).filePath(entryName), advance);
            files.push_back({entryName, copied.sha256, copied.size});
        } catch (const UserError &) {
            if (QFileInfo::exists(source))
                throw;
        }
    }
    std::sort(files.begin(), files.end(), [](const BackupFileRecord &a, const BackupFileRecord &b) { return a.path < b.path; });
    return files;
}

} // namespace

QCoro::Task<std::optional<QString>> LocalDataBackup::exportBackup(std::optional<QString> companyName,
                                                                  std::optional<QString> taxId)
{
    const QString tax = taxId.value_or(QString()).trimmed();
    const QString name = companyName.value_or(QString()).trimmed();
    const QString suggested = suggestedFileName(name, tax, QDateTime::currentDateTime());
    const std::optional<QString> target = co_await pickSavePath(suggested);
    if (!target)
        co_return std::nullopt;
    try {
        co_await writePackage(*target, tax, name);
    } catch (const FileWriteError &error) {
        // Whichever file of the work the disk refused, the user chose only the package.
        throw FileWriteError(*target, error.code());
    }
    co_return target;
}

QCoro::Task<void> LocalDataBackup::writePackage(QString target, QString taxId, QString companyName)
{
    // Held for the whole run: a restore, a clear or a switch asked for meanwhile waits for the
    // package, and no store into the attachments begins, so its database and its files are of
    // the same books.
    const BooksHold hold = co_await _ledger.holdBooks();
    // Everything is made in the work folder beside the books and the finished package then put at
    // target in one step, so a killed export leaves nothing beside target or in the system's
    // temporary folder, and the work folder is swept when the books open next.
    const QString livePath = _ledger.databaseFilePath();
    const BackupWork work(livePath, QStringLiteral("export_"));
    const QString staging = work.path();
    co_await _ledger.checkpointWal();
    if (!QFileInfo(livePath).isFile())
        throw UserError(QStringLiteral("本地账套库不存在，无法备份"));
    const ExportSources sources = exportSourcesFor(taxId);
    const qint64 workBytes = QFileInfo(livePath).size() + BackupFiles::totalSizeBelow(sources.attachments);
    // Each byte is handled twice: staged (copied and hashed), then packed.
    _progress.start(2 * workBytes);
    BackupProgress *progress = &_progress;

    // The files before the database: a purge removes a file after its record, so every file that
    // the copied database names was there when the files were copied.
    auto stagingFiles = _files.run([sources, staging, progress] {
        return exportStageAttachments(sources, staging, [progress](qint64 bytes) { progress->advance(bytes); });
    });
    std::vector<BackupFileRecord> files = co_await stagingFiles;

    const QString stagedDb = QDir(staging).filePath(BackupPackageNames::database);
    auto copying = _ledger.withDb([stagedDb, progress](SqliteDatabase &db) {
        std::unique_ptr<SqliteDatabase> copy = SqliteDatabase::open(stagedDb);
        qint64 reported = 0;
        try {
            db.backupInto(*copy, [&reported, progress](qint64 done, qint64) {
                progress->advance(done - reported);
                reported = done;
            });
        } catch (const SqlError &error) {
            // The books are only read here: a refused write is the copy's, on its way to the package.
            if (const int code = exportStagedCopyWriteErrno(error))
                throw FileWriteError(stagedDb, code);
            throw;
        }
    });
    co_await copying;

    // The work ends with this coroutine, not with a copy of the task's function on the file thread.
    const BackupWork *placer = &work;
    auto packing = _files.run([=, files = std::move(files)] {
        BackupDatabase::prepareStagedCopy(stagedDb, taxId);
        const BackupFiles::CopiedFile db = BackupFiles::sha256File(stagedDb);
        BackupManifest manifest;
        manifest.createdAt = localTimestampNow();
        manifest.scope = taxId.isEmpty() ? QStringLiteral("all") : QStringLiteral("company");
        manifest.taxId = taxId;
        manifest.companyName = companyName;
        manifest.dbSha256 = db.sha256;
        manifest.dbSize = db.size;
        manifest.files = files;

        std::vector<BackupArchiveWriter::Entry> entries{{BackupPackageNames::database, stagedDb}};
        for (const BackupFileRecord &file : files)
            entries.push_back({file.path, QDir(staging).filePath(file.path)});
        const QString manifestPath = QDir(staging).filePath(BackupPackageNames::manifest);
        writeManifestFile(manifestPath, manifest.toJson());
        entries.push_back({BackupPackageNames::manifest, manifestPath});

        const qint64 packedFrom = progress->total() / 2;
        const QString packed = QDir(staging).filePath(QStringLiteral("package.obak"));
        BackupArchiveWriter::write(packed, target, entries, [progress, packedFrom](double fraction) {
            progress->setDone(packedFrom + qint64(fraction * double(packedFrom)));
        });
        placer->placeAt(packed, target);
    });
    co_await packing;
}
