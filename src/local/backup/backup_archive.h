#pragma once

#include "local/backup/backup_files.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct zip;

// Writes a backup package: each entry deflated (at level 1: the database dominates, and a higher
// level costs several times the time for a few percent) and read from its file while the package is
// written, never held in memory. The package goes to a private file beside target and replaces
// target only once it is complete, so a failure leaves whatever was at target untouched.
namespace BackupArchiveWriter {

struct Entry {
    QString name;       // "/"-separated, relative
    QString sourcePath; // the file read into it
};

// progress(fraction done, 0 to 1) while the entries are compressed.
void write(const QString &target, const std::vector<Entry> &entries, const std::function<void(double)> &progress = {});

} // namespace BackupArchiveWriter

// Reads a backup package that came from outside. Every entry name is checked when it is opened.
class BackupArchiveReader {
public:
    struct EntryInfo {
        QString name; // normalised
        qint64 size = 0; // as declared
        bool folder = false;
    };

    // Fails with the reader's error for a file that is not a readable ZIP archive, and with
    // "备份包含非法路径：" and the name for an entry name that could leave its folder or a link.
    explicit BackupArchiveReader(const QString &path);
    ~BackupArchiveReader();
    BackupArchiveReader(const BackupArchiveReader &) = delete;
    BackupArchiveReader &operator=(const BackupArchiveReader &) = delete;

    const std::vector<EntryInfo> &entries() const { return _entries; }
    // The declared size of a file entry, or -1 when there is none of that name.
    qint64 declaredSize(const QString &name) const;

    // The whole entry, refused (badEntry) when it inflates past its declared size or maxBytes.
    QByteArray read(const QString &name, qint64 maxBytes);
    // Writes the entry to a new file at target (refusing one that exists), hashing it as it goes;
    // an entry that inflates past its declared size is refused like a bad name.
    BackupFiles::CopiedFile extract(const QString &name, const QString &target, const BackupFiles::Advance &advance);

private:
    void readDirectory();
    qint64 indexOf(const QString &name) const;
    [[noreturn]] void badEntry(const QString &name) const;
    void readEntry(const QString &name, qint64 maxBytes, const std::function<void(const char *, qint64)> &sink);

    zip *_archive = nullptr;
    std::vector<EntryInfo> _entries;
    std::vector<qint64> _indexes; // libzip's index of each entry
};
