/*
 * Opens a transaction or, when the connection already has one, a savepoint. An empty _savepoint
 * marks the outermost kind. commit and rollback choose their SQL by it.
 */
#include "local/db/sql_transaction.h"

#include "local/db/sqlite_database.h"

#include <atomic>

namespace {
std::atomic<int> savepointCounter = 0;
}

SqlTransaction::SqlTransaction(SqliteDatabase &db, Mode mode) : _db(db)
{
    if (db.inTransaction()) {
        _savepoint = QStringLiteral("orvane_sp_%1").arg(++savepointCounter);
        db.exec(QStringLiteral("SAVEPOINT ") + _savepoint);
    } else {
        db.exec(mode == Mode::exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
    }
}

SqlTransaction::~SqlTransaction()
{
    if (_open)
        rollback();
}

void SqlTransaction::commit()
{
    // Should this throw, _open stays true and the destructor still rolls back.
    _db.exec(_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + _savepoint);
    _open = false;
}

void SqlTransaction::rollback() noexcept
{
    _open = false;
    // After a full disk or an I/O error SQLite may already have rolled the transaction back.
    if (!_db.inTransaction())
        return;
    try {
        if (_savepoint.isEmpty()) {
            _db.exec(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the changes but keeps the savepoint on the stack; RELEASE takes
            // it off.
            _db.exec(QStringLiteral("ROLLBACK TO ") + _savepoint);
            _db.exec(QStringLiteral("RELEASE ") + _savepoint);
        }
    } catch (...) {
    }
}
