#pragma once

#include "local/db/sql_row.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
class SqliteDatabase;

// Column name and value pairs of one insert, in column order.
using SqlFields = QList<QPair<QString, QVariant>>;

enum class SqlConflict { abort, replace, ignore };

// One prepared statement, stepped row by row; for reads too large to hold as SqlRows.
// Must not outlive its database. Values are bound, never pasted into the SQL text.
class SqlStatement {
public:
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&) = delete;
    SqlStatement(const SqlStatement &) = delete;
    ~SqlStatement();

    SqlStatement &bind(const QVariantList &params);
    // Steps to the next row; false once the statement is done. Fails with SqlError.
    bool next();

    int columnCount() const;
    bool isNull(int column) const;
    QVariant value(int column) const;
    QString text(int column) const;
    // The column's UTF-8 text as SQLite holds it, valid until the next step; no copy is made.
    QByteArrayView utf8(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    SqlRow row() const;

private:
    friend class SqliteDatabase;
    SqlStatement(SqliteDatabase *db, QString sql, sqlite3_stmt *stmt, std::shared_ptr<const QStringList> columns);

    SqliteDatabase *_db;
    QString _sql;
    sqlite3_stmt *_stmt;
    std::shared_ptr<const QStringList> _columns;
};

// One SQLite connection. Every connection runs in defensive mode with trusted_schema off, since a
// file may come from a backup package. Statements are prepared once and reused.
// Table and column names given to insert() come from the code, never from outside.
class SqliteDatabase {
public:
    // Opens or creates the file. Fails with SqlError.
    static std::unique_ptr<SqliteDatabase> open(const QString &path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    const QString &path() const { return _path; }

    // Runs fixed SQL text, possibly several statements, without parameters (schema, pragmas).
    void exec(const QString &sql);
    SqlStatement prepare(const QString &sql);
    SqlRows query(const QString &sql, const QVariantList &params = {});
    std::optional<SqlRow> queryOne(const QString &sql, const QVariantList &params = {});
    // The first column of the first row; NULL when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs a write and returns the number of changed rows.
    qint64 execute(const QString &sql, const QVariantList &params = {});
    // INSERT [OR REPLACE | OR IGNORE] INTO table (columns) VALUES (?, …); returns the new row id.
    qint64 insert(const QString &table, const SqlFields &fields, SqlConflict conflict = SqlConflict::abort);

    qint64 lastInsertId() const;
    qint64 changes() const;
    bool inTransaction() const;
    // True when SQLite could only open the file for reading (a read-only file).
    bool isReadOnly() const;
    // Counts the commits on this connection (0 when it opens), for reads kept until the next one.
    quint64 commitRevision() const { return _commitRevision; }
    // SQLite's data_version: it changes when another connection commits to the same file.
    qint64 dataVersion();
    int userVersion();
    void setUserVersion(int version);

    // Copies the whole database into target through SQLite's online backup, a batch of pages at
    // a time; a consistent copy even of a live file with a write-ahead log, never a file copy.
    // progress(bytes copied, bytes in all) follows each batch. Fails with SqlError.
    void backupInto(SqliteDatabase &target, const std::function<void(qint64, qint64)> &progress = {});

    // errnoAfterCall: the system's error as the failed call left it (0 when it set none).
    [[noreturn]] void fail(int code, int errnoAfterCall = 0) const;

private:
    friend class SqlStatement;
    int systemErrnoOf(int code, int errnoAfterCall) const;
    explicit SqliteDatabase(QString path, sqlite3 *handle);
    void recycle(const QString &sql, sqlite3_stmt *stmt, std::shared_ptr<const QStringList> columns);
    static int countCommit(void *self);

    struct IdleStatement {
        sqlite3_stmt *stmt;
        std::shared_ptr<const QStringList> columns;
    };

    QString _path;
    sqlite3 *_handle;
    QHash<QString, IdleStatement> _idle;
    quint64 _commitRevision = 0;
};
