/*
 * Opens the application shell and clicks two sidebar entries in turn, waiting up to three seconds
 * each time until the current screen is the page class expected.
 */
#include "ui/books/ledger_books_page.h"
#include "ui/books/subject_balance_page.h"

#include "support/shell_fixture.h"

class BooksShellTest : public ShellFixture {};

TEST_F(BooksShellTest, TheSidebarOpensBothAccountBookScreens)
{
    open();
    clickEntry(QStringLiteral("ledger_books"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<LedgerBooksPage *>(shell->currentScreen()); }, 3000));
    clickEntry(QStringLiteral("subject_balance"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<SubjectBalancePage *>(shell->currentScreen()); }, 3000));
}
