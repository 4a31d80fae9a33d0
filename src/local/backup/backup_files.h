#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// File work of backup and restore. Everything streams in pieces, so memory stays flat whatever the
// size of the attachments; folders are walked without following links; failures are UserErrors.
namespace BackupFiles {

// Called with the number of bytes just handled.
using Advance = std::function<void(qint64)>;

struct CopiedFile {
    QString sha256; // 64 lower-case hexadecimal digits
    qint64 size = 0;
};

CopiedFile sha256File(const QString &path, const Advance &advance = {});

// Copies a file over any file at target (its folder made), hashing what it copies, on disk when
// it returns.
CopiedFile copyFileHashing(const QString &source, const QString &target, const Advance &advance = {});

// The regular files below folder, relative, "/"-separated, sorted; links and special files are
// left out and linked folders not entered. Empty when the folder does not exist.
QStringList regularFilesBelow(const QString &folder);
qint64 totalSizeBelow(const QString &folder);

// A folder only its owner may enter (created with its ancestors).
void makePrivateFolder(const QString &path);

// Puts the folder that holds path on disk, so that a name just made or renamed in it lasts.
void syncFolderHolding(const QString &path);

// Removes a file or a folder with its contents, ignoring failures.
void removeQuietly(const QString &path);

} // namespace BackupFiles
