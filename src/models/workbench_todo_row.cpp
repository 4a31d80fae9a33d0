/*
 * Reads one to-do count by turning the table row into JSON first, so that the shared field readers
 * apply.
 */
#include "models/workbench_todo_row.h"

#include "models/json_read.h"

WorkbenchTodoRow WorkbenchTodoRow::fromRow(const QVariantMap &row)
{
    const QJsonObject json = json::fromRow(row);
    return WorkbenchTodoRow{
        .taxId = json::text(json, "tax_id"),
        .companyName = json::text(json, "company_name"),
        .todoType = json::text(json, "todo_type"),
        .count = json::integer(json, "count"),
    };
}
