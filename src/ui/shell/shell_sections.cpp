/*
 * Maps section keys to what the shell shows for them. navItems() holds key, label and icon in
 * sidebar order, titleFor() reads labels from that list, and createScreen() turns a key into a new
 * page. The profile has no entry in the list, so both functions treat its key separately. Keys are
 * compared exactly, including case.
 */
#include "ui/shell/shell_sections.h"

#include "ui/assets/assets_page.h"
#include "ui/bank_flow/bank_flow_page.h"
#include "ui/books/ledger_books_page.h"
#include "ui/books/subject_balance_page.h"
#include "ui/close/month_close_page.h"
#include "ui/companies/companies_page.h"
#include "ui/declare/declare_page.h"
#include "ui/invoices/invoices_page.h"
#include "ui/posting/posting_page.h"
#include "ui/profile/profile_page.h"
#include "ui/receipts/bank_receipts_page.h"
#include "ui/settings/settings_page.h"
#include "ui/shell/empty_section_page.h"
#include "ui/statements/reports_page.h"
#include "ui/vouchers/vouchers_page.h"
#include "ui/workbench/workbench_page.h"

namespace shell_sections {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<MacNavItem> &navItems()
{
    static const QList<MacNavItem> items = {
        {kWorkbench, QStringLiteral("工作概览"), MacIcon::grid},
        {QStringLiteral("companies"), QStringLiteral("企业管理"), MacIcon::building},
        {QStringLiteral("posting"), QStringLiteral("智能分录"), MacIcon::document},
        {QStringLiteral("vouchers"), QStringLiteral("凭证管理"), MacIcon::listBullet},
        {QStringLiteral("assets"), QStringLiteral("资产管理"), MacIcon::cube},
        {QStringLiteral("month_close"), QStringLiteral("结转结账"), MacIcon::calendar},
        {QStringLiteral("subject_balance"), QStringLiteral("科目余额"), MacIcon::table},
        {QStringLiteral("ledger_books"), QStringLiteral("账簿查询"), MacIcon::book},
        {QStringLiteral("reports"), QStringLiteral("财务报表"), MacIcon::barChart},
        {QStringLiteral("bank_flow"), QStringLiteral("银行流水"), MacIcon::creditCard},
        {QStringLiteral("bank_receipts"), QStringLiteral("银行回单"), MacIcon::richTextDocument},
        {QStringLiteral("invoices"), QStringLiteral("智能开票"), MacIcon::clipboard},
        {QStringLiteral("declare"), QStringLiteral("智能申报"), MacIcon::paperPlane},
        {QStringLiteral("settings"), QStringLiteral("系统设置"), MacIcon::gear},
    };
    return items;
}

QString titleFor(const QString &key)
{
    // Answered before the search, because the list has no profile entry and the loop would end in
    // an empty title.
    if (key == kProfile)
        return QStringLiteral("个人中心");
    for (const MacNavItem &item : navItems()) {
        if (item.key == key)
            return item.label;
    }
    return {};
}

// Each call makes a new widget without a parent, so the caller has to place it in a layout or
// delete it. The key strings are written out again here: a key renamed in navItems() must be
// renamed in its branch as well, or the section opens an empty page with its label instead of its
// own screen.
QWidget *createScreen(const QString &key, const SelectNav &selectNav)
{
    // The workbench is the one page given selectNav, so it can send the user to another section.
    if (key == kWorkbench)
        return new WorkbenchPage(selectNav);
    if (key == QStringLiteral("companies"))
        return new CompaniesPage;
    if (key == QStringLiteral("posting"))
        return new PostingPage;
    if (key == QStringLiteral("vouchers"))
        return new VouchersPage;
    if (key == QStringLiteral("assets"))
        return new AssetsPage;
    if (key == QStringLiteral("month_close"))
        return new MonthClosePage;
    if (key == QStringLiteral("reports"))
        return new ReportsPage;
    if (key == QStringLiteral("invoices"))
        return new InvoicesPage;
    if (key == QStringLiteral("bank_flow"))
        return new BankFlowPage;
    if (key == QStringLiteral("bank_receipts"))
        return new BankReceiptsPage;
    if (key == QStringLiteral("subject_balance"))
        return new SubjectBalancePage;
    if (key == QStringLiteral("ledger_books"))
        return new LedgerBooksPage;
    if (key == QStringLiteral("declare"))
        return new DeclarePage;
    if (key == QStringLiteral("settings"))
        return new SettingsPage;
    if (key == kProfile)
        return new ProfilePage;
    for (const MacNavItem &item : navItems()) {
        if (item.key == key)
            return new EmptySectionPage(item.label, item.icon);
    }
    if (key == kProfile)
        return new EmptySectionPage(titleFor(key), MacIcon::person);
    // An unmatched key still yields a widget, so the caller has no null to handle. "services"
    // would end here if it were passed directly, since its mapping to the profile is done in
    // ShellPage::selectNav().
    return new EmptySectionPage(QString(), std::nullopt);
}

} // namespace shell_sections
