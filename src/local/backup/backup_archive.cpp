/*
 * Packs files into a ZIP package and reads such packages back through libzip. The writer reserves
 * the target file, lets libzip compress the entries when the archive is closed, then syncs the
 * result to disk. The reader checks the whole directory in its constructor and keeps it in two
 * parallel vectors; reading into memory and extracting to disk both stream through readEntry,
 * which enforces the size limit. Failures leave as exceptions, after the libzip handles involved
 * have been released.
 */
#include "local/backup/backup_archive.h"

#include "local/backup/backup_entry_name.h"
#include "util/system_error_text.h"
#include "util/user_error.h"
#include "util/whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <zip.h>

namespace {

// libzip checks its writes and the final close of its own temporary file; a failure of the system
// is told by the system's reason, any other by libzip's words.
std::exception_ptr zipWriteFailure(zip_error_t *error, const QString &shownAs)
{
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return std::make_exception_ptr(FileWriteError(shownAs, zip_error_code_system(error)));
    return std::make_exception_ptr(
        UserError(QStringLiteral("无法写入备份包：%1（%2）").arg(shownAs, QString::fromUtf8(zip_error_strerror(error)))));
}

// What the reader's error means for the user; libzip's own words follow as the detail.
QString zipReadErrorText(zip_error_t *error)
{
    QString what;
    switch (zip_error_code_zip(error)) {
    // Returned without libzip's detail; the other cases fall through to the line that appends it
    // in brackets.
    case ZIP_ER_NOZIP: return BackupArchiveReader::notAPackageText;
    case ZIP_ER_EXISTS: what = BackupArchiveReader::duplicateNameText; break;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: what = QStringLiteral("无法读取备份包"); break;
    case ZIP_ER_MEMORY: what = QStringLiteral("内存不足，无法读取备份包"); break;
    default: what = BackupArchiveReader::damagedText; break;
    }
    return what + QStringLiteral("（") + QString::fromUtf8(zip_error_strerror(error)) + QStringLiteral("）");
}

// Carries the caller's function through libzip's untyped user pointer. It lives on the stack of
// writeBackupZip, which outlasts the zip_close that makes the calls.
struct ZipProgressSink {
    const std::function<void(double)> *progress;
};

void onZipProgress(zip_t *, double fraction, void *userData)
{
    const auto *sink = static_cast<ZipProgressSink *>(userData);
    if (*sink->progress)
        (*sink->progress)(fraction);
}

void writeBackupZip(const QString &path, const QString &shownAs, const std::vector<BackupArchiveWriter::Entry> &entries,
                    const std::function<void(double)> &progress)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Built before zip_error_fini, because the message is taken from the error object;
        // throwing waits until that object is released.
        const std::exception_ptr failure = zipWriteFailure(&error, shownAs);
        zip_error_fini(&error);
        std::rethrow_exception(failure);
    }
    // The error belongs to the archive, so the exception is made first and the archive discarded
    // second. Discarding also frees the sources already added and writes nothing.
    auto fail = [archive, &shownAs]() {
        const std::exception_ptr failure = zipWriteFailure(zip_get_error(archive), shownAs);
        zip_discard(archive);
        std::rethrow_exception(failure);
    };
    for (const BackupArchiveWriter::Entry &entry : entries) {
        // The range 0, -1 means from the start to the end of the file. The content is read during
        // zip_close, so the source files must stay in place until then.
        zip_source_t *source = zip_source_file(archive, QFile::encodeName(entry.sourcePath).constData(), 0, -1);
        if (!source)
            fail();
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // The archive owns the source only once zip_file_add succeeds; after a failure it is still
        // ours to free.
        if (index < 0) {
            zip_source_free(source);
            fail();
        }
        // The Unix mode sits in the upper 16 bits of the attributes: S_IFREG | 0600 is 0x8180,
        // stored as 0x81800000. The reader looks for links in the same bits.
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0
            || zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                zip_uint32_t(S_IFREG | 0600) << 16) < 0)
            fail();
    }
    ZipProgressSink sink{&progress};
    // The precision 0.001 limits the calls to steps of about a tenth of a percent.
    zip_register_progress_callback_with_state(archive, 0.001, onZipProgress, nullptr, &sink);
    // The compression and writing happen here. A failed close leaves the archive open, so fail()
    // can still read its error and discard it.
    if (zip_close(archive) < 0)
        fail();
}

} // namespace

void BackupArchiveWriter::write(const QString &path, const QString &shownAs, const std::vector<Entry> &entries,
                                const std::function<void(double)> &progress)
{
    // libzip keeps the mode of the file it is given: the package is the owner's alone from its
    // first byte.
    const int placeholder = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes an existing file fail here, outside the try block, so the cleanup below removes
    // only a file this call created.
    if (placeholder < 0)
        throw FileWriteError(shownAs, errno);
    ::close(placeholder);
    try {
        writeBackupZip(path, shownAs, entries, progress);
        // libzip has closed its own handle by now, so the finished package is reopened to be
        // synced.
        QFile written(path);
        // Cleared so that an old code is not reported; if the failure sets none, EIO stands in.
        errno = 0;
        if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
            throw FileWriteError(shownAs, errno != 0 ? errno : EIO);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

BackupArchiveReader::BackupArchiveReader(const QString &path)
{
    int code = 0;
    // ZIP_CHECKCONS adds stricter consistency checks on opening, so a package whose headers
    // disagree is refused before any entry is read.
    _archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!_archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipReadErrorText(&error);
        zip_error_fini(&error);
        throw UserError(text);
    }
    try {
        readDirectory();
    } catch (...) {
        // A constructor that throws never reaches its destructor, so the archive has to be
        // released here.
        zip_discard(_archive);
        _archive = nullptr;
        throw;
    }
}

void BackupArchiveReader::readDirectory()
{
    const zip_int64_t count = zip_get_num_entries(_archive, 0);
    QSet<QString> files;
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(_archive, zip_uint64_t(index), ZIP_FL_ENC_GUESS, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME))
            throw UserError(zipReadErrorText(zip_get_error(_archive)));
        const QString rawName = QString::fromUtf8(stat.name);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(_archive, zip_uint64_t(index), 0, &system, &attributes);
        // The upper half of the attributes is a Unix mode only when the entry says it was made on
        // Unix; a mode such as 0120777 there marks a symbolic link.
        const bool link = system == ZIP_OPSYS_UNIX && S_ISLNK(mode_t(attributes >> 16));
        const std::optional<QString> name = BackupEntryName::normalise(rawName);
        if (!name || link)
            badEntry(rawName);
        const bool folder = rawName.endsWith(QLatin1Char('/')) || rawName.endsWith(QLatin1Char('\\'));
        // Two entries that name one file: which of them a restore took would be up to the order.
        if (!folder) {
            // Normalised names are compared, so two spellings of one path count as duplicates.
            // Folders may repeat.
            if (files.contains(*name))
                throw UserError(duplicateNameText + QStringLiteral("：") + *name);
            files.insert(*name);
        }
        EntryInfo info;
        info.name = *name;
        info.folder = folder;
        // An entry without a recorded size counts as 0 bytes, so readEntry refuses it as soon as
        // it yields any data.
        info.size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
        _entries.push_back(info);
        // Pushed together with _entries, so one position serves both vectors.
        _indexes.push_back(index);
    }
}

BackupArchiveReader::~BackupArchiveReader()
{
    if (_archive)
        zip_discard(_archive);
}

void BackupArchiveReader::badEntry(const QString &name) const
{
    throw UserError(QStringLiteral("备份包含非法路径：") + name);
}

// Gives the position in _entries, not libzip's index; folders are passed over, so they cannot be
// read as files.
qint64 BackupArchiveReader::indexOf(const QString &name) const
{
    for (size_t i = 0; i < _entries.size(); ++i)
        if (!_entries[i].folder && _entries[i].name == name)
            return qint64(i);
    return -1;
}

qint64 BackupArchiveReader::declaredSize(const QString &name) const
{
    const qint64 at = indexOf(name);
    return at < 0 ? -1 : _entries[size_t(at)].size;
}

void BackupArchiveReader::readEntry(const QString &name, qint64 maxBytes,
                                    const std::function<void(const char *, qint64)> &sink)
{
    const qint64 at = indexOf(name);
    if (at < 0)
        badEntry(name);
    // The smaller bound wins: with 500 bytes declared and maxBytes 300 the limit is 300, with
    // maxBytes 1000 it is 500.
    const qint64 limit = qMin(_entries[size_t(at)].size, maxBytes);
    zip_file_t *file = zip_fopen_index(_archive, zip_uint64_t(_indexes[size_t(at)]), 0);
    if (!file)
        throw UserError(zipReadErrorText(zip_get_error(_archive)));
    // One buffer of 1 MiB is reused, so memory use does not grow with the entry.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    try {
        for (;;) {
            const zip_int64_t read = zip_fread(file, chunk.data(), zip_uint64_t(chunk.size()));
            if (read < 0)
                throw UserError(zipReadErrorText(zip_file_get_error(file)));
            if (read == 0)
                break;
            // Counted before the sink is called, so the chunk that crosses the limit is never
            // handed on, though earlier chunks already were.
            total += read;
            // More bytes than declared: the free-space check and the caps were told a lie.
            if (total > limit)
                throw UserError(oversizeText + name);
            sink(chunk.constData(), read);
        }
    } catch (...) {
        // Also reached when the sink throws, as extract's does on a failed write.
        zip_fclose(file);
        throw;
    }
    zip_fclose(file);
}

QByteArray BackupArchiveReader::read(const QString &name, qint64 maxBytes)
{
    QByteArray bytes;
    readEntry(name, maxBytes, [&bytes](const char *data, qint64 size) { bytes.append(data, size); });
    return bytes;
}

BackupFiles::CopiedFile BackupArchiveReader::extract(const QString &name, const QString &target, qint64 maxBytes,
                                                     const BackupFiles::Advance &advance)
{
    QFile out(target);
    // NewOnly makes the open fail when something already exists at target, so no earlier file is
    // overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        badEntry(name);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    BackupFiles::CopiedFile result;
    // A full disk is told as such, in the words the swap uses, not in the file layer's.
    const auto writeFailed = [&target, &out](int code) {
        return UserError(QStringLiteral("无法写入文件：%1（%2）").arg(target, SystemErrorText::ofFailedCall(code, out.errorString())));
    };
    readEntry(name, maxBytes, [&](const char *data, qint64 size) {
        errno = 0;
        // A short write counts as a failure too; only bytes accepted in full enter the hash and
        // the size.
        if (out.write(data, size) != size)
            throw writeFailed(errno);
        hash.addData(QByteArrayView(data, size));
        result.size += size;
        if (advance)
            advance(size);
    });
    errno = 0;
    // flush hands Qt's buffer to the system and fsync then forces it to disk, so the order
    // matters. The hash is returned only after both succeed. On failure the partial file stays at
    // target for the caller to deal with.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw writeFailed(errno);
    result.sha256 = QString::fromLatin1(hash.result().toHex());
    return result;
}
