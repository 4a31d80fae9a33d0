/*
 * Builds a seeded ledger on disk and a session around it, so a screen test runs real queries
 * instead of canned rows. SetUp binds the ledger's owner, writes the vouchers, registers ledger
 * and session as services and picks month and company; a test then calls openPage and, after a
 * step that loads, settle. TearDown destroys the window before it takes out the services the page
 * works with. The static helpers type into a page or read back what its table shows.
 */
#pragma once

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "support/async.h"
#include "support/fake_local_file_dialogs.h"
#include "support/ledger_fixture.h"
#include "support/screen_input.h"
#include "ui/books/books_table_model.h"
#include "ui/books/books_table_view.h"
#include "util/preferences.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/period_range_bar.h"
#include "widgets/top_toast.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// A real ledger file with the books of one company, the session on 2024-03 with that company, and
// a window to show an account book screen in:
//   2024-01 销售 100201 工行 1234.56 / 5001 主营业务收入
//   2024-02 借款 100202 农行 5000 / 2001 短期借款
//   2024-03 房租 5602 管理费用 300.25 / 100201 工行
class BooksScreenFixture : public ::testing::Test {
protected:
    static inline const QString kTaxId = QStringLiteral("91310000MA1BOOKS01");
    static inline const QString kCompanyName = QStringLiteral("某某商贸有限公司");

    void SetUp() override
    {
        AppTheme::light().apply();
        topToastTiming() = {1, 1, 600000};
        // Binding an owner opens the ledger, so it comes before the seeding; a test closes it
        // again by binding 0.
        await(ledger.bindOwner(7));
        seedBooks();
        services().provide<LocalLedger>(&ledger);
        services().provide<AppSession>(&session);
        session.setPeriod(QStringLiteral("2024-03"));
        selectCompany();
        dialogs.saveFolder = dir.filePath(QStringLiteral("exports"));
    }

    void TearDown() override
    {
        window.reset();
        // Banner and timing are reached through free functions, not held by the fixture, so they
        // would carry over into the next test.
        if (TopToastBanner *banner = currentTopToast())
            delete banner;
        topToastTiming() = TopToastTiming{};
        services().remove<AppSession>();
        services().remove<LocalLedger>();
    }

    void seedBooks()
    {
        // The callback returns the January sale's id and await hands it on; tests use it to find,
        // preview and delete that voucher.
        salesVoucherId = await(ledger.withDb([](SqliteDatabase &db) {
            LedgerFixture books(db, kTaxId);
            books.subject(QStringLiteral("1002"), 1, {QStringLiteral("银行存款")});
            const qint64 sales = books.voucher(QStringLiteral("2024-01"), QStringLiteral("销售"),
                                               {dr("100201", "工行", "1234.56"), cr("5001", "主营业务收入", "1234.56")});
            books.voucher(QStringLiteral("2024-02"), QStringLiteral("借款"),
                          {dr("100202", "农行", "5000"), cr("2001", "短期借款", "5000")});
            books.voucher(QStringLiteral("2024-03"), QStringLiteral("房租"),
                          {dr("5602", "管理费用", "300.25"), cr("100201", "工行", "300.25", "付三月房租")});
            return sales;
        }));
    }

    void selectCompany()
    {
        CompanyItem company;
        company.companyName = kCompanyName;
        company.taxId = kTaxId;
        session.selectCompany(company);
    }

    template <class Page> Page *openPage()
    {
        // Replaces an earlier window and destroys its page, so page pointers from a previous call
        // end here.
        window = std::make_unique<QMainWindow>();
        auto *page = new Page;
        window->setCentralWidget(page);
        window->resize(1280, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return page;
    }

    template <class Page> static void settle(Page *page)
    {
        // Runs the event loop first, so a load started from a queued event is under way before
        // isLoading is asked. A timeout ends only this function, not the calling test.
        QTest::qWait(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 5000));
        QCoreApplication::processEvents();
    }

    // Types both months and presses Enter in the end field, as the user would.
    static void typeRange(PeriodRangeBar *bar, const QString &from, const QString &to)
    {
        screen_input::typeInto(bar->fromField()->lineEdit(), from);
        screen_input::typeInto(bar->toField()->lineEdit(), to);
        QTest::keyClick(bar->toField()->lineEdit(), Qt::Key_Return);
    }

    // The texts of one table row as shown.
    static QStringList rowTexts(BooksTableView *table, int row)
    {
        QStringList texts;
        for (int column = 0; column < table->booksModel()->columnCount(); ++column)
            texts << table->booksModel()->cellAt(row, column).text;
        return texts;
    }

    static int rowCount(BooksTableView *table) { return table->booksModel()->rowCount(); }

    // The ledger lives in dir and the session refers to preferences. Members are destroyed in
    // reverse order, so each must stand after what it depends on.
    QTemporaryDir dir;
    LocalLedger ledger{dir.path()};
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    AppSession session{*preferences};
    FakeLocalFileDialogs dialogs;
    std::unique_ptr<QMainWindow> window;
    qint64 salesVoucherId = 0;
};
