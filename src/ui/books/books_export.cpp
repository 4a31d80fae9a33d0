/*
 * Decides whether a book screen can export and for which company, with one toast at most.
 */
#include "ui/books/books_export.h"

#include "session/app_session.h"
#include "widgets/top_toast.h"

std::optional<CompanyItem> booksExportCompany(QWidget *screen, const AppSession *session, bool hasRows)
{
    const std::optional<CompanyItem> company = session ? session->currentCompany() : std::nullopt;
    // The missing company is reported first, even when rows are missing too.
    if (!company)
        showTopToast(screen, QStringLiteral("请先选择企业"));
    else if (!hasRows)
        showTopToast(screen, QStringLiteral("暂无数据可导出"));
    return hasRows ? company : std::nullopt;
}
