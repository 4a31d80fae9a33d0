#pragma once

#include "local/db/sqlite_database.h"

#include <QString>
#include <QStringList>

#include <memory>

// A connection to a ledger file of its own that records every statement it steps, with its values
// written in, so a test can ask SQLite how it reads them (EXPLAIN QUERY PLAN).
class StatementTrace {
public:
    explicit StatementTrace(const QString &path);

    SqliteDatabase &db() { return *_db; }
    // The statements stepped since the last take.
    QStringList take();
    // SQLite's plan of a statement, its lines joined by " | ".
    QString planOf(const QString &statement);

private:
    QStringList _statements;
    std::unique_ptr<SqliteDatabase> _db;
};
