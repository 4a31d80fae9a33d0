// The program as the runner builds it: the real root, its main window at the default size and the
// services it provides, with nothing provided by the test. Every section of the workspace opens,
// and a statement is exported through the root's own file dialog, which the test answers as a user.

#include "local/local_ledger.h"
#include "main_window.h"
#include "session/app_session.h"
#include "support/async.h"
#include "support/ledger_fixture.h"
#include "support/test_server.h"
#include "support/widget_screenshot.h"
#include "ui/bootstrap_gate_view.h"
#include "ui/orvane_app.h"
#include "ui/shell/mac_shell_scaffold.h"
#include "ui/shell/shell_page.h"
#include "ui/shell/shell_sections.h"
#include "ui/shell/workspace_page.h"
#include "ui/statements/reports_page.h"
#include "ui/statements/statement_export_dialog.h"
#include "util/preferences.h"
#include "util/secure_store.h"
#include "widgets/mac_button.h"
#include "widgets/top_toast.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kWalkTaxId = QStringLiteral("91330100MA2H3X7Q1K");
const QString kWalkCompanyName = QStringLiteral("杭州青禾商贸有限公司");

class RootWalkthroughTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        topToastTiming() = TopToastTiming{1, 1, 600000};
        server.on("POST", "/api/v1/login", TestReply::envelope(QStringLiteral("tok-3")));
        server.on("GET", "/api/v1/user/info",
                  TestReply::envelope(QJsonObject{{"uid", 3},
                                                  {"nickname", QStringLiteral("王会计")},
                                                  {"phone", "13800000003"},
                                                  {"email", "u3@example.cn"}}));
        // The runner's own order: the window, then the root's home as its central widget.
        root = std::make_unique<OrvaneApp>(
            AppConfig{AppFlavor::user, QStringLiteral("Orvane财务智能体"), server.baseUrl()},
            OrvaneAppStores{SecureStore::createInMemory(), Preferences::createInMemory(), dir.path(), nullptr});
        window = std::make_unique<MainWindow>();
        home = root->build(window.get());
        window->setCentralWidget(home);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        delete currentTopToast();
        window.reset();
        root.reset();
    }

    WorkspacePage *signIn()
    {
        QTest::qWaitFor([&] { return home->shownScreen() == StartupGate::Screen::login; }, 5000);
        await(root->auth().loginWithEmail(QStringLiteral("u3@example.cn"), QStringLiteral("pw")));
        QTest::qWaitFor([&] { return qobject_cast<WorkspacePage *>(home->currentPage()) != nullptr; }, 5000);
        return qobject_cast<WorkspacePage *>(home->currentPage());
    }

    void seedCompany()
    {
        CompanyUpsert company;
        company.companyName = kWalkCompanyName;
        company.taxId = kWalkTaxId;
        await(root->ledger().upsertCompany(company));
        await(root->ledger().withDb([](SqliteDatabase &db) {
            LedgerFixture books(db, kWalkTaxId);
            books.voucher("2024-05", "销售", {dr("1002", "银行存款", "1,250.50"), cr("5001", "主营业务收入", "1,250.50")});
        }));
        root->session().setPeriod(QStringLiteral("2024-05"));
        CompanyItem item;
        item.companyName = kWalkCompanyName;
        item.taxId = kWalkTaxId;
        root->session().selectCompany(item);
    }

    // Answers the next file dialog as a user would: the file name typed, then the accept button.
    void answerNextFileDialog(const QString &path)
    {
        auto *poll = new QTimer(window.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, path] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->deleteLater();
            savedDialogAcceptMode = dialog->acceptMode();
            savedDialogFilter = dialog->selectedNameFilter();
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept(); // what its accept button does
        });
        poll->start();
    }

    static QString toast()
    {
        TopToastBanner *banner = currentTopToast();
        return banner ? banner->message() : QString();
    }

    TestServer server;
    QTemporaryDir dir;
    std::unique_ptr<OrvaneApp> root;
    std::unique_ptr<MainWindow> window;
    BootstrapGateView *home = nullptr;
    std::optional<QFileDialog::AcceptMode> savedDialogAcceptMode;
    QString savedDialogFilter;
};

TEST_F(RootWalkthroughTest, EverySectionOpensAndAStatementIsSavedThroughTheRealDialog)
{
    WorkspacePage *workspace = signIn();
    ASSERT_TRUE(workspace);
    seedCompany();
    ShellPage *shell = workspace->shell();

    QStringList keys;
    for (const MacNavItem &item : shell_sections::navItems())
        keys << item.key;
    keys << shell_sections::kProfile;
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        shell->selectNav(key);
        EXPECT_EQ(shell->current(), key);
        ASSERT_TRUE(shell->currentScreen());
        QTest::qWait(50); // what a screen loads after it is shown, against the root's services
        EXPECT_TRUE(shell->currentScreen()->isVisible());
        EXPECT_EQ(toast(), QString());
    }

    shell->selectNav(QStringLiteral("reports"));
    auto *reports = qobject_cast<ReportsPage *>(shell->currentScreen());
    ASSERT_TRUE(reports);
    QTest::qWait(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports->isLoading() && reports->exportButton()->isEnabled(); }, 5000));
    QTest::mouseClick(reports->exportButton(), Qt::LeftButton);
    StatementExportDialog *exportDialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            exportDialog = window->findChild<StatementExportDialog *>();
            return exportDialog && exportDialog->isVisible();
        },
        3000));

    const QString path = dir.filePath(QStringLiteral("利润表.xlsx"));
    answerNextFileDialog(path);
    QTest::mouseClick(exportDialog->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 5000)) << toast().toStdString();
    EXPECT_EQ(savedDialogAcceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(savedDialogFilter, QStringLiteral("Excel (*.xlsx)"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast() == QStringLiteral("已导出到 ") + path; }, 3000))
        << toast().toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("PK"));
    QTest::qWait(100); // the banner's slide
    saveWidgetScreenshot(window.get(), QStringLiteral("root_export_saved_toast"));
    // The dialog's history goes to the test program's own configuration folder.
    EXPECT_TRUE(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName().startsWith(QDir::tempPath()));
}

} // namespace
