#pragma once

#include <QString>

#include <stdexcept>

// A failure reported by SQLite (constraint, full disk, corrupt file, busy). what() is SQLite's
// own text; it names no outside value, since values reach SQL only as bound parameters.
class SqlError : public std::runtime_error {
public:
    SqlError(int code, int extendedCode, const QString &message)
        : std::runtime_error(message.toStdString()), _code(code), _extendedCode(extendedCode)
    {
    }

    int code() const noexcept { return _code; }
    int extendedCode() const noexcept { return _extendedCode; }

private:
    int _code;
    int _extendedCode;
};

// A row value of the wrong kind for the record being read (text where a number belongs).
class RowFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
