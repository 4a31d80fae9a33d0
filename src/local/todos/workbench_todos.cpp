/*
 * Keeps the table of waiting work per company. refresh empties it and calls set twice for each
 * company, once per kind, while list reads the rows back for display. Both writers wrap their work
 * in inTransaction, so the calls nest when refresh calls set.
 */
#include "local/todos/workbench_todos.h"

#include "local/companies/company_rows.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "util/local_timestamp.h"

namespace WorkbenchTodos {

void refresh(SqliteDatabase &db, const QString &period)
{
    inTransaction(db, [&] {
        // Clearing the table first also removes rows of companies that are no longer listed, which
        // set would never touch.
        db.execute(QStringLiteral("DELETE FROM local_todos"));
        for (const SqlRow &company : CompanyRows::list(db)) {
            const QString taxId = company.text(QStringLiteral("tax_id"));
            const QString name = company.text(QStringLiteral("company_name"));
            // Counted without regard to the period; only the audit count is narrowed by it.
            const qint64 pending = CompanyRows::countPendingPostingTasks(db, taxId);
            const qint64 unaudited = CompanyRows::countUnauditedVouchers(db, taxId, period);
            set(db, name, pending, taxId, posting);
            set(db, name, unaudited, taxId, audit);
        }
    });
}

void set(SqliteDatabase &db, const QString &companyName, qint64 count, const QString &taxId, const QString &todoType)
{
    inTransaction(db, [&] {
        // Deleted before the count is looked at, so a count of 0 clears the old row.
        db.execute(QStringLiteral("DELETE FROM local_todos WHERE tax_id = ? AND todo_type = ?"), {taxId, todoType});
        // Leaves only the lambda.
        if (count < 1)
            return;
        db.insert(QStringLiteral("local_todos"), {
            {QStringLiteral("tax_id"), taxId},
            {QStringLiteral("company_name"), companyName},
            {QStringLiteral("todo_type"), todoType},
            {QStringLiteral("count"), count},
            {QStringLiteral("updated_at"), localTimestampNow()},
        });
    });
}

std::vector<WorkbenchTodoRow> list(SqliteDatabase &db)
{
    std::vector<WorkbenchTodoRow> rows;
    // Sorted by name alone; the two kinds of one company have no set order between them.
    for (const SqlRow &row :
         db.query(QStringLiteral("SELECT tax_id, company_name, todo_type, count FROM local_todos "
                                 "ORDER BY company_name COLLATE NOCASE")))
        rows.push_back(WorkbenchTodoRow::fromRow(row.toMap()));
    return rows;
}

} // namespace WorkbenchTodos
