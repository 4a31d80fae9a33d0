#pragma once

#include <QString>

// The one place where backups and restores keep their work files: a folder of the user's own beside
// the books, never the system's temporary folder. A killed export or restore leaves its files there
// (or, for a package being copied beside its chosen path on another disk, the name of that file),
// and sweep() removes them when the books are next opened or the next backup or restore begins.
class BackupWork {
public:
    // A fresh private folder for one export or restore (its name begins with kind) inside the work
    // folder of the books at liveDb, after sweeping what earlier work left there.
    BackupWork(const QString &liveDb, const QString &kind);
    // Removes the folder with everything in it, unless a restore journal of the books names it.
    ~BackupWork();
    BackupWork(const BackupWork &) = delete;
    BackupWork &operator=(const BackupWork &) = delete;

    const QString &path() const { return _path; }

    // Puts a finished file at target in one step: a rename, or on another disk a copy made beside
    // target under a name recorded here first, then renamed over target. A failure leaves target
    // as it was.
    void placeAt(const QString &file, const QString &target) const;

    // Beside the books, so that the restored books move into place by a rename.
    static QString workFolderFor(const QString &liveDb);
    // Removes the work folder of the books at liveDb with the files it names beside export
    // targets; nothing while other work of this process runs or a restore of them is unsettled.
    static void sweep(const QString &liveDb);

private:
    QString _workFolder;
    QString _journal; // of a restore of the books, which may name files in here
    QString _path;
};
