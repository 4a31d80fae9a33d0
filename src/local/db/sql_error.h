#pragma once

#include "util/worded_error.h"

#include <QString>

#include <stdexcept>

// A failure reported by SQLite (constraint, full disk, corrupt file, busy). What the user reads is
// a Chinese sentence for the kind of failure; SQLite's own text follows it only as a detail in
// brackets. It names no outside value, since values reach SQL only as bound parameters.
class SqlError : public std::runtime_error, public WordedError {
public:
    // systemErrno: the system's error behind a failed read or write of a file, 0 when none.
    SqlError(int code, int extendedCode, const QString &detail, int systemErrno = 0)
        : std::runtime_error(sentence(code, extendedCode, systemErrno, detail).toStdString()), _code(code),
          _extendedCode(extendedCode), _systemErrno(systemErrno), _detail(detail)
    {
    }

    int code() const noexcept { return _code; }
    int extendedCode() const noexcept { return _extendedCode; }
    int systemErrno() const noexcept { return _systemErrno; }
    // SQLite's own text.
    const QString &detail() const noexcept { return _detail; }

    // The sentence for the kind of failure, without SQLite's text: the libraries' own texts are
    // English and name internals.
    // A failed read or write of the file also names the system's reason.
    QString displayText() const override { return sentence(_code, _extendedCode, _systemErrno, QString()); }

    // The sentence for a result code, with the detail after it.
    static QString userText(int code, const QString &detail);
    // The code whose sentence tells the failure: a file that could not be read or written for want
    // of room is a full disk, and for want of rights a permission failure, whatever code SQLite gave
    // it; any other failure of the file is told as what it is, never as a matter of rights.
    static int wordedCode(int code, int systemErrno);

private:
    static QString sentence(int code, int extendedCode, int systemErrno, const QString &detail);

    int _code;
    int _extendedCode;
    int _systemErrno;
    QString _detail;
};

// A row value of the wrong kind for the record being read (text where a number belongs).
class RowFormatError : public std::runtime_error, public WordedError {
public:
    using std::runtime_error::runtime_error;

    QString displayText() const override { return QStringLiteral("本地数据库读取失败"); }
};
