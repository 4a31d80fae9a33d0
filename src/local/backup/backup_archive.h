#pragma once

#include "local/backup/backup_files.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct zip;

// Writes a backup package: each entry deflated (at level 1: the database dominates, and a higher
// level costs several times the time for a few percent) and read from its file while the package is
// written, never held in memory. The package is a new private file, on disk when write returns;
// a failure removes it.
namespace BackupArchiveWriter {

struct Entry {
    QString name;       // "/"-separated, relative
    QString sourcePath; // the file read into it
};

// progress(fraction done, 0 to 1) while the entries are compressed. A failure is told with shownAs,
// the file the user chose for the package, and the system's reason.
void write(const QString &path, const QString &shownAs, const std::vector<Entry> &entries,
           const std::function<void(double)> &progress = {});

} // namespace BackupArchiveWriter

// Reads a backup package that came from outside. Every entry name is checked when it is opened.
class BackupArchiveReader {
public:
    struct EntryInfo {
        QString name; // normalised
        qint64 size = 0; // as declared
        bool folder = false;
    };

    static inline const QString notAPackageText = QStringLiteral("不是有效的备份包");
    static inline const QString damagedText = QStringLiteral("备份包已损坏");
    static inline const QString duplicateNameText = QStringLiteral("备份包含重复的文件名");
    static inline const QString oversizeText = QStringLiteral("备份包中的文件大于登记的大小：");

    // Fails with notAPackageText for a file that is not a ZIP archive, damagedText (the reader's
    // words after it) for one that cannot be read, duplicateNameText for two entries of one name,
    // and "备份包含非法路径：" and the name for an entry name that could leave its folder or a link.
    explicit BackupArchiveReader(const QString &path);
    ~BackupArchiveReader();
    BackupArchiveReader(const BackupArchiveReader &) = delete;
    BackupArchiveReader &operator=(const BackupArchiveReader &) = delete;

    const std::vector<EntryInfo> &entries() const { return _entries; }
    // The declared size of a file entry, or -1 when there is none of that name.
    qint64 declaredSize(const QString &name) const;

    // The whole entry, refused with oversizeText when it inflates past its declared size or maxBytes.
    QByteArray read(const QString &name, qint64 maxBytes);
    // Writes the entry to a new file at target (refusing one that exists), hashing it as it goes;
    // refused with oversizeText like read().
    BackupFiles::CopiedFile extract(const QString &name, const QString &target, qint64 maxBytes,
                                    const BackupFiles::Advance &advance);

private:
    void readDirectory();
    qint64 indexOf(const QString &name) const;
    [[noreturn]] void badEntry(const QString &name) const;
    void readEntry(const QString &name, qint64 maxBytes, const std::function<void(const char *, qint64)> &sink);

    zip *_archive = nullptr;
    std::vector<EntryInfo> _entries;
    std::vector<qint64> _indexes; // libzip's index of each entry
};
