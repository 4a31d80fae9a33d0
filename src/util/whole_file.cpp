#include "util/whole_file.h"

#include "util/system_error_text.h"
#include "util/whole_file_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A chain of links this deep goes round in a circle.
constexpr int wholeFileLinkDepth = 128;

QByteArray wholeFileNative(const QString &path)
{
    return QFile::encodeName(path);
}

int wholeFileOpenUnnamed(const char *folder, mode_t mode)
{
    return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// What open() says when the file system or the kernel has no unnamed files.
bool wholeFileUnnamedUnsupported(int code)
{
    return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

// The folder's entry for a name just placed in it lasts only once the folder is on disk.
void wholeFileSyncFolder(const QString &path)
{
    const int fd = ::open(wholeFileNative(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

WholeFileCalls &wholeFileCalls()
{
    static WholeFileCalls calls{wholeFileOpenUnnamed, ::fsync, ::close};
    return calls;
}

FileWriteError::FileWriteError(const QString &path, int code)
    : UserError(QStringLiteral("无法写入文件：%1（%2）").arg(path, SystemErrorText::of(code))), _path(path), _code(code)
{
}

WholeFile::WholeFile(const QString &target, std::optional<mode_t> mode)
    : WholeFile(target, mode, QString())
{
}

WholeFile::WholeFile(const QString &target, std::optional<mode_t> mode, const QString &temporary)
    : _target(QFileInfo(target).absoluteFilePath()), _file(WholeFile::linkedFile(_target)), _temporary(temporary)
{
    struct stat existing {};
    const bool replacing = ::lstat(wholeFileNative(_file).constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    const mode_t created = mode.value_or(0666);
    _fd = wholeFileCalls().openUnnamed(wholeFileNative(QFileInfo(_file).absolutePath()).constData(), created);
    _unnamed = _fd >= 0;
    if (!_unnamed && !wholeFileUnnamedUnsupported(errno))
        fail(_target, errno);
    if (!_unnamed)
        openNamed(created);
    if (!mode && replacing)
        ::fchmod(_fd, existing.st_mode & 07777);
}

void WholeFile::openNamed(mode_t mode)
{
    const bool chosen = !_temporary.isEmpty();
    do {
        if (!chosen)
            _temporary = temporaryBeside(_file);
        _fd = ::open(wholeFileNative(_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (_fd < 0 && errno == EEXIST && !chosen);
    if (_fd < 0)
        fail(_target, errno);
    _named = true;
}

QString WholeFile::temporaryBeside(const QString &target)
{
    // Not made from the target's name: however long that is, the folder takes this one.
    const quint64 tag = QRandomGenerator::system()->generate64();
    return QFileInfo(WholeFile::linkedFile(target)).absoluteDir().filePath(QStringLiteral(".%1.part").arg(tag, 16, 16, QLatin1Char('0')));
}

QString WholeFile::linkedFile(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < wholeFileLinkDepth && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? QFileInfo(path).absoluteFilePath() : file.absoluteFilePath();
}

WholeFile::~WholeFile()
{
    if (_fd >= 0)
        ::close(_fd);
    if (_named && !_placed)
        ::unlink(wholeFileNative(_temporary).constData());
}

void WholeFile::fail(const QString &path, int code)
{
    throw FileWriteError(path, code);
}

void WholeFile::write(QByteArrayView bytes)
{
    const char *at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(_fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(_target, written < 0 ? errno : EIO);
        at += written;
        left -= written;
    }
}

void WholeFile::finishWriting()
{
    if (_synced)
        return;
    if (wholeFileCalls().sync(_fd) != 0)
        fail(_target, errno);
    _synced = true;
    // A named file is placed by its name; an unnamed one needs its descriptor to be linked.
    if (!_unnamed)
        closeWritten(_target);
}

void WholeFile::closeWritten(const QString &shown)
{
    if (_fd < 0)
        return;
    const int fd = std::exchange(_fd, -1);
    // Some file systems report a failed write only when the file is closed.
    if (wholeFileCalls().close(fd) != 0)
        fail(shown, errno);
}

// Gives the unnamed file the name path, only when no file has it: false when one has.
bool WholeFile::linkUnnamed(const QString &path, const QString &shown)
{
    char descriptor[32];
    std::snprintf(descriptor, sizeof descriptor, "/proc/self/fd/%d", _fd);
    if (::linkat(AT_FDCWD, descriptor, AT_FDCWD, wholeFileNative(path).constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST)
        fail(shown, errno);
    return false;
}

bool WholeFile::placeUnnamedAt(const QString &path, const QString &shown)
{
    if (!linkUnnamed(path, shown))
        return false;
    try {
        closeWritten(shown);
    } catch (const FileWriteError &) {
        ::unlink(wholeFileNative(path).constData());
        throw;
    }
    placed(path);
    return true;
}

void WholeFile::linkUnnamedBeside()
{
    const bool chosen = !_temporary.isEmpty();
    for (;;) {
        if (!chosen)
            _temporary = temporaryBeside(_file);
        if (linkUnnamed(_temporary, _target))
            break;
        if (chosen)
            fail(_target, EEXIST);
    }
    _named = true;
}

void WholeFile::placed(const QString &path)
{
    _placed = true;
    wholeFileSyncFolder(path);
}

void WholeFile::commit()
{
    finishWriting();
    if (_unnamed) {
        // Straight onto the target when no file is there; otherwise under a hidden name first,
        // since a link never replaces, and renamed over the file from there.
        if (placeUnnamedAt(_file, _target))
            return;
        linkUnnamedBeside();
        closeWritten(_target);
    }
    if (::rename(wholeFileNative(_temporary).constData(), wholeFileNative(_file).constData()) != 0)
        fail(_target, errno);
    placed(_file);
}

bool WholeFile::commitAsNew(const QString &path)
{
    finishWriting();
    if (_unnamed)
        return placeUnnamedAt(path, path);
    const QByteArray from = wholeFileNative(_temporary);
    const QByteArray to = wholeFileNative(path);
    int result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the exclusive rename: a hard link is exclusive too.
        result = ::link(from.constData(), to.constData());
        if (result == 0)
            ::unlink(from.constData());
    }
    if (result != 0 && errno == EEXIST)
        return false;
    if (result != 0)
        fail(path, errno);
    placed(path);
    return true;
}

void writeWholeFile(const QString &path, QByteArrayView bytes)
{
    WholeFile file(path);
    file.write(bytes);
    file.commit();
}
