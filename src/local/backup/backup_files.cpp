/*
 * Hashing and copying run the same loop: read a piece, handle it, add it to the size, tell
 * advance, and stop when a read gives 0 bytes. A failed open, read or write throws at once, so a
 * CopiedFile is returned only for a file read to its end. The folder walk returns relative names,
 * which totalSizeBelow joins to the folder again, so both see the same set of files. Removal and
 * folder syncing report nothing to the caller.
 */
#include "local/backup/backup_files.h"

#include "util/user_error.h"
#include "util/whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// 1 MiB: the most one read takes, and so the largest step that advance is told of.
constexpr qint64 backupChunkBytes = 1 << 20;

UserError backupFileError(const QString &what, const QFile &file)
{
    return UserError(QStringLiteral("%1：%2（%3）").arg(what, file.fileName(), file.errorString()));
}

// code: errno right after the failed write, so that a full disk reads as such.
[[noreturn]] void throwBackupWriteError(const QFile &file, int code)
{
    // A code of 0 means no system call left a reason, so QFile's own error text is used instead.
    if (code != 0)
        throw FileWriteError(file.fileName(), code);
    throw UserError(QStringLiteral("无法写入文件：%1（%2）").arg(file.fileName(), file.errorString()));
}

} // namespace

BackupFiles::CopiedFile BackupFiles::sha256File(const QString &path, const Advance &advance)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw backupFileError(QStringLiteral("无法读取文件"), file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(backupChunkBytes, Qt::Uninitialized);
    CopiedFile result;
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0)
            throw backupFileError(QStringLiteral("无法读取文件"), file);
        if (read == 0)
            break;
        // Only the first read bytes of chunk are fresh; the last piece of a file is usually
        // shorter than the buffer.
        hash.addData(QByteArrayView(chunk.constData(), read));
        result.size += read;
        if (advance)
            advance(read);
    }
    result.sha256 = QString::fromLatin1(hash.result().toHex());
    return result;
}

BackupFiles::CopiedFile BackupFiles::copyFileHashing(const QString &source, const QString &target,
                                                     const Advance &advance)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw backupFileError(QStringLiteral("无法读取文件"), in);
    // The source is already open here, so a missing source neither creates the folder nor
    // truncates an existing target.
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        throw UserError(QStringLiteral("无法创建文件夹：") + folder);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw backupFileError(QStringLiteral("无法写入文件"), out);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(backupChunkBytes, Qt::Uninitialized);
    CopiedFile result;
    for (;;) {
        const qint64 read = in.read(chunk.data(), chunk.size());
        if (read < 0)
            throw backupFileError(QStringLiteral("无法读取文件"), in);
        if (read == 0)
            break;
        // A successful call does not reset errno, so without this an old code could be reported as
        // the cause of this write's failure.
        errno = 0;
        if (out.write(chunk.constData(), read) != read)
            throwBackupWriteError(out, errno);
        // The digest covers the bytes as read from source; target is not read back.
        hash.addData(QByteArrayView(chunk.constData(), read));
        result.size += read;
        if (advance)
            advance(read);
    }
    // The order matters: flush hands QFile's buffer to the system, and fsync then puts it on disk.
    // Swapped, the buffered end of the file could be missing from what was synced.
    errno = 0;
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throwBackupWriteError(out, errno);
    result.sha256 = QString::fromLatin1(hash.result().toHex());
    return result;
}

QStringList BackupFiles::regularFilesBelow(const QString &folder)
{
    QStringList files;
    const QFileInfo top(folder);
    // A folder that is itself a link gives an empty list, just as a missing one does.
    if (!top.isDir() || top.isSymLink())
        return files;
    const QDir base(folder);
    // Without FollowSymlinks the walk never enters a linked folder; linked files are skipped below.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo info = walk.fileInfo();
        if (info.isSymLink() || !info.isFile())
            continue;
        // For folder "/b/att", the file "/b/att/2024/a.pdf" is listed as "2024/a.pdf".
        files << base.relativeFilePath(info.filePath());
    }
    // The walk's order is up to the file system; sorting gives the same list for the same tree.
    std::sort(files.begin(), files.end());
    return files;
}

qint64 BackupFiles::totalSizeBelow(const QString &folder)
{
    qint64 total = 0;
    // A file that vanishes after being listed counts as 0 bytes.
    for (const QString &relative : regularFilesBelow(folder))
        total += QFileInfo(QDir(folder).filePath(relative)).size();
    return total;
}

void BackupFiles::makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw UserError(QStringLiteral("无法创建文件夹：") + path);
    // Applies to a folder that was already there too, but not to the ancestors mkpath made.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void BackupFiles::removeQuietly(const QString &path)
{
    const QFileInfo info(path);
    // A link to a folder goes to the branch below, which removes the link and leaves the folder's
    // contents alone. exists() follows links and is false for a dangling one, hence the second
    // test there.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

void BackupFiles::syncFolderHolding(const QString &path)
{
    // Opens the parent, not path itself: for "/b/x.obak" that is "/b".
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
