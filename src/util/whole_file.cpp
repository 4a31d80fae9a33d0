#include "util/whole_file.h"

#include "util/system_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray wholeFileNative(const QString &path)
{
    return QFile::encodeName(path);
}

// The folder's entry for a name just renamed in it lasts only once the folder is on disk.
void wholeFileSyncFolder(const QString &path)
{
    const int fd = ::open(wholeFileNative(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileWriteError::FileWriteError(const QString &path, int code)
    : UserError(QStringLiteral("无法写入文件：%1（%2）").arg(path, SystemErrorText::of(code))), _path(path), _code(code)
{
}

WholeFile::WholeFile(const QString &target, std::optional<mode_t> mode)
    : WholeFile(target, mode, QString())
{
}

WholeFile::WholeFile(const QString &target, std::optional<mode_t> mode, const QString &temporary)
    : _target(QFileInfo(target).absoluteFilePath())
{
    struct stat existing {};
    const bool replacing = ::lstat(wholeFileNative(_target).constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    do {
        _temporary = temporary.isEmpty() ? temporaryBeside(_target) : temporary;
        _fd = ::open(wholeFileNative(_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode.value_or(0666));
    } while (_fd < 0 && errno == EEXIST && temporary.isEmpty());
    if (_fd < 0)
        throw FileWriteError(target, errno);
    if (!mode && replacing)
        ::fchmod(_fd, existing.st_mode & 07777);
}

QString WholeFile::temporaryBeside(const QString &target)
{
    const QFileInfo info(target);
    const QString tag = QString::number(QRandomGenerator::system()->generate64(), 16);
    return info.absoluteDir().filePath(QStringLiteral(".%1.%2.part").arg(info.fileName(), tag));
}

WholeFile::~WholeFile()
{
    if (_fd >= 0)
        ::close(_fd);
    if (!_placed)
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
    if (_fd < 0)
        return;
    if (::fsync(_fd) != 0)
        fail(_target, errno);
    const int fd = _fd;
    _fd = -1;
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0)
        fail(_target, errno);
}

void WholeFile::placed(const QString &path)
{
    _placed = true;
    wholeFileSyncFolder(path);
}

void WholeFile::commit()
{
    finishWriting();
    if (::rename(wholeFileNative(_temporary).constData(), wholeFileNative(_target).constData()) != 0)
        fail(_target, errno);
    placed(_target);
}

bool WholeFile::commitAsNew(const QString &path)
{
    finishWriting();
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
