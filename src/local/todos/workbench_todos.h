#pragma once

#include "models/workbench_todo_row.h"

#include <QString>

#include <vector>

class SqliteDatabase;

// The workbench's counts of waiting work, one row per company and kind in local_todos, rebuilt from
// the books after every change that affects them.
namespace WorkbenchTodos {

inline const QString posting = QStringLiteral("posting");
inline const QString audit = QStringLiteral("audit");

// Rebuilds the whole table in one transaction: for every company, its pending posting tasks and its
// unaudited live vouchers (of the period when it is not empty, else of every period).
void refresh(SqliteDatabase &db, const QString &period = {});
// Replaces the company's row of that kind; a count below 1 leaves no row.
void set(SqliteDatabase &db, const QString &companyName, qint64 count, const QString &taxId, const QString &todoType);
// Every row, by company name, ASCII case ignored.
std::vector<WorkbenchTodoRow> list(SqliteDatabase &db);

} // namespace WorkbenchTodos
