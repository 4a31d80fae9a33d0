#pragma once

#include "local/backup/backup_progress.h"
#include "local/backup/restore_swap.h"
#include "local/db/ledger_worker.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class LocalLedger;

// What a successful restore reports.
struct LocalBackupRestoreResult {
    QString scope;       // the manifest's scope, "all" when it has none
    QString companyName; // empty when the manifest has none
    int remappedPathCount = 0;
    // The sentence naming where something found in the books' place was moved aside, or empty.
    QString setAsideNote;
};

// The signed-in user's local books as one backup package (.obak: a ZIP of the database copy, the
// attachments and a manifest with SHA-256 digests), and the restore of such a package over them.
//
// A package is hostile until proven: a restore reads and checks everything first (names, manifest,
// digests, free space, the database's integrity) and changes nothing before. The new files are
// unpacked beside the live ones and renamed in once the old ones are in a snapshot, each rename
// journalled (RestoreSwap); a failure puts the snapshot back, or settles the swap forward when it
// cannot, and opens the books again (at their next use when they cannot open yet), and a restore
// killed part-way is settled when the books are next opened. An export, like the swap of a
// restore, holds the books (LocalLedger::holdBooks) for its whole run: a restore, a clear or a
// switch asked for meanwhile waits for it, and no store begins. Work files live in the books'
// work folder (BackupWork). File work runs on a thread of its own and the database copy on the
// ledger's worker, so the window stays responsive.
class LocalDataBackup {
public:
    using RestoreStep = ::RestoreStep;

    explicit LocalDataBackup(LocalLedger &ledger);
    ~LocalDataBackup();

    // progress(bytes done, bytes in all), heard on the thread that made this object.
    void setProgress(BackupProgress::Sink progress);
    // Bytes free for a folder; the file system's own answer unless replaced.
    void setFreeSpaceProbe(std::function<qint64(const QString &folder)> probe);
    // Called as the restore passes each step of replacing the books; what it throws fails the restore.
    void setRestoreStepProbe(std::function<void(RestoreStep)> probe);

    // Asks where to save, then writes a package of all companies (blank tax id) or of one company.
    // None when the user cancelled the save dialog.
    QCoro::Task<std::optional<QString>> exportBackup(std::optional<QString> companyName, std::optional<QString> taxId);

    // None when the user cancelled; fails for a file that is neither .obak nor .zip.
    QCoro::Task<std::optional<QString>> pickBackupPackage();
    QCoro::Task<LocalBackupRestoreResult> restoreBackup(QString packagePath);

    // The name proposed in the save dialog.
    static QString suggestedFileName(const QString &companyName, const QString &taxId, const QDateTime &localTime);
    // A company name (or the tax id when the name is blank) made fit for a file name, at most 40 characters.
    static QString safeFileStem(const QString &companyName, const QString &taxId);
    // 20240305_140322
    static QString fileStamp(const QDateTime &localTime);

private:
    QCoro::Task<std::optional<QString>> pickSavePath(QString suggestedName);
    QCoro::Task<void> writePackage(QString target, QString taxId, QString companyName);
    // Swaps the unpacked books in; on a failure puts the old ones back. Returns the sentence that
    // names where something found in the books' place went, empty when nothing was.
    QCoro::Task<QString> replaceBooks(RestoreSwap::Places places);
    // After a swap failed and was recovered: opens the books that are in place and fails with the
    // cause, which books those are and where the undo put what it found in its way (setAside), or
    // returns when they are the package's, open.
    QCoro::Task<void> reportFailedSwap(std::exception_ptr failure, RestoreSwap::Outcome outcome, QString setAside);
    void passStep(RestoreStep step) const;

    LocalLedger &_ledger;
    BackupProgress _progress;
    std::function<qint64(const QString &)> _freeSpace;
    std::function<void(RestoreStep)> _stepProbe;
    LedgerWorker _files; // a thread for the file work, apart from the ledger's
};
