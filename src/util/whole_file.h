#pragma once

#include "util/user_error.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

#include <sys/types.h>

// A file is whole or not there: every file the program writes for keeps is written beside its
// target, every write checked, and synced before it takes the target's name. Where the file system
// has unnamed files it is written as one and linked into place, so that a process killed while it
// writes leaves nothing behind; elsewhere it is written under a short hidden name and renamed into
// place. A failure leaves any file already at the target as it was and no temporary behind.

// A failed write of a whole file, told with the target's name (never the temporary's) and the
// system's reason: "无法写入文件：<path>（<reason>）".
class FileWriteError : public UserError {
public:
    FileWriteError(const QString &path, int code);

    const QString &path() const noexcept { return _path; }
    int code() const noexcept { return _code; } // the errno of the failed call

private:
    QString _path;
    int _code;
};

// One file being written. The temporary goes away with the object unless the file was put in
// place. A symbolic link at the target is written through: the file it names, at the end of any
// chain of links and whether or not it is there yet, is the one replaced, and the link stays.
class WholeFile {
public:
    // Without a mode the file replaced keeps its own mode, and a new file gets 0666 less the
    // umask; with one the file gets that mode (less the umask), whatever it replaces.
    explicit WholeFile(const QString &target, std::optional<mode_t> mode = std::nullopt);
    // With the temporary's name chosen beforehand (by temporaryBeside), for a caller that records
    // it first so that a process killed meanwhile leaves nothing it cannot find.
    WholeFile(const QString &target, std::optional<mode_t> mode, const QString &temporary);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // A fresh hidden name of a fixed length in the folder of the file a save onto target
    // replaces: ".<random>.part".
    static QString temporaryBeside(const QString &target);

    // The file a save onto path replaces: path, or the file at the end of the symbolic links path
    // is, whether or not that file is there yet (a circle of links leaves path itself).
    static QString linkedFile(const QString &path);

    const QString &target() const { return _target; }

    void write(QByteArrayView bytes);

    // Puts the file at the target, replacing any file there.
    void commit();

    // Puts the file at path (in the target's folder) only when no file has that name; false when
    // one has, and the file can be placed under another name.
    bool commitAsNew(const QString &path);

private:
    [[noreturn]] void fail(const QString &path, int code);
    void openNamed(mode_t mode);
    void finishWriting();
    void closeWritten(const QString &shown);
    bool linkUnnamed(const QString &path, const QString &shown);
    bool placeUnnamedAt(const QString &path, const QString &shown);
    void linkUnnamedBeside();
    void placed(const QString &path);

    QString _target; // as chosen: every message names it
    QString _file; // the file replaced: the target, or the one its links name
    QString _temporary; // the hidden name: the one the caller chose, or the one the file was given
    int _fd = -1;
    bool _unnamed = false; // written as an unnamed file, linked into the folder only when whole
    bool _named = false; // _temporary is ours to remove unless the file was placed
    bool _synced = false;
    bool _placed = false;
};

// Writes bytes to path as one whole file, replacing any file there; throws FileWriteError.
void writeWholeFile(const QString &path, QByteArrayView bytes);
