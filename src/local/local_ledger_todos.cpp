/*
 * Hands the to-do operations of the ledger to WorkbenchTodos inside withDb, which supplies the
 * database handle. The lambdas capture their arguments by value, so the queued work keeps its own
 * copies.
 */
#include "local/local_ledger.h"

#include "local/todos/workbench_todos.h"

QCoro::Task<void> LocalLedger::refreshWorkbenchTodos(QString period)
{
    return withDb([period](SqliteDatabase &db) { WorkbenchTodos::refresh(db, period); });
}

QCoro::Task<void> LocalLedger::setTodo(QString companyName, qint64 count, QString taxId, QString todoType)
{
    return withDb([=](SqliteDatabase &db) { WorkbenchTodos::set(db, companyName, count, taxId, todoType); });
}

QCoro::Task<std::vector<WorkbenchTodoRow>> LocalLedger::listTodos()
{
    return withDb([](SqliteDatabase &db) { return WorkbenchTodos::list(db); });
}
