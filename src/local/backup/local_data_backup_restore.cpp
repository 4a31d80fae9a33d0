#include "local/backup/local_data_backup.h"

#include "local/attachment_store.h"
#include "local/backup/backup_archive.h"
#include "local/backup/backup_database.h"
#include "local/backup/backup_files.h"
#include "local/backup/backup_manifest.h"
#include "local/backup/backup_work.h"
#include "local/books_hold.h"
#include "local/local_ledger.h"
#include "util/error_wording.h"
#include "util/user_error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <limits>
#include <memory>
#include <optional>

namespace {

// A manifest lists every file of the package: anything beyond this is not one of ours.
constexpr qint64 manifestByteLimit = qint64(64) << 20;

// What the package's checks found; all of it lies in the unpacking folder.
struct CheckedPackage {
    BackupManifestListing listing;
    qint64 unpackedBytes = 0;
};

// An entry may not inflate past the size its manifest gives either.
qint64 sizeLimit(qint64 manifestSize)
{
    return manifestSize < 0 ? std::numeric_limits<qint64>::max() : manifestSize;
}

// Reads the whole package and unpacks only the database and the files the manifest lists, checking
// each against its digest; nothing outside the unpacking folder is written.
CheckedPackage unpackAndCheck(const QString &package, const QString &folder,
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
    // Unpacked beside the live books, which stay until the new ones are in place.
    if (freeSpace(folder) < needed)
        throw UserError(QStringLiteral("磁盘空间不足，无法恢复此备份"));
    progress.start(needed);
    const auto advance = [&progress](qint64 bytes) { progress.advance(bytes); };

    const QDir root(folder);
    const BackupFiles::CopiedFile db =
        reader.extract(BackupPackageNames::database, root.filePath(BackupPackageNames::database),
                       sizeLimit(listing.dbSize), advance);
    if (!listing.dbSha256.isEmpty() && listing.dbSha256 != db.sha256)
        throw UserError(QStringLiteral("账套数据库校验失败，备份可能已损坏"));

    QHash<QString, QString> digests;
    for (const BackupManifestListing::File &file : listing.files) {
        if (!digests.contains(file.path)) {
            const QString target = root.filePath(file.path);
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                throw UserError(QStringLiteral("备份清单含非法路径"));
            digests.insert(file.path, reader.extract(file.path, target, sizeLimit(file.size), advance).sha256);
        }
        if (!file.sha256.isEmpty() && file.sha256 != digests.value(file.path))
            throw UserError(QStringLiteral("文件校验失败：") + file.path);
    }
    BackupDatabase::checkUnpackedCopy(root.filePath(BackupPackageNames::database));
    // The package's attachments folder, also when it holds nothing, is what goes in place.
    BackupFiles::makePrivateFolder(root.filePath(QStringLiteral("attachments")));
    checked.unpackedBytes = needed;
    return checked;
}

} // namespace

QCoro::Task<LocalBackupRestoreResult> LocalDataBackup::restoreBackup(QString packagePath)
{
    if (!QFileInfo(packagePath).isFile())
        throw UserError(QStringLiteral("备份文件不存在"));
    // The package is unpacked and checked beside the books, so that it can go in place by renames.
    const QString liveDb = _ledger.databaseFilePath();
    const QString liveAttachments = AttachmentStore::rootPathForOwner();
    QDir().mkpath(QFileInfo(liveDb).absolutePath());
    const BackupWork work(liveDb, QStringLiteral("restore_"));
    const QString unpacked = work.path();

    const auto freeSpace = _freeSpace;
    BackupProgress *progress = &_progress;
    auto checking = _files.run([packagePath, unpacked, freeSpace, progress] {
        return unpackAndCheck(packagePath, unpacked, freeSpace, *progress);
    });
    const CheckedPackage checked = co_await checking;

    RestoreSwap::Places places;
    places.liveDb = liveDb;
    places.liveAttachments = liveAttachments;
    places.stagedDb = QDir(unpacked).filePath(BackupPackageNames::database);
    places.stagedAttachments = QDir(unpacked).filePath(QStringLiteral("attachments"));
    places.snapshot = QDir(_ledger.supportDirectoryPath())
                          .filePath(QStringLiteral(".backup_rollback_") + QString::number(QDateTime::currentMSecsSinceEpoch()));
    places.leftovers = {unpacked};
    // The restored books are made ready (brought to this version, their attachment paths pointed
    // here) before anything of the live ones changes: putting them in place is then renames only.
    auto preparing = _files.run([stagedDb = places.stagedDb, liveAttachments] {
        return BackupDatabase::prepareRestoredCopy(stagedDb, liveAttachments);
    });
    LocalBackupRestoreResult result;
    result.remappedPathCount = co_await preparing;
    passStep(RestoreStep::remapped);
    auto replacing = replaceBooks(places);
    result.setAsideNote = co_await replacing;
    result.scope = checked.listing.scope;
    result.companyName = checked.listing.companyName;
    co_return result;
}

QCoro::Task<QString> LocalDataBackup::replaceBooks(RestoreSwap::Places places)
{
    // Held until the books are open again: a switch asked for meanwhile (the start-up gate binds
    // the books again on a change of sign-in) would settle and open them in the middle of the swap.
    const BooksHold hold = co_await _ledger.holdBooks();
    if (_ledger.databaseFilePath() != places.liveDb || AttachmentStore::rootPathForOwner() != places.liveAttachments)
        throw UserError(QStringLiteral("登录账号已切换，恢复未进行，本地账簿未作任何改动"));

    co_await _ledger.closeDatabase();
    // A swap that an earlier restore left (its end failed, or it could neither finish nor undo) is
    // settled first, as an opening of the books would: a new journal would write over its record.
    auto settling = _files.run([liveDb = places.liveDb] { return RestoreSwap::settle(liveDb); });
    std::exception_ptr unsettled;
    QString setAside;
    try {
        setAside = RestoreSwap::setAsideNoteFor((co_await settling).setAside);
    } catch (...) {
        unsettled = std::current_exception();
    }
    if (unsettled) {
        co_await _ledger.openAtNextUse();
        throw UserError(errorDisplayText(unsettled) + QStringLiteral("（本次恢复未进行）"));
    }

    auto swap = std::make_shared<std::optional<RestoreSwap>>();
    const RestoreSwap::Probe probe = _stepProbe;
    std::exception_ptr failure;
    try {
        passStep(RestoreStep::closed);
        auto moving = _files.run([swap, places, probe] {
            swap->emplace(places);
            (*swap)->run(probe);
        });
        co_await moving;
        co_await _ledger.reopenDatabase();
        passStep(RestoreStep::reopened);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The package's books are in place and open; what finishing leaves, the journal names and
        // the next restore or opening of the books settles.
        auto finishing = _files.run([swap, probe] { (*swap)->finish(probe); });
        try {
            co_await finishing;
        } catch (...) {
        }
        co_return setAside + (*swap)->setAsideNote();
    }

    co_await _ledger.closeDatabase();
    auto recovering = _files.run([swap, probe] {
        return *swap ? (*swap)->recover(probe) : RestoreSwap::Outcome::oldBooks;
    });
    const RestoreSwap::Outcome outcome = co_await recovering;
    if (*swap)
        setAside += (*swap)->setAsideNote();
    co_await reportFailedSwap(failure, outcome, setAside);
    co_return setAside;
}

QCoro::Task<void> LocalDataBackup::reportFailedSwap(std::exception_ptr failure, RestoreSwap::Outcome outcome,
                                                    QString setAside)
{
    const QString cause = errorDisplayText(failure);
    if (outcome == RestoreSwap::Outcome::unsettled) {
        co_await _ledger.openAtNextUse();
        throw UserError(cause + QStringLiteral("（恢复中断，本地账簿暂时关闭，下次使用时将自动完成或撤销恢复后打开）") + setAside);
    }
    bool open = true;
    try {
        co_await _ledger.reopenDatabase();
    } catch (...) {
        open = false;
    }
    if (!open)
        co_await _ledger.openAtNextUse();
    if (outcome == RestoreSwap::Outcome::oldBooks)
        throw UserError(cause
                        + (open ? QStringLiteral("（本地账簿未作任何改动）")
                                : QStringLiteral("（原有账簿已在原处，但暂时无法打开，下次使用时将自动打开）"))
                        + setAside);
    // Put in place whole and open, the package's books are what the user asked for.
    if (!open)
        throw UserError(cause + QStringLiteral("（已换为备份包中的账簿，原有账簿已删除；账簿暂时无法打开，下次使用时将自动打开）")
                        + setAside);
}
