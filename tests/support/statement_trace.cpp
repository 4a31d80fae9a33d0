/*
 * Records the statements a ledger connection runs by hooking it at the moment it opens. The
 * constructor registers a process-wide SQLite extension, opens the database, which runs the
 * extension on the new connection, and unregisters it at once so that later connections stay
 * untraced. From then on SQLite appends to the list for as long as the connection lives.
 */
#include "support/statement_trace.h"

#include "local/db/ledger_schema.h"

#include <sqlite3.h>

#include <utility>

namespace {

// The trace being opened: SQLite hands a new connection to the extension without a context.
QStringList *statementsOfOpening = nullptr;

int recordStatement(unsigned, void *statements, void *statement, void *)
{
    char *expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
    static_cast<QStringList *>(statements)->append(QString::fromUtf8(expanded));
    sqlite3_free(expanded);
    return 0;
}

int traceOpenedConnection(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    if (statementsOfOpening)
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, recordStatement, statementsOfOpening);
    return SQLITE_OK;
}

} // namespace

StatementTrace::StatementTrace(const QString &path)
{
    statementsOfOpening = &_statements;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceOpenedConnection));
    _db = openLedgerDatabase(path);
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(traceOpenedConnection));
    statementsOfOpening = nullptr;
    // Drops what opening the ledger itself ran, so a test starts from an empty list.
    _statements.clear();
}

QStringList StatementTrace::take()
{
    return std::exchange(_statements, {});
}

QString StatementTrace::planOf(const QString &statement)
{
    // The query below is traced as well; this size is what the list is cut back to.
    const qsizetype recorded = _statements.size();
    QStringList plan;
    for (const SqlRow &row : _db->query(QStringLiteral("EXPLAIN QUERY PLAN ") + statement))
        plan << row.text(QStringLiteral("detail"));
    _statements.resize(recorded); // not the question itself
    return plan.join(QStringLiteral(" | "));
}
