/*
 * Merges companies and to-do counts into one row per tax id, then derives the declaration texts
 * and chips from each row. build() comes first and leaves declareStatus unset; applyStatuses()
 * fills it in once an answer is there. Until then both taxes read as not declared, so the label
 * and the chips show them as open.
 */
#include "ui/workbench/workbench_rows.h"

#include "local/todos/workbench_todos.h"

#include <QHash>

std::vector<WorkbenchRow> WorkbenchRow::build(const std::vector<CompanyItem> &companies,
                                              const std::vector<WorkbenchTodoRow> &todos)
{
    std::vector<WorkbenchRow> rows;
    QHash<QString, std::size_t> byTaxId;
    // Finds or creates the row for a tax id. The map stores indexes because push_back may move the
    // rows; for the same reason a returned reference must be used before the next call. The name
    // matters only when the row is new.
    auto rowOf = [&](const QString &taxId, const QString &name) -> WorkbenchRow & {
        const auto found = byTaxId.constFind(taxId);
        if (found != byTaxId.constEnd())
            return rows[*found];
        WorkbenchRow row;
        row.company.companyName = name;
        row.company.taxId = taxId;
        byTaxId.insert(taxId, rows.size());
        rows.push_back(std::move(row));
        return rows.back();
    };
    for (const CompanyItem &company : companies) {
        // The first company with a tax id wins; later duplicates are dropped.
        if (byTaxId.contains(company.taxId))
            continue;
        rowOf(company.taxId, company.companyName).company = company;
    }
    for (const WorkbenchTodoRow &todo : todos) {
        // Counts are assigned, not added up: two posting entries of 3 and 5 for one tax id leave
        // 5. The type is tested before rowOf() runs, so other types create no row.
        if (todo.todoType == WorkbenchTodos::posting)
            rowOf(todo.taxId, todo.companyName).postingCount = todo.count;
        else if (todo.todoType == WorkbenchTodos::audit)
            rowOf(todo.taxId, todo.companyName).auditCount = todo.count;
    }
    return rows;
}

void WorkbenchRow::applyStatuses(std::vector<WorkbenchRow> &rows, const QMap<QString, DeclarePeriodStatus> &answer,
                                 const QString &period)
{
    for (WorkbenchRow &row : rows) {
        const QString &taxId = row.company.taxId;
        row.declareStatus = answer.contains(taxId) ? answer.value(taxId) : DeclarePeriodStatus::empty(period, taxId);
    }
}

QString WorkbenchRow::declareTodoLabel(bool inFilingMonth) const
{
    // With nothing declared this gives 1 + 1 = 2 in a filing month and 0 + 1 = 1 outside it.
    // Outside a filing month a declared "个税" alone is enough for "申报完成".
    const int open = (inFilingMonth && !taxDeclared() ? 1 : 0) + (iitDeclared() ? 0 : 1);
    return open > 0 ? QStringLiteral("待申报 ") + QString::number(open) : QStringLiteral("申报完成");
}

std::vector<WorkbenchChip> workbenchChips(const WorkbenchRow &row, bool inFilingMonth)
{
    std::vector<WorkbenchChip> chips;
    if (!inFilingMonth)
        chips.push_back({QStringLiteral("企税·非征期"), StatusChipTone::neutral});
    else if (row.taxDeclared())
        chips.push_back({QStringLiteral("企税·已申报"), StatusChipTone::positive});
    else
        chips.push_back({QStringLiteral("企税·未申报"), StatusChipTone::warning});
    if (row.iitDeclared())
        chips.push_back({QStringLiteral("个税·已申报"), StatusChipTone::positive});
    else
        chips.push_back({QStringLiteral("个税·未申报"), StatusChipTone::warning});
    // Outside a filing month a third chip names the taxpayer's reporting rhythm, so the row has
    // three chips then and two otherwise.
    if (!inFilingMonth)
        chips.push_back({row.company.isGeneralTaxpayer() ? QStringLiteral("一般·月报") : QStringLiteral("小规模·季报"),
                         StatusChipTone::neutral});
    return chips;
}
