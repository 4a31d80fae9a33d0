// The program as the runner builds it: the real root, its main window at the default size and the
// services it provides, with nothing provided by the test. Every section of the workspace opens,
// and a statement is exported through the root's own file dialog, which the test answers as a user.

#include "local/local_ledger.h"
#include "main_window.h"
#include "session/app_session.h"
#include "support/async.h"
#include "support/ledger_fixture.h"
#include "support/root_window_fixture.h"
#include "support/sheet_input.h"
#include "support/test_server.h"
#include "support/widget_screenshot.h"
#include "ui/bootstrap_gate_view.h"
#include "ui/orvane_app.h"
#include "ui/shell/mac_shell_scaffold.h"
#include "ui/shell/shell_page.h"
#include "ui/shell/shell_sections.h"
#include "ui/shell/workspace_page.h"
#include "ui/assets/assets_page.h"
#include "ui/invoices/invoices_page.h"
#include "ui/statements/reports_page.h"
#include "ui/statements/statement_chip.h"
#include "ui/vouchers/vouchers_page.h"
#include "ui/vouchers/voucher_list.h"
#include "ui/vouchers/voucher_detail_pane.h"
#include "ui/vouchers/voucher_editor_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/voucher_entries_table.h"
#include "theme/theme_controller.h"
#include "ui/statements/statement_export_dialog.h"
#include "util/preferences.h"
#include "util/secure_store.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/top_toast.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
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

class RootWalkthroughTest : public RootWindowFixture {
protected:
    RootWalkthroughTest() : RootWindowFixture(3, QStringLiteral("王会计")) {}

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

// Scroll areas of the shown screen whose content is wider than they are.
QStringList sidewaysScrolling(QWidget *screen)
{
    QStringList names;
    for (QAbstractScrollArea *area : screen->findChildren<QAbstractScrollArea *>())
        if (area->isVisible() && area->horizontalScrollBar()->maximum() > 0)
            names << area->objectName() + u'/' + QString::fromLatin1(area->metaObject()->className());
    return names;
}

// What a bookkeeper first looks at fits the runner's window at its default and smallest sizes: the
// whole product name above the sidebar, a voucher's amounts through 分 and the balance sheet's
// year-start column, with no sideways scroll.
TEST_F(RootWalkthroughTest, TheDefaultAndSmallestWindowsShowTheNameTheVoucherAndTheBalanceSheetWhole)
{
    WorkspacePage *workspace = signIn();
    ASSERT_TRUE(workspace);
    seedCompany();
    ShellPage *shell = workspace->shell();
    const struct {
        QSize size;
        const char *name;
    } sizes[] = {{MainWindow::kDefaultSize, "default"}, {{MainWindow::kMinWidth, MainWindow::kMinHeight}, "smallest"}};
    for (const auto &[size, name] : sizes) {
        for (const AppThemePreference theme : {AppThemePreference::light, AppThemePreference::dark}) {
            const QString shot = QStringLiteral("root_%1_%2_").arg(QString::fromLatin1(name),
                                                                    theme == AppThemePreference::dark ? "dark" : "light");
            SCOPED_TRACE(shot.toStdString());
            await(root->theme().setPreference(theme));
            window->resize(size);
            QTest::qWait(50);
            ASSERT_EQ(window->size(), size);

            auto *appTitle = window->findChild<ElidedLabel *>(QStringLiteral("shellAppTitle"));
            ASSERT_TRUE(appTitle);
            EXPECT_FALSE(appTitle->isElided()) << appTitle->width() << " of " << appTitle->sizeHint().width();

            shell->selectNav(QStringLiteral("vouchers"));
            auto *vouchers = qobject_cast<VouchersPage *>(shell->currentScreen());
            ASSERT_TRUE(vouchers);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !vouchers->isLoading() && vouchers->list()->count() > 0; }, 5000));
            QTest::mouseClick(vouchers->list()->viewport(), Qt::LeftButton, {}, vouchers->list()->rowRect(0).center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return vouchers->detailPane() && vouchers->detailPane()->isVisible(); }, 3000));
            QTest::qWait(50);
            QPointer<VoucherDetailPane> pane = vouchers->detailPane();
            ASSERT_TRUE(pane);
            // Settled layout: on a loaded machine the pane may pass through a narrower state first.
            auto tableShownWhole = [&] {
                return pane->entriesTable()->visibleRegion().boundingRect().width() >= pane->entriesTable()->width();
            };
            QTest::qWaitFor([&] { return sidewaysScrolling(vouchers).isEmpty() && tableShownWhole(); }, 3000);
            EXPECT_EQ(sidewaysScrolling(vouchers), QStringList());
            EXPECT_TRUE(tableShownWhole()) << pane->entriesTable()->width();
            saveWidgetScreenshot(window.get(), shot + QStringLiteral("voucher"));

            shell->selectNav(QStringLiteral("reports"));
            auto *reports = qobject_cast<ReportsPage *>(shell->currentScreen());
            ASSERT_TRUE(reports);
            QTest::mouseClick(reports->typeChip(FinancialReportType::balance), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !reports->isLoading() && reports->bodyState() == ReportsPage::BodyState::table; }, 5000));
            QTest::qWaitFor([&] { return sidewaysScrolling(reports).isEmpty(); }, 3000);
            EXPECT_EQ(sidewaysScrolling(reports), QStringList());
            saveWidgetScreenshot(window.get(), shot + QStringLiteral("balance_sheet"));
        }
    }
}

// The forms of the root's screens refuse a figure, rate or month that does not read, in place: the
// reason shows over the form, which stays open with everything typed, and nothing is stored or sent.
TEST_F(RootWalkthroughTest, FormsRefuseWhatDoesNotReadAndKeepWhatWasTyped)
{
    WorkspacePage *workspace = signIn();
    ASSERT_TRUE(workspace);
    seedCompany();
    ShellPage *shell = workspace->shell();
    const auto waitToast = [](const QString &text) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return toast() == text; }, 3000)) << toast().toStdString();
        delete currentTopToast();
    };

    shell->selectNav(QStringLiteral("vouchers"));
    auto *vouchers = qobject_cast<VouchersPage *>(shell->currentScreen());
    ASSERT_TRUE(vouchers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vouchers->isLoading() && vouchers->list()->count() == 1; }, 5000));
    QTest::mouseClick(vouchers->manualButton(), Qt::LeftButton);
    QPointer<VoucherEditorDialog> editor;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = window->findChild<VoucherEditorDialog *>()) && editor->isVisible(); }, 3000));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    waitToast(QStringLiteral("至少需要两行分录"));
    ASSERT_TRUE(editor && editor->isVisible());
    editor->lines()[0].amount->setText(QStringLiteral("12a.00"));
    editor->lines()[1].amount->setText(QStringLiteral("12"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    waitToast(QStringLiteral("金额格式不正确"));
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->lines()[0].amount->text(), QStringLiteral("12a.00"));
    saveWidgetScreenshot(window.get(), QStringLiteral("root_voucher_editor_refused"));
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(vouchers->vouchers().size(), 1u);

    shell->selectNav(QStringLiteral("invoices"));
    auto *invoices = qobject_cast<InvoicesPage *>(shell->currentScreen());
    ASSERT_TRUE(invoices);
    ASSERT_TRUE(QTest::qWaitFor([&] { return invoices->issueButton()->isVisible(); }, 3000));
    QTest::mouseClick(invoices->issueButton(), Qt::LeftButton);
    QWidget *choice = sheet_input::waitSheet(window.get(), QStringLiteral("invoiceBuyerKind"));
    ASSERT_TRUE(choice);
    sheet_input::press(choice, QStringLiteral("开给企业"));
    QWidget *issueForm = sheet_input::waitSheet(window.get(), QStringLiteral("invoiceIssueForm"));
    ASSERT_TRUE(issueForm);
    sheet_input::press(issueForm, QStringLiteral("提交开具"));
    waitToast(QStringLiteral("请填写购方名称"));
    sheet_input::fill(issueForm, QStringLiteral("购方名称"), QStringLiteral("宁波示例"));
    sheet_input::fill(issueForm, QStringLiteral("购方税号"), QStringLiteral("91330100MA0000009Z"));
    sheet_input::fill(issueForm, QStringLiteral("不含税金额"), QStringLiteral("1000"));
    sheet_input::fill(issueForm, QStringLiteral("税率（%）"), QStringLiteral("150"));
    sheet_input::press(issueForm, QStringLiteral("提交开具"));
    waitToast(QStringLiteral("税率格式不正确"));
    EXPECT_EQ(sheet_input::visibleSheet(window.get(), QStringLiteral("invoiceIssueForm")), issueForm);
    EXPECT_EQ(sheet_input::field(issueForm, QStringLiteral("购方名称"))->text(), QStringLiteral("宁波示例"));
    saveWidgetScreenshot(window.get(), QStringLiteral("root_invoice_issue_refused"));
    sheet_input::press(issueForm, QStringLiteral("取消"));
    EXPECT_TRUE(server.requests("POST", "/api/v1/declare/invoice/blue").isEmpty());

    shell->selectNav(QStringLiteral("assets"));
    auto *assets = qobject_cast<AssetsPage *>(shell->currentScreen());
    ASSERT_TRUE(assets);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !assets->isLoading(); }, 5000));
    QTest::mouseClick(assets->addButton(), Qt::LeftButton);
    QWidget *assetForm = sheet_input::waitSheet(window.get(), QStringLiteral("assetEditor"));
    ASSERT_TRUE(assetForm);
    sheet_input::fill(assetForm, QStringLiteral("资产名称"), QStringLiteral("货车"));
    sheet_input::fill(assetForm, QStringLiteral("原值"), QStringLiteral("4800"));
    sheet_input::fill(assetForm, QStringLiteral("开始使用年月"), QStringLiteral("2026-99-99"));
    sheet_input::press(assetForm, QStringLiteral("保存"));
    waitToast(QStringLiteral("开始使用年月格式应为 YYYY-MM"));
    EXPECT_EQ(sheet_input::visibleSheet(window.get(), QStringLiteral("assetEditor")), assetForm);
    EXPECT_EQ(sheet_input::field(assetForm, QStringLiteral("原值"))->text(), QStringLiteral("4800"));
    saveWidgetScreenshot(window.get(), QStringLiteral("root_asset_editor_refused"));
    sheet_input::press(assetForm, QStringLiteral("取消"));
    FixedAssetQuery query;
    query.taxId = kWalkTaxId;
    EXPECT_TRUE(await(root->ledger().listFixedAssets(query)).empty());
}

} // namespace
