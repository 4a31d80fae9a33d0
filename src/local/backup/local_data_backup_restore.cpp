#include "local/backup/local_data_backup.h"

#include "local/attachment_store.h"
#include "local/backup/backup_archive.h"
#include "local/backup/backup_database.h"
#include "local/backup/backup_files.h"
#include "local/backup/backup_manifest.h"
#include "local/local_ledger.h"
#include "util/user_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>

#include <array>
#include <memory>

namespace {

// The database file and the companions SQLite may keep beside it.
constexpr std::array<const char *, 4> restoreDbEndings = {"", "-wal", "-shm", "-journal"};

// A manifest lists every file of the package: anything beyond this is not one of ours.
constexpr qint64 manifestByteLimit = qint64(64) << 20;

// What the package's checks found; all of it lies in the unpacking folder.
struct CheckedPackage {
    BackupManifestListing listing;
    qint64 unpackedBytes = 0;
};

bool onSameFileSystem(const QString &a, const QString &b)
{
    const QStorageInfo first(a), second(b);
    return first.isValid() && second.isValid() && first.device() == second.device();
}

// Reads the whole package and unpacks only the database and the files the manifest lists, checking
// each against its digest; nothing outside the unpacking folder is written.
CheckedPackage unpackAndCheck(const QString &package, const QString &folder, const QString &liveFolder,
                              const std::function<qint64(const QString &)> &freeSpace, BackupProgress &progress)
{
    BackupArchiveReader reader(package);
    if (reader.declaredSize(BackupPackageNames::manifest) < 0)
        throw UserError(QStringLiteral("不是有效的Orvane备份包（缺少 manifest）"));
    CheckedPackage checked;
    checked.listing = BackupManifestListing::parse(reader.read(BackupPackageNames::manifest, manifestByteLimit));
    const BackupManifestListing &listing = checked.listing;

    const qint64 dbBytes = reader.declaredSize(BackupPackageNames::database);
    if (dbBytes < 0)
        throw UserError(QStringLiteral("备份包缺少账套数据库"));
    qint64 needed = dbBytes;
    QSet<QString> listed;
    for (const BackupManifestListing::File &file : listing.files) {
        const qint64 size = reader.declaredSize(file.path);
        if (size < 0)
            throw UserError(QStringLiteral("备份缺少文件：") + file.path);
        if (!listed.contains(file.path))
            needed += size;
        listed.insert(file.path);
    }
    // Unpacked here, then staged beside the live books: both places must hold it all.
    const bool shared = onSameFileSystem(folder, liveFolder);
    if (freeSpace(folder) < (shared ? 2 * needed : needed) || freeSpace(liveFolder) < (shared ? 2 * needed : needed))
        throw UserError(QStringLiteral("磁盘空间不足，无法恢复此备份"));
    progress.start(needed);
    const auto advance = [&progress](qint64 bytes) { progress.advance(bytes); };

    const QDir root(folder);
    const BackupFiles::CopiedFile db =
        reader.extract(BackupPackageNames::database, root.filePath(BackupPackageNames::database), advance);
    if (!listing.dbSha256.isEmpty() && listing.dbSha256 != db.sha256)
        throw UserError(QStringLiteral("账套数据库校验失败，备份可能已损坏"));

    QHash<QString, QString> digests;
    for (const BackupManifestListing::File &file : listing.files) {
        if (!digests.contains(file.path)) {
            const QString target = root.filePath(file.path);
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                throw UserError(QStringLiteral("备份清单含非法路径"));
            digests.insert(file.path, reader.extract(file.path, target, advance).sha256);
        }
        if (!file.sha256.isEmpty() && file.sha256 != digests.value(file.path))
            throw UserError(QStringLiteral("文件校验失败：") + file.path);
    }
    BackupDatabase::checkUnpackedCopy(root.filePath(BackupPackageNames::database));
    checked.unpackedBytes = needed;
    return checked;
}

} // namespace

// Where the replaced books went and what is already in place; the rollback undoes exactly that.
struct LocalDataBackup::RestoreSwap {
    QString liveDb;
    QString liveAttachments;
    QString stagedDb;
    QString stagedAttachments;
    QString snapshot;
    std::array<bool, 4> dbMoved{};
    bool attachmentsMoved = false;
    bool newDbIn = false;
    bool newAttachmentsIn = false;

    QString snapshotDb(size_t ending) const
    {
        return QDir(snapshot).filePath(BackupPackageNames::database + QLatin1String(restoreDbEndings[ending]));
    }
    QString liveDbFile(size_t ending) const { return liveDb + QLatin1String(restoreDbEndings[ending]); }
    QString snapshotAttachments() const { return QDir(snapshot).filePath(QStringLiteral("attachments")); }

    void takeSnapshot()
    {
        BackupFiles::makePrivateFolder(snapshot);
        for (size_t i = 0; i < restoreDbEndings.size(); ++i) {
            if (QFileInfo::exists(liveDbFile(i))) {
                BackupFiles::moveTo(liveDbFile(i), snapshotDb(i));
                dbMoved[i] = true;
            }
        }
        if (QFileInfo::exists(liveAttachments)) {
            BackupFiles::moveTo(liveAttachments, snapshotAttachments());
            attachmentsMoved = true;
        }
    }

    // Throws when a part of the snapshot cannot go back; the snapshot then stays where it is.
    void putBack()
    {
        if (newAttachmentsIn)
            BackupFiles::removeQuietly(liveAttachments);
        if (newDbIn)
            for (size_t i = 0; i < restoreDbEndings.size(); ++i)
                BackupFiles::removeQuietly(liveDbFile(i));
        for (size_t i = 0; i < restoreDbEndings.size(); ++i)
            if (dbMoved[i])
                BackupFiles::moveTo(snapshotDb(i), liveDbFile(i));
        if (attachmentsMoved)
            BackupFiles::moveTo(snapshotAttachments(), liveAttachments);
        BackupFiles::removeQuietly(snapshot);
    }
};

QCoro::Task<LocalBackupRestoreResult> LocalDataBackup::restoreBackup(QString packagePath)
{
    if (!QFileInfo(packagePath).isFile())
        throw UserError(QStringLiteral("备份文件不存在"));
    const QString unpacked = BackupFiles::makeTemporaryFolder(QStringLiteral("orvane_restore_"));
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());

    auto swap = std::make_shared<RestoreSwap>();
    swap->liveDb = _ledger.databaseFilePath();
    swap->liveAttachments = AttachmentStore::rootPathForOwner();
    const QString dbStaging = QFileInfo(swap->liveDb).absoluteDir().filePath(QStringLiteral(".backup_restore_") + stamp);
    const QString attachmentsStaging =
        QFileInfo(swap->liveAttachments).absoluteDir().filePath(QStringLiteral(".backup_restore_") + stamp);
    swap->stagedDb = QDir(dbStaging).filePath(BackupPackageNames::database);
    swap->stagedAttachments = QDir(attachmentsStaging).filePath(QStringLiteral("attachments"));
    swap->snapshot = QDir(_ledger.supportDirectoryPath()).filePath(QStringLiteral(".backup_rollback_") + stamp);

    LocalBackupRestoreResult result;
    std::exception_ptr failure;
    try {
        const QString liveFolder = QFileInfo(swap->liveDb).absolutePath();
        QDir().mkpath(liveFolder);
        const auto freeSpace = _freeSpace;
        BackupProgress *progress = &_progress;
        auto checking = _files.run([packagePath, unpacked, liveFolder, freeSpace, progress] {
            return unpackAndCheck(packagePath, unpacked, liveFolder, freeSpace, *progress);
        });
        const CheckedPackage checked = co_await checking;
        result.scope = checked.listing.scope;
        result.companyName = checked.listing.companyName;

        // The new books wait beside the live ones, so that putting them in place is a rename.
        auto staging = _files.run([swap, unpacked, dbStaging, attachmentsStaging] {
            BackupFiles::makePrivateFolder(dbStaging);
            BackupFiles::makePrivateFolder(attachmentsStaging);
            BackupFiles::moveTo(QDir(unpacked).filePath(BackupPackageNames::database), swap->stagedDb);
            const QString unpackedAttachments = QDir(unpacked).filePath(QStringLiteral("attachments"));
            if (QFileInfo(unpackedAttachments).isDir())
                BackupFiles::moveTo(unpackedAttachments, swap->stagedAttachments);
            else
                BackupFiles::makePrivateFolder(swap->stagedAttachments);
        });
        co_await staging;
        result.remappedPathCount = co_await replaceBooks(swap);
    } catch (...) {
        failure = std::current_exception();
    }
    BackupFiles::removeQuietly(unpacked);
    BackupFiles::removeQuietly(dbStaging);
    BackupFiles::removeQuietly(attachmentsStaging);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<int> LocalDataBackup::replaceBooks(std::shared_ptr<RestoreSwap> swap)
{
    int remapped = 0;
    std::exception_ptr failure;
    bool snapshotBegun = false;
    try {
        co_await _ledger.closeDatabase();
        passStep(RestoreStep::closed);
        snapshotBegun = true;
        auto snapshotting = _files.run([swap] { swap->takeSnapshot(); });
        co_await snapshotting;
        passStep(RestoreStep::snapshotTaken);
        auto database = _files.run([swap] {
            BackupFiles::moveTo(swap->stagedDb, swap->liveDb);
            swap->newDbIn = true;
        });
        co_await database;
        passStep(RestoreStep::databaseReplaced);
        auto attachments = _files.run([swap] {
            BackupFiles::moveTo(swap->stagedAttachments, swap->liveAttachments);
            swap->newAttachmentsIn = true;
        });
        co_await attachments;
        passStep(RestoreStep::attachmentsReplaced);
        co_await _ledger.reopenDatabase();
        passStep(RestoreStep::reopened);
        const QString root = swap->liveAttachments;
        remapped = co_await _ledger.remapAttachmentAbsolutePaths(root);
        passStep(RestoreStep::remapped);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        BackupFiles::removeQuietly(swap->snapshot);
        co_return remapped;
    }

    // Back to the books as they were; the first failure is what the caller hears.
    co_await _ledger.closeDatabase();
    bool putBack = true;
    if (snapshotBegun) {
        auto restoring = _files.run([swap] { swap->putBack(); });
        try {
            co_await restoring;
        } catch (...) {
            putBack = false;
        }
    }
    if (putBack) {
        try {
            co_await _ledger.reopenDatabase();
        } catch (...) {
        }
    }
    std::rethrow_exception(failure);
}
