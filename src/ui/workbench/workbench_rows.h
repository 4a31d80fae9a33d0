#pragma once

#include "models/company_item.h"
#include "models/declare_status.h"
#include "models/workbench_todo_row.h"
#include "widgets/status_chip.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

// One client company of the overview with its waiting work for the session's period.
struct WorkbenchRow {
    CompanyItem company;
    qint64 postingCount = 0;
    qint64 auditCount = 0;
    std::optional<DeclarePeriodStatus> declareStatus; // none until the server answered

    // Rows keyed by tax id: the companies in their order, then a row for each to-do whose company
    // is not among them. Only posting and audit to-dos count.
    static std::vector<WorkbenchRow> build(const std::vector<CompanyItem> &companies,
                                           const std::vector<WorkbenchTodoRow> &todos);
    // Every row takes its status from the answer, an empty one when the answer has none.
    static void applyStatuses(std::vector<WorkbenchRow> &rows, const QMap<QString, DeclarePeriodStatus> &answer,
                              const QString &period);

    bool taxDeclared() const { return declareStatus && declareStatus->taxDeclared; }
    bool iitDeclared() const { return declareStatus && declareStatus->iitDeclared; }

    // "待申报 N" for the taxes still to declare (the enterprise tax only in a filing month), else
    // "申报完成".
    QString declareTodoLabel(bool inFilingMonth) const;
};

struct WorkbenchChip {
    QString label;
    StatusChipTone tone;

    bool operator==(const WorkbenchChip &) const = default;
};

// The chips under a company's tax id for the period.
std::vector<WorkbenchChip> workbenchChips(const WorkbenchRow &row, bool inFilingMonth);
