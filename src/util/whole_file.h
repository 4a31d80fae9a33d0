#pragma once

#include "util/user_error.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

#include <sys/types.h>

// A file is whole or not there: every file the program writes for keeps is written beside its
// target under a hidden temporary name, every write checked, synced, and then put in place by one
// rename. A failure leaves any file already at the target as it was and no temporary behind.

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
// place. A symbolic link at the target is replaced, never written through.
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

    // A fresh hidden name in the target's folder: ".<name>.<random>.part".
    static QString temporaryBeside(const QString &target);

    const QString &target() const { return _target; }

    void write(QByteArrayView bytes);

    // Puts the file at the target, replacing any file there.
    void commit();

    // Puts the file at path (in the target's folder) only when no file has that name; false when
    // one has, and the file can be placed under another name.
    bool commitAsNew(const QString &path);

private:
    [[noreturn]] void fail(const QString &path, int code);
    void finishWriting();
    void placed(const QString &path);

    QString _target;
    QString _temporary;
    int _fd = -1;
    bool _placed = false;
};

// Writes bytes to path as one whole file, replacing any file there; throws FileWriteError.
void writeWholeFile(const QString &path, QByteArrayView bytes);
