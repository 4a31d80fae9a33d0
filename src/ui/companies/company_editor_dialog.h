#pragma once

#include "models/company_item.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Looks at the values of a save before the dialog closes: an empty text lets them through, any
// other text is shown and the dialog stays open with the input kept.
using CompanyEditorCheck = std::function<QCoro::Task<QString>(CompanyItem values)>;

// Opens the company editor over the context's window ("新增客户企业" without a company, else
// "编辑客户企业"). The values to save for "保存" (after the check, when one is given), nothing for
// "取消" or when the window goes away.
QCoro::Task<std::optional<CompanyItem>> showCompanyEditor(QWidget *context, std::optional<CompanyItem> existing,
                                                          QString currentMonth, CompanyEditorCheck check = {});
