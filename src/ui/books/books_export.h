#pragma once

#include "models/company_item.h"

#include <optional>

class AppSession;
class QWidget;

// The company whose account book a screen exports, or none after the screen's toast told why:
// "请先选择企业" while none is chosen, "暂无数据可导出" while the screen shows no rows.
std::optional<CompanyItem> booksExportCompany(QWidget *screen, const AppSession *session, bool hasRows);
