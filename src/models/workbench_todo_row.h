#pragma once

#include <QString>
#include <QVariantMap>

// One count of waiting work on the workbench: a company's posting tasks in progress ("posting") or
// its unaudited vouchers ("audit").
struct WorkbenchTodoRow {
    QString taxId;
    QString companyName;
    QString todoType;
    qint64 count = 0;

    // A row of local_todos; NULL text reads as "", a NULL count as 0.
    static WorkbenchTodoRow fromRow(const QVariantMap &row);

    bool operator==(const WorkbenchTodoRow &) const = default;
};
