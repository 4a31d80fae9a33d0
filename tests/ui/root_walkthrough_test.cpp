// The program as the runner builds it: the real root, its main window at the default size and the
// services it provides, with nothing provided by the test. Every section of the workspace opens,
// and a statement is exported through the root's own file dialog, which the test answers as a user.

#include "local/local_ledger.h"
#include "main_window.h"
#include "session/app_session.h"
#include "support/async.h"
#include "support/ledger_fixture.h"
#include "support/layout_faults.h"
#include "ui/agent/window_agent_dialog_host.h"
#include "ui/assets/asset_editor_dialog.h"
#include "ui/bank_flow/write_off_candidates_dialog.h"
#include "ui/books/books_table_model.h"
#include "ui/books/books_table_view.h"
#include "ui/books/ledger_books_page.h"
#include "ui/books/subject_balance_page.h"
#include "ui/books/voucher_preview_dialog.h"
#include "ui/close/reopen_months_dialog.h"
#include "ui/companies/company_editor_dialog.h"
#include "ui/declare/declare_people_dialog.h"
#include "ui/declare/declare_progress_sheet.h"
#include "ui/declare/xphone_bind_dialog.h"
#include "ui/invoices/invoice_edit_dialog.h"
#include "ui/invoices/invoice_issue_dialogs.h"
#include "ui/receipts/receipt_meta_dialog.h"
#include "ui/update/desktop_update_prompt.h"
#include "ui/vouchers/voucher_editor_dialog.h"
#include "api/declare_api.h"
#include "util/service_registry.h"
#include "util/wait_clock.h"
#include "widgets/choice_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/modal_sheet.h"
#include "widgets/theme_applier.h"
#include "widgets/year_month_period_dialog.h"
#include "support/sheet_input.h"
#include "ui/assets/assets_page.h"
#include "ui/invoices/invoices_page.h"
#include "widgets/mac_text_field.h"
#include "support/pdf_reader.h"
#include "support/root_window_fixture.h"
#include "support/test_server.h"
#include "support/table_pixels.h"
#include "support/widget_screenshot.h"
#include "ui/bootstrap_gate_view.h"
#include "ui/orvane_app.h"
#include "ui/shell/mac_shell_scaffold.h"
#include "ui/shell/shell_page.h"
#include "ui/shell/shell_sections.h"
#include "ui/shell/workspace_page.h"
#include "ui/statements/reports_page.h"
#include "ui/statements/month_picker_field.h"
#include "ui/statements/statement_chip.h"
#include "ui/statements/year_stepper.h"
#include "ui/vouchers/vouchers_page.h"
#include "ui/vouchers/voucher_list.h"
#include "ui/vouchers/voucher_detail_pane.h"
#include "widgets/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/mac_choice_box.h"
#include "widgets/mac_icon_button.h"
#include "widgets/record_row.h"
#include "widgets/sheet_scroll_area.h"
#include "widgets/voucher_entries_table.h"
#include "theme/theme_controller.h"
#include "ui/statements/statement_export_dialog.h"
#include "ui/statements/statement_sheet.h"
#include "util/amount.h"
#include "util/preferences.h"
#include "util/secure_store.h"
#include "widgets/mac_button.h"
#include "widgets/top_toast.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace {

const QString kWalkTaxId = QStringLiteral("91330100MA2H3X7Q1K");
const QString kWalkCompanyName = QStringLiteral("杭州青禾商贸有限公司");

// The keys of every screen of the workspace: the sidebar's sections and the profile.
QStringList everySectionKey()
{
    QStringList keys;
    for (const MacNavItem &item : shell_sections::navItems())
        keys << item.key;
    keys << shell_sections::kProfile;
    return keys;
}

// The runner's window at its default and its smallest size.
struct WalkSize {
    QSize size;
    const char *name;
};
const WalkSize kWalkSizes[] = {{MainWindow::kDefaultSize, "default"},
                               {{MainWindow::kMinWidth, MainWindow::kMinHeight}, "smallest"}};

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
            // Typed into the name field: selectFile() leaves the field alone once it has the focus,
            // which it gets when the dialog's window turns active, at a moment of the system's.
            auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(nameField);
            nameField->setText(path);
            static_cast<QDialog *>(dialog)->accept(); // what its accept button does
        });
        poll->start();
    }

    // Answers the next print dialog as a user printing to a file: "Print to File (PDF)", the last
    // entry of its printer list, and the path typed into its file field. With checked, its print
    // button (which first tries the file and asks before an overwrite); otherwise the dialog is
    // accepted as that button does once its checks have passed, as they do for a disk that only
    // refuses the writes.
    void answerNextPrintDialog(const QString &path, bool checked)
    {
        auto *poll = new QTimer(window.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, path, checked] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->deleteLater();
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *fileField = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            ASSERT_TRUE(printers && fileField && buttons);
            printers->setCurrentIndex(printers->count() - 1);
            fileField->setText(path);
            if (checked)
                QTimer::singleShot(0, buttons->button(QDialogButtonBox::Ok), &QAbstractButton::click);
            else
                dialog->accept();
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

    for (const QString &key : everySectionKey()) {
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
    StatementExportDialog *exportDialog = nullptr;
    const auto openExportDialog = [&] {
        QTest::mouseClick(reports->exportButton(), Qt::LeftButton);
        return QTest::qWaitFor(
            [&] {
                exportDialog = window->findChild<StatementExportDialog *>();
                return exportDialog && exportDialog->isVisible();
            },
            3000);
    };
    ASSERT_TRUE(openExportDialog());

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

    // Return in the dialog is its primary button, 导出.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<StatementExportDialog *>(); }, 3000));
    ASSERT_TRUE(openExportDialog());
    const QString byEnter = dir.filePath(QStringLiteral("利润表（回车）.xlsx"));
    answerNextFileDialog(byEnter);
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && exportDialog->isAncestorOf(focus) ? focus : static_cast<QWidget *>(exportDialog), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(byEnter); }, 5000)) << toast().toStdString();
    // The dialog's history goes to the test program's own configuration folder.
    EXPECT_TRUE(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName().startsWith(QDir::tempPath()));
}

// 打印 with "Print to File (PDF)" chosen in the root's own print dialog: the voucher's PDF is saved
// in the file, and a place that cannot be written is told on the screen with the file's name and
// the system's reason.
TEST_F(RootWalkthroughTest, AVoucherPrintedToAFileThroughTheRealDialogIsSavedOrTold)
{
    WorkspacePage *workspace = signIn();
    ASSERT_TRUE(workspace);
    seedCompany();
    ShellPage *shell = workspace->shell();
    shell->selectNav(QStringLiteral("vouchers"));
    auto *vouchers = qobject_cast<VouchersPage *>(shell->currentScreen());
    ASSERT_TRUE(vouchers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vouchers->isLoading() && vouchers->list()->count() == 1; }, 5000));
    QTest::mouseClick(vouchers->list()->viewport(), Qt::LeftButton, {}, vouchers->list()->rowRect(0).center());
    const auto pressPrint = [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return vouchers->detailPane() && vouchers->detailPane()->printButton()->isVisible(); }, 3000));
        QTest::mouseClick(vouchers->detailPane()->printButton(), Qt::LeftButton);
    };

    const QString saved = dir.filePath(QStringLiteral("凭证_记-1.pdf"));
    answerNextPrintDialog(saved, true);
    pressPrint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pdf_reader::complete(saved); }, 10000)) << toast().toStdString();
    const QString text = pdf_reader::text(saved);
    EXPECT_TRUE(text.contains(QStringLiteral("单位：") + kWalkCompanyName)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("凭证号：记-1")));
    EXPECT_EQ(pdf_reader::info(saved).value("Pages"), QStringLiteral("1"));
    EXPECT_EQ(toast(), QString());

    QFile blocker(dir.filePath(QStringLiteral("occupied")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly) && blocker.write("a file where a folder should be") > 0);
    blocker.close();
    const QString refused = dir.filePath(QStringLiteral("occupied/凭证_记-1.pdf"));
    answerNextPrintDialog(refused, false);
    pressPrint();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return toast() == QStringLiteral("打印失败：无法写入文件：%1（%2）").arg(refused, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    }, 10000)) << toast().toStdString();
    EXPECT_TRUE(vouchers->isVisible());
}

// The dialogs the sections open, each shown over a section's screen as the section shows it. Plain
// functions, so that no lambda lives in a coroutine's frame.
LocalVoucher walkVoucher(int lines)
{
    LocalVoucher voucher{.id = 1, .taxId = kWalkTaxId, .period = QStringLiteral("2024-05"), .voucherNo = 1,
                         .date = QStringLiteral("2024-05-31"), .resume = QStringLiteral("销售商品收到货款")};
    for (int i = 0; i < lines; ++i)
        voucher.entries.push_back(LocalVoucherEntry{.lineNo = i + 1, .classId = QStringLiteral("1002"),
                                                    .className = QStringLiteral("银行存款"), .classSide = i % 2,
                                                    .amount = QStringLiteral("1,250.50")});
    return voucher;
}

QCoro::Task<> walkCompanyEditor(QWidget *screen)
{
    auto shown = showCompanyEditor(screen, std::nullopt, QStringLiteral("2024-05"));
    co_await shown;
}

QCoro::Task<> walkNewVoucher(QWidget *screen)
{
    auto shown = openVoucherEditor(screen, std::nullopt, QStringLiteral("2024-05"));
    co_await shown;
}

QCoro::Task<> walkLongVoucher(QWidget *screen)
{
    auto shown = openVoucherEditor(screen, walkVoucher(8), QStringLiteral("2024-05"));
    co_await shown;
}

QCoro::Task<> walkMonthPicker(QWidget *screen)
{
    auto shown = showYearMonthPeriodPicker(screen, QStringLiteral("选择业务年月"), QStringLiteral("2024-05"));
    co_await shown;
}

QCoro::Task<> walkConfirm(QWidget *screen)
{
    auto shown = showConfirmDialog(screen, ConfirmRequest{QStringLiteral("删除凭证"),
                                                          QStringLiteral("确定删除 记-1 吗？删除后可在回收站恢复。"),
                                                          QStringLiteral("删除"), true});
    co_await shown;
}

QCoro::Task<> walkAssetEditor(QWidget *screen)
{
    auto shown = showAssetEditor(screen, std::nullopt, QStringLiteral("2024-05"));
    co_await shown;
}

QCoro::Task<> walkReopenMonths(QWidget *screen)
{
    std::vector<PeriodCloseInfo> months;
    for (const char *period : {"2024-01", "2024-02", "2024-03", "2024-04", "2024-05"})
        months.push_back(PeriodCloseInfo{.period = QString::fromLatin1(period), .closed = true,
                                         .closedAt = QStringLiteral("2024-06-01 09:30:00")});
    auto shown = showReopenMonthsDialog(screen, months, {QStringLiteral("2024-05")});
    co_await shown;
}

QCoro::Task<> walkExport(QWidget *screen)
{
    auto shown = pickStatementExportPeriod(screen, FinancialReportType::balance,
                                           StatementExportStart{.month = QStringLiteral("2024-05")});
    co_await shown;
}

QCoro::Task<> walkVoucherPreview(QWidget *screen)
{
    auto shown = VoucherPreviewDialog::open(screen, walkVoucher(3));
    co_await shown;
}

QCoro::Task<> walkVoucherMissing(QWidget *screen)
{
    auto shown = showVoucherMissingNotice(screen);
    co_await shown;
}

QCoro::Task<> walkWriteOff(QWidget *screen)
{
    const BankFlowItem flow{.id = 1, .taxId = kWalkTaxId, .tradeDate = QStringLiteral("2024-05-20"), .amount = 8600,
                            .counterpart = QStringLiteral("杭州某某人力资源服务有限公司"), .resume = QStringLiteral("代发工资")};
    std::vector<OpenItemMatchCandidate> candidates;
    for (int i = 0; i < 3; ++i)
        candidates.push_back(OpenItemMatchCandidate{
            .item = OpenItem{.id = i + 1, .taxId = kWalkTaxId, .itemType = QStringLiteral("payroll_net"),
                             .classId = QStringLiteral("2211"), .className = QStringLiteral("应付职工薪酬"),
                             .amount = 8600, .remaining = 8600, .period = QStringLiteral("2024-04")},
            .score = 90 - i,
            .reason = QStringLiteral("金额精确匹配；符合预计付款月(上月计提本月付)；类型命中实发工资；摘要命中实发工资")});
    auto shown = showWriteOffCandidates(screen, flow, candidates);
    co_await shown;
}

QCoro::Task<> walkChoice(QWidget *screen)
{
    auto shown = showChoiceDialog(screen, QStringLiteral("选择入账方式"), QStringLiteral("这笔流水如何入账？"),
                                  {DialogChoice{QStringLiteral("生成凭证"), QStringLiteral("voucher")},
                                   DialogChoice{QStringLiteral("核销往来"), QStringLiteral("write_off")}});
    co_await shown;
}

QCoro::Task<> walkReceiptMeta(QWidget *screen)
{
    const LocalBankReceipt receipt{.id = 1, .taxId = kWalkTaxId, .period = QStringLiteral("2024-05"),
                                   .tradeDate = QStringLiteral("2024-05-20"), .amount = 1250.5,
                                   .counterpart = QStringLiteral("杭州青禾贸易有限公司"), .resume = QStringLiteral("货款"),
                                   .receiptNo = QStringLiteral("HZ20240520001"),
                                   .filePath = QStringLiteral("/tmp/回单_20240520.pdf"),
                                   .fileName = QStringLiteral("回单_20240520.pdf")};
    auto shown = showReceiptMetaEditor(screen, receipt);
    co_await shown;
}

QCoro::Task<> walkInvoiceEditor(QWidget *screen)
{
    const LocalInvoice invoice{.id = 1, .direction = 1, .period = QStringLiteral("2024-05"),
                               .invoiceDate = QStringLiteral("2024-05-20"), .invoiceNo = QStringLiteral("24332000000012345678"),
                               .counterpart = QStringLiteral("杭州青禾贸易有限公司"), .amount = 1000, .taxAmount = 130,
                               .resume = QStringLiteral("办公用品")};
    auto shown = showInvoiceEditor(screen, invoice, QStringLiteral("2024-05"));
    co_await shown;
}

QCoro::Task<> walkBuyerKind(QWidget *screen)
{
    auto shown = pickInvoiceBuyerKind(screen);
    co_await shown;
}

QCoro::Task<> walkInvoiceIssue(QWidget *screen)
{
    auto shown = showInvoiceIssueForm(screen, InvoiceBuyerKind::enterprise, QStringLiteral("0.13"));
    co_await shown;
}

QCoro::Task<> walkDeclarePeople(QWidget *screen)
{
    auto shown = showDeclarePeopleDialog(screen, PeopleDialogRequest{.partnership = true, .role = QStringLiteral("partner")});
    co_await shown;
}

QCoro::Task<> walkXphoneBind(QWidget *screen)
{
    auto shown = showXphoneBindDialog(screen, kWalkTaxId, services().get<DeclareApi>(), WaitClock::system(),
                                      std::nullopt, {});
    co_await shown;
}

QCoro::Task<> walkUpdate(QWidget *screen)
{
    DesktopUpdateCheckResult result{.local = QStringLiteral("1.0.0"),
                                    .remote = DesktopReleaseInfo{.version = QStringLiteral("1.1.0"), .build = 12,
                                                                 .notes = QStringLiteral("修复若干问题；报表导出更快。")},
                                    .hasUpdate = true};
    auto shown = showDesktopUpdateDialog(screen, result);
    co_await shown;
}

WindowAgentDialogHost &walkAgentDialogs()
{
    static WindowAgentDialogHost host;
    return host;
}

QCoro::Task<> walkAgentQuestion(QWidget *screen)
{
    auto shown = walkAgentDialogs().askQuestion(screen, kWalkCompanyName, QStringLiteral("本月的工资是否已经发放？如已发放请说明发放日期和金额。"));
    co_await shown;
}

QCoro::Task<> walkAgentConfirm(QWidget *screen)
{
    auto shown = walkAgentDialogs().confirm(
        screen, QStringLiteral("确认开具蓝票"),
        QStringLiteral("将为「") + kWalkCompanyName + QStringLiteral("」按下方要点开具数电蓝票。\n开具由服务端完成，聊天只回报号码等摘要；票面文件不落服务端长期存档。\n\n请核对确认要点。"),
        {QStringLiteral("企业：") + kWalkCompanyName, QStringLiteral("属期：2024-05"), QStringLiteral("2024年5月开票 3 张，价税合计 3600.00 元"),
         QStringLiteral("开具数电蓝票 1 张")});
    co_await shown;
}

QCoro::Task<> walkAgentInvoiceForm(QWidget *screen)
{
    OrderedJsonMap prefill;
    prefill.set(QStringLiteral("gmf_nsrmc"), QStringLiteral("宁波乙有限公司"));
    prefill.set(QStringLiteral("gmf_nsrsbh"), QStringLiteral("91330200MA2B"));
    prefill.set(QStringLiteral("jshj"), QStringLiteral("1200"));
    auto shown = walkAgentDialogs().invoiceForm(screen, kWalkCompanyName, prefill);
    co_await shown;
}

struct WalkedDialog {
    const char *section;
    const char *name;
    QCoro::Task<> (*open)(QWidget *screen);
    // Edit dialogs close on Escape as on "取消"; the agent's and the notices only by their buttons.
    bool escapeCloses;
};

const WalkedDialog kWalkedDialogs[] = {
    {"workbench", "agent_question", walkAgentQuestion, false},
    {"workbench", "agent_confirm", walkAgentConfirm, false},
    {"workbench", "agent_invoice_form", walkAgentInvoiceForm, false},
    {"companies", "company_editor", walkCompanyEditor, true},
    {"vouchers", "voucher_editor", walkNewVoucher, true},
    {"vouchers", "voucher_editor_long", walkLongVoucher, true},
    {"vouchers", "month_picker", walkMonthPicker, true},
    {"vouchers", "confirm", walkConfirm, true},
    {"assets", "asset_editor", walkAssetEditor, true},
    {"month_close", "reopen_months", walkReopenMonths, true},
    {"ledger_books", "voucher_preview", walkVoucherPreview, false},
    {"ledger_books", "voucher_missing", walkVoucherMissing, true},
    {"reports", "statement_export", walkExport, true},
    {"bank_flow", "write_off", walkWriteOff, true},
    {"bank_flow", "choice", walkChoice, true},
    {"bank_receipts", "receipt_meta", walkReceiptMeta, true},
    {"invoices", "invoice_editor", walkInvoiceEditor, true},
    {"invoices", "buyer_kind", walkBuyerKind, true},
    {"invoices", "invoice_issue", walkInvoiceIssue, true},
    {"declare", "declare_people", walkDeclarePeople, true},
    {"declare", "xphone_bind", walkXphoneBind, false},
    {"settings", "update", walkUpdate, true},
};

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
    for (const auto &[size, name] : kWalkSizes) {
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
            EXPECT_TRUE(QTest::qWaitFor([&] { return !appTitle->isElided(); }, 3000))
                << appTitle->width() << " of " << appTitle->sizeHint().width();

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
            EXPECT_TRUE(QTest::qWaitFor([&] { return sidewaysScrolling(vouchers).isEmpty() && tableShownWhole(); }, 3000))
                << sidewaysScrolling(vouchers).join(u' ').toStdString() << " table " << pane->entriesTable()->width();
            saveWidgetScreenshot(window.get(), shot + QStringLiteral("voucher"));

            shell->selectNav(QStringLiteral("reports"));
            auto *reports = qobject_cast<ReportsPage *>(shell->currentScreen());
            ASSERT_TRUE(reports);
            QTest::mouseClick(reports->typeChip(FinancialReportType::balance), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !reports->isLoading() && reports->bodyState() == ReportsPage::BodyState::table; }, 5000));
            EXPECT_TRUE(QTest::qWaitFor([&] { return sidewaysScrolling(reports).isEmpty(); }, 3000))
                << sidewaysScrolling(reports).join(u' ').toStdString();
            saveWidgetScreenshot(window.get(), shot + QStringLiteral("balance_sheet"));

            // The chosen period stays in view: the last quarter, then the month.
            const auto wholeInView = [](QWidget *widget) {
                return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
            };
            QTest::mouseClick(reports->granularityChip(ReportGranularity::quarter), Qt::LeftButton);
            QTest::mouseClick(reports->quarterChip(4), Qt::LeftButton);
            ASSERT_EQ(reports->quarter(), 4);
            EXPECT_TRUE(QTest::qWaitFor([&] { return wholeInView(reports->quarterChip(4)); }, 1000));
            EXPECT_TRUE(wholeInView(reports->granularityChip(ReportGranularity::quarter)));
            EXPECT_TRUE(wholeInView(reports->yearStepper()));
            saveWidgetScreenshot(window.get(), shot + QStringLiteral("statement_quarter"));
            QTest::mouseClick(reports->granularityChip(ReportGranularity::month), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return wholeInView(reports->monthField()); }, 1000));
            EXPECT_TRUE(wholeInView(reports->granularityChip(ReportGranularity::month)));
        }
    }
}

// The rows of the vouchers list that do not show their whole date and the start of their summary.
QStringList unreadableListRows(VoucherList *list)
{
    QStringList faults;
    for (int row = 0; row < list->count(); ++row) {
        const LocalVoucher &voucher = list->voucherAt(row);
        const QString shown = list->shownSubtitle(row).first();
        if (!shown.startsWith(voucher.date + QStringLiteral("  ") + voucher.resume.left(4)))
            faults << shown + QStringLiteral(" in a list ") + QString::number(list->width()) + QStringLiteral(" wide");
    }
    return faults;
}

// Every row reads so, once the list has the width its layout gives it.
void expectListRowsRead(VoucherList *list)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return unreadableListRows(list).isEmpty(); }, 3000))
        << unreadableListRows(list).join(u'\n').toStdString();
}

// What a paper-voucher table shows wrong of its subjects: each shows its code and the last level of
// its name whole, however the rest of the name is cut (on lines of its own when it needs them),
// with no line holding punctuation alone (a lone "）"); and every row has the height its lines take.
QStringList unreadableSubjects(VoucherEntriesTable *table)
{
    QStringList faults;
    if (table->height() < table->heightForWidth(table->width()))
        faults << QStringLiteral("%1 high, its lines take %2").arg(table->height()).arg(table->heightForWidth(table->width()));
    for (std::size_t line = 0; line < table->entries().size(); ++line) {
        const LocalVoucherEntry &entry = table->entries().at(line);
        const QStringList shown = table->shownSubject(line).lines;
        const QString where = shown.join(u'|') + QStringLiteral(" at ") + QString::number(table->width());
        if (shown.isEmpty() || !shown.first().startsWith(entry.classId))
            faults << where + QStringLiteral(": no whole code");
        const QString name = shown.size() <= 1 ? shown.value(0) : shown.mid(1).join(QString());
        if (!name.endsWith(entry.className.mid(entry.className.lastIndexOf(u'-'))))
            faults << where + QStringLiteral(": the last level cut");
        for (const QString &text : shown)
            if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPunct(); }))
                faults << where + QStringLiteral(": a line of punctuation alone");
    }
    return faults;
}

// The subjects of the table shown read as they should, once it has the width and height its layout
// gives it. The owner may build the table anew meanwhile: `shown` finds the one in place.
void expectSubjectsReadable(const std::function<VoucherEntriesTable *()> &shown)
{
    const auto faults = [&] {
        VoucherEntriesTable *table = shown();
        return table ? unreadableSubjects(table) : QStringList{QStringLiteral("no table")};
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return faults().isEmpty(); }, 3000)) << faults().join(u'\n').toStdString();
}

VoucherEntriesTable *shownEntriesTable(VouchersPage *vouchers)
{
    return vouchers->detailPane() ? vouchers->detailPane()->entriesTable() : nullptr;
}

// The bounds of the ink in the area: of what differs from the area's first pixel.
QRect inkBounds(const QImage &image, const QRect &area)
{
    const QRgb background = image.pixel(area.topLeft());
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The window on the screens bookkeepers have, 1024 x 768 and 1366 x 768, filled (the window is
// never lower than 768).
const QSize kBookkeeperWindowSizes[] = {{1024, 768}, {1366, 768}};

struct WalkScale {
    AppFontScale scale;
    const char *name;
};
const WalkScale kEveryFontScale[] = {{AppFontScale::small, "small"},
                                     {AppFontScale::medium, "medium"},
                                     {AppFontScale::large, "large"},
                                     {AppFontScale::xLarge, "xlarge"}};

// Runs the layouts waiting to run, and those their results ask for: the widgets then lie where
// their layouts put them, on a busy machine too.
void settleLayouts()
{
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Where the chips of 月, 季 and 年 lie in the window.
QList<QRect> granularityChipPlaces(ReportsPage *reports, QWidget *window)
{
    QList<QRect> places;
    for (const ReportGranularity granularity : {ReportGranularity::month, ReportGranularity::quarter, ReportGranularity::year}) {
        QWidget *chip = reports->granularityChip(granularity);
        places << QRect(chip->mapTo(window, QPoint()), chip->size());
    }
    return places;
}

// At the default and the smallest window with the sidebar open, in the fonts the program draws with:
// every row of the vouchers list shows its whole date and the start of its summary; the voucher's
// subjects show their codes and the names' last levels whole, in its detail pane and its preview.
TEST_F(RootWalkthroughTest, TheVoucherListAndTheVoucherSubjectsReadAtTheDefaultAndSmallestWindows)
{
    ASSERT_EQ(QFontInfo(appFont(13)).family(), QStringLiteral("Noto Sans CJK SC"));
    WorkspacePage *workspace = signIn();
    ASSERT_TRUE(workspace);
    seedCompany();
    await(root->ledger().withDb([](SqliteDatabase &db) {
        LedgerFixture books(db, kWalkTaxId);
        const qint64 supplies = books.voucher("2024-05", "购买办公用品",
                                              {dr("6602003", "管理费用-办公费", "860.00"), cr("1002", "银行存款", "860.00")},
                                              LedgerFixture::State::live, QStringLiteral("2024-05-31"));
        books.attach(supplies);
        books.voucher("2024-05", "计提本月企业社保",
                      {dr("6602002", "管理费用-社保", "3,200.00"), cr("2211003", "应付职工薪酬-社保（企业部分）", "3,200.00")},
                      LedgerFixture::State::live, QStringLiteral("2024-05-15"));
        books.voucher("2024-05", "结转本期损益",
                      {dr("3103", "本年利润", "14,060.00"), cr("6602001", "管理费用-工资", "10,000.00"),
                       cr("6602002", "管理费用-社保", "3,200.00"), cr("6602003", "管理费用-办公费", "860.00")},
                      LedgerFixture::State::live, QStringLiteral("2024-05-31"));
    }));
    ShellPage *shell = workspace->shell();
    ASSERT_FALSE(shell->scaffold()->isCollapsed());
    for (const auto &[size, name] : kWalkSizes) {
        SCOPED_TRACE(name);
        window->resize(size);
        QTest::qWait(50);
        ASSERT_EQ(window->size(), size);
        shell->selectNav(QStringLiteral("vouchers"));
        auto *vouchers = qobject_cast<VouchersPage *>(shell->currentScreen());
        ASSERT_TRUE(vouchers);
        QTest::mouseClick(vouchers->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !vouchers->isLoading() && vouchers->list()->count() == 4; }, 5000));
        VoucherList *list = vouchers->list();
        expectListRowsRead(list);
        for (int row = 0; row < list->count(); ++row) {
            const LocalVoucher &voucher = list->voucherAt(row);
            const QString shown = list->shownSubtitle(row).first();
            // Cut, the summary is whole in the row's tooltip.
            const QString whole = voucher.date + QStringLiteral("  ") + voucher.resume;
            const QPoint at = list->rowRect(row).center();
            if (shown != whole) {
                QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
                QApplication::sendEvent(list->viewport(), &help);
                EXPECT_EQ(QToolTip::text(), whole);
            }

            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            ASSERT_TRUE(QTest::qWaitFor([&] { return vouchers->detailPane() && vouchers->selected()->id == voucher.id; }, 3000));
            expectSubjectsReadable([&] { return shownEntriesTable(vouchers); });
        }
        saveWidgetScreenshot(window.get(), QStringLiteral("voucher_subjects_%1").arg(QString::fromLatin1(name)));

        QCoro::Task<> preview = VoucherPreviewDialog::open(vouchers, list->voucherAt(0));
        const auto previewTable = [&]() -> VoucherEntriesTable * {
            auto *sheet = window->findChild<ModalSheet *>();
            return sheet ? sheet->findChild<VoucherEntriesTable *>() : nullptr;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return previewTable() && previewTable()->isVisible(); }, 3000));
        expectSubjectsReadable(previewTable);
        saveWidgetScreenshot(window.get(), QStringLiteral("voucher_preview_subjects_%1").arg(QString::fromLatin1(name)));
        window->findChild<ModalSheet *>()->dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview.isReady(); }, 3000));
    }
}

// What an account book table shows wrong of its columns from `first` to the last (the amounts are
// the last six): a text of the rows in view wider than its column, or the last column out of view
// at the end of a sideways scroll. The scroll goes back to the start.
QStringList cutColumns(BooksTableView *table, int first)
{
    QStringList faults;
    const int columns = table->booksModel()->columnCount();
    const int lastRow = table->rowAt(table->viewport()->height() - 1);
    if (columns <= first || table->rowAt(0) < 0)
        return {QStringLiteral("no rows in view")};
    for (int column = first; column < columns; ++column) {
        const QString title = table->booksModel()->headerData(column, Qt::Horizontal).toString();
        for (int row = table->rowAt(0); row <= (lastRow < 0 ? table->booksModel()->rowCount() - 1 : lastRow); ++row) {
            const QModelIndex cell = table->booksModel()->index(row, column);
            const QString text = cell.data(Qt::DisplayRole).toString();
            // The cells keep 8 pixels of air on either side of their text.
            const int textWidth = QFontMetrics(cell.data(Qt::FontRole).value<QFont>()).horizontalAdvance(text);
            if (textWidth > table->columnWidth(column) - 16)
                faults << QStringLiteral("%1: %2 in row %3 wider than %4").arg(title, text).arg(row).arg(table->columnWidth(column));
        }
    }
    QScrollBar *sideways = table->horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    if (table->columnViewportPosition(columns - 1) + table->columnWidth(columns - 1) > table->viewport()->width())
        faults << QStringLiteral("the last column out of view");
    if (table->columnViewportPosition(first) < 0)
        faults << QStringLiteral("the amounts do not fit side by side");
    sideways->setValue(0);
    return faults;
}

// The columns read whole, once the table has the width its layout gives it.
void expectColumnsWhole(BooksTableView *table, int first)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return cutColumns(table, first).isEmpty(); }, 3000))
        << cutColumns(table, first).join(u'\n').toStdString();
}

// What the general ledger shows wrong of its subjects, scrolled to the start: every row in view
// shows its code whole and at least the first two characters of its name (as does the name's
// title) beside the first column of figures, 期初借方, wholly in view.
QStringList unreadableLedgerSubjects(BooksTableView *table)
{
    QStringList faults;
    table->horizontalScrollBar()->setValue(0);
    const BooksTableModel *model = table->booksModel();
    const auto startShown = [&](const QString &text, const QFont &font, int column) {
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, table->columnWidth(column) - 16);
        if (!shown.startsWith(text.left(2)))
            faults << QStringLiteral("%1 shown as %2 in %3 pixels").arg(text, shown).arg(table->columnWidth(column));
    };
    startShown(model->headerData(1, Qt::Horizontal).toString(), model->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>(), 1);
    const int lastRow = table->rowAt(table->viewport()->height() - 1);
    if (table->rowAt(0) < 0)
        return {QStringLiteral("no rows in view")};
    for (int row = table->rowAt(0); row <= (lastRow < 0 ? model->rowCount() - 1 : lastRow); ++row) {
        const QModelIndex code = model->index(row, 0);
        const QModelIndex name = model->index(row, 1);
        const QString codeText = code.data().toString();
        if (QFontMetrics(code.data(Qt::FontRole).value<QFont>()).horizontalAdvance(codeText) > table->columnWidth(0) - 16)
            faults << codeText + QStringLiteral(" cut");
        startShown(name.data().toString(), name.data(Qt::FontRole).value<QFont>(), 1);
    }
    if (table->columnViewportPosition(4) + table->columnWidth(4) > table->viewport()->width())
        faults << QStringLiteral("期初借方 out of view beside the names");
    return faults;
}

// What a giving-way text column of an account book shows wrong where the table scrolls sideways all
// the same: a text in view cut before its tenth character. Scrolling anyway, the column takes its
// texts' width (up to a limit), as a reader would expect, rather than its title's alone.
QStringList textsCutThoughTheTableScrolls(BooksTableView *table, int column)
{
    if (table->horizontalScrollBar()->maximum() == 0)
        return {};
    QStringList faults;
    const BooksTableModel *model = table->booksModel();
    const int lastRow = table->rowAt(table->viewport()->height() - 1);
    if (table->rowAt(0) < 0)
        return {QStringLiteral("no rows in view")};
    for (int row = table->rowAt(0); row <= (lastRow < 0 ? model->rowCount() - 1 : lastRow); ++row) {
        const QModelIndex cell = model->index(row, column);
        const QString text = cell.data().toString();
        const QString shown = QFontMetrics(cell.data(Qt::FontRole).value<QFont>())
                                  .elidedText(text, Qt::ElideRight, table->columnWidth(column) - 16);
        if (!shown.startsWith(text.left(10)))
            faults << QStringLiteral("%1 shown as %2 in %3 pixels").arg(text, shown).arg(table->columnWidth(column));
    }
    return faults;
}

// The open sheet, once shown.
ModalSheet *shownSheet(QWidget *window)
{
    ModalSheet *sheet = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        sheet = window->findChild<ModalSheet *>();
        return sheet && sheet->isVisible();
    }, 3000);
    return shown ? sheet : nullptr;
}

// The fields of a sheet (text fields, choice boxes, icon buttons) whose right edge lies beyond its
// card or beyond the scrolled body that shows them, where no scroll brings it into view.
QStringList fieldsPastTheCard(ModalSheet *sheet)
{
    QStringList faults;
    QFrame *card = sheet->card();
    QList<QWidget *> fields;
    for (QWidget *field : card->findChildren<MacTextField *>())
        fields << field;
    for (QWidget *field : card->findChildren<MacChoiceBox *>())
        fields << field;
    for (QWidget *field : card->findChildren<MacIconButton *>())
        fields << field;
    for (QWidget *field : std::as_const(fields)) {
        if (!field->isVisible())
            continue;
        const QString name = field->metaObject()->className() + (u' ' + field->objectName());
        const QRect inCard(field->mapTo(card, QPoint()), field->size());
        if (inCard.right() > card->rect().right())
            faults << QStringLiteral("%1 ends at %2 of a card %3 wide").arg(name).arg(inCard.right() + 1).arg(card->width());
        for (SheetScrollArea *area : card->findChildren<SheetScrollArea *>()) {
            if (!area->widget() || !area->widget()->isAncestorOf(field))
                continue;
            const QRect inView(field->mapTo(area->viewport(), QPoint()), field->size());
            if (inView.right() >= area->viewport()->width())
                faults << QStringLiteral("%1 ends at %2 of a body %3 wide").arg(name).arg(inView.right() + 1).arg(area->viewport()->width());
        }
    }
    return faults;
}

// The lines of the rows of a sheet cut with "…" whose whole text no tooltip shows.
QStringList cutLinesWithoutTheirText(ModalSheet *sheet)
{
    QStringList faults;
    for (RecordRow *row : sheet->findChildren<RecordRow *>()) {
        for (ElidedLabel *line : row->findChildren<ElidedLabel *>()) {
            if (!line->isVisible() || !line->isElided())
                continue;
            QToolTip::hideText();
            const QPoint at = line->rect().center();
            QHelpEvent hover(QEvent::ToolTip, at, line->mapToGlobal(at));
            QApplication::sendEvent(line, &hover);
            if (!QToolTip::isVisible() || QToolTip::text() != line->text())
                faults << line->shownText() + QStringLiteral(" without the whole text in a tooltip");
        }
    }
    QToolTip::hideText();
    return faults;
}

// On the screens bookkeepers have, at every text scale the settings offer, with one root: the
// voucher list keeps each row's whole date and the start of its summary, and its header the count
// (the company's name gives way first); a voucher's subjects keep their codes and last levels whole,
// with no closing bracket alone on a line, and its amounts through 分 stay in view;
// the statement's chips of 月, 季 and 年 stay where they are whichever is chosen; the statement's
// and the account books' figures show whole or not at all; every row of the general ledger shows
// its code and the start of its name beside the first figures; where 总账 or 明细账 scrolls sideways
// all the same, its names and summaries read to their tenth character at least; the 新增资产
// dialog's fields end inside its card; the write-off dialog's cut lines show whole in a tooltip;
// and a figure's drawn height follows the scale as its label's does.
TEST_F(RootWalkthroughTest, AtEveryTextScaleTheVouchersStatementsAndBooksReadWholeAndFiguresGrowWithTheText)
{
    WorkspacePage *workspace = signIn();
    ASSERT_TRUE(workspace);
    seedCompany();
    await(root->ledger().withDb([](SqliteDatabase &db) {
        LedgerFixture books(db, kWalkTaxId);
        books.voucher("2024-05", "计提本月企业社保",
                      {dr("6602002", "管理费用-社保", "3,200.00"), cr("2211003", "应付职工薪酬-社保（企业部分）", "3,200.00")},
                      LedgerFixture::State::live, QStringLiteral("2024-05-15"));
        books.voucher("2024-05", "核销实发工资：代发工资",
                      {dr("2211001", "应付职工薪酬-工资", "10,000.00"), cr("1002", "银行存款", "10,000.00")},
                      LedgerFixture::State::live, QStringLiteral("2024-05-20"));
        books.voucher("2024-05", "销售商品",
                      {dr("1122", "应收账款", "1,130.00"), cr("5001", "主营业务收入", "1,000.00"),
                       cr("22210102", "应交税费-应交增值税（销项税额）", "130.00")},
                      LedgerFixture::State::live, QStringLiteral("2024-05-25"));
    }));
    ShellPage *shell = workspace->shell();
    std::map<AppFontScale, std::pair<QRect, QRect>> inkOfLabelAndFigure;
    for (const auto &[scale, scaleName] : kEveryFontScale) {
        await(root->theme().setFontScale(scale));
        for (const QSize &size : kBookkeeperWindowSizes) {
            const QString shot = QStringLiteral("scale_%1_%2_").arg(QString::fromLatin1(scaleName)).arg(size.width());
            SCOPED_TRACE(shot.toStdString());
            window->resize(size);
            QTest::qWait(50);
            ASSERT_EQ(window->size(), size);

            shell->selectNav(QStringLiteral("vouchers"));
            auto *vouchers = qobject_cast<VouchersPage *>(shell->currentScreen());
            ASSERT_TRUE(vouchers);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !vouchers->isLoading() && vouchers->list()->count() == 4; }, 5000));
            EXPECT_TRUE(QTest::qWaitFor([&] { return vouchers->headerLabel()->shownText().endsWith(QStringLiteral(" · 共 4 张")); }, 3000))
                << vouchers->headerLabel()->shownText().toStdString();
            VoucherList *list = vouchers->list();
            expectListRowsRead(list);
            for (int row = 0; row < list->count(); ++row) {
                const LocalVoucher &voucher = list->voucherAt(row);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
                ASSERT_TRUE(QTest::qWaitFor([&] { return vouchers->detailPane() && vouchers->selected()->id == voucher.id; }, 3000));
                expectSubjectsReadable([&] { return shownEntriesTable(vouchers); });
                EXPECT_TRUE(QTest::qWaitFor([&] { return sidewaysScrolling(vouchers).isEmpty(); }, 1000))
                    << sidewaysScrolling(vouchers).join(u' ').toStdString() << ": a voucher's amounts through 分 in view";
                if (voucher.resume == QStringLiteral("计提本月企业社保"))
                    saveWidgetScreenshot(window.get(), shot + QStringLiteral("voucher"));
            }

            shell->selectNav(QStringLiteral("reports"));
            auto *reports = qobject_cast<ReportsPage *>(shell->currentScreen());
            ASSERT_TRUE(reports);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !reports->isLoading() && reports->bodyState() == ReportsPage::BodyState::table; }, 5000));
            settleLayouts();
            const QList<QRect> chips = granularityChipPlaces(reports, window.get());
            for (const ReportGranularity granularity : {ReportGranularity::quarter, ReportGranularity::year, ReportGranularity::month}) {
                QTest::mouseClick(reports->granularityChip(granularity), Qt::LeftButton);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !reports->isLoading() && reports->bodyState() == ReportsPage::BodyState::table; }, 5000));
                EXPECT_TRUE(QTest::qWaitFor([&] { return granularityChipPlaces(reports, window.get()) == chips; }, 3000))
                    << "after " << int(granularity);
            }
            StickyHeaderTable *statement = reports->sheet()->table();
            const auto cutFiguresWhileScrolling = [&] {
                QStringList faults;
                QScrollBar *sideways = statement->horizontalScrollBar();
                for (const int at : {0, sideways->maximum() / 2, sideways->maximum()}) {
                    sideways->setValue(at);
                    for (const QString &fault : table_pixels::cutFigures(statement, {2, 3}, window.get()))
                        faults << QStringLiteral("scrolled %1: ").arg(at) + fault;
                }
                sideways->setValue(0);
                return faults;
            };
            EXPECT_TRUE(QTest::qWaitFor([&] { return cutFiguresWhileScrolling().isEmpty(); }, 3000))
                << cutFiguresWhileScrolling().join(u'\n').toStdString();
            saveWidgetScreenshot(window.get(), shot + QStringLiteral("statement"));
            if (size.width() == MainWindow::kMinWidth) {
                const QAbstractItemModel *cells = statement->model();
                int revenue = -1;
                for (int row = 0; row < cells->rowCount() && revenue < 0; ++row)
                    if (cells->index(row, 3).data().toString() == QStringLiteral("2250.50"))
                        revenue = row;
                ASSERT_GE(revenue, 0);
                statement->scrollTo(cells->index(revenue, 0));
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    const QRect row = statement->visualRect(cells->index(revenue, 0)) | statement->visualRect(cells->index(revenue, 3));
                    return statement->viewport()->rect().contains(row);
                }, 3000));
                const QImage drawn = statement->viewport()->grab().toImage();
                const auto inside = [&](int column) { return statement->visualRect(cells->index(revenue, column)).adjusted(1, 1, -2, -2); };
                inkOfLabelAndFigure[scale] = {inkBounds(drawn, inside(0)), inkBounds(drawn, inside(3))};
            }

            shell->selectNav(QStringLiteral("ledger_books"));
            auto *books = qobject_cast<LedgerBooksPage *>(shell->currentScreen());
            ASSERT_TRUE(books);
            books->switchTab(LedgerBooksPage::Tab::general);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !books->isLoading() && !books->shownGeneralRows().empty(); }, 5000));
            expectColumnsWhole(books->table(), 4);
            EXPECT_TRUE(QTest::qWaitFor([&] { return unreadableLedgerSubjects(books->table()).isEmpty(); }, 3000))
                << unreadableLedgerSubjects(books->table()).join(u'\n').toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return textsCutThoughTheTableScrolls(books->table(), 1).isEmpty(); }, 3000))
                << textsCutThoughTheTableScrolls(books->table(), 1).join(u'\n').toStdString();
            saveWidgetScreenshot(window.get(), shot + QStringLiteral("general_ledger"));

            books->chooseSubject(QStringLiteral("1002"));
            books->switchTab(LedgerBooksPage::Tab::detail);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !books->isLoading() && books->detailRows().size() > 2; }, 5000));
            expectColumnsWhole(books->table(), 3);
            // At the largest text on the smaller screen the figures alone overflow: the case to see.
            if (scale == AppFontScale::xLarge && size.width() == 1024) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return books->table()->horizontalScrollBar()->maximum() > 0; }, 3000));
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return textsCutThoughTheTableScrolls(books->table(), 2).isEmpty(); }, 3000))
                << textsCutThoughTheTableScrolls(books->table(), 2).join(u'\n').toStdString();
            saveWidgetScreenshot(window.get(), shot + QStringLiteral("detail_ledger"));
            books->switchTab(LedgerBooksPage::Tab::general);

            const std::pair<const char *, QCoro::Task<> (*)(QWidget *)> dialogs[] = {{"assets", walkAssetEditor},
                                                                                    {"bank_flow", walkWriteOff}};
            for (const auto &[section, open] : dialogs) {
                SCOPED_TRACE(section);
                shell->selectNav(QString::fromLatin1(section));
                QCoro::Task<> shown = open(shell->currentScreen());
                ModalSheet *sheet = shownSheet(window.get());
                ASSERT_TRUE(sheet);
                EXPECT_TRUE(QTest::qWaitFor([&] { return fieldsPastTheCard(sheet).isEmpty(); }, 3000))
                    << fieldsPastTheCard(sheet).join(u'\n').toStdString();
                EXPECT_TRUE(cutLinesWithoutTheirText(sheet).isEmpty()) << cutLinesWithoutTheirText(sheet).join(u'\n').toStdString();
                saveWidgetScreenshot(window.get(), shot + QString::fromLatin1(section));
                sheet->dismiss();
                EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isReady() && !window->findChild<ModalSheet *>(); }, 3000));
            }
        }
    }
    // A figure's drawn size follows the scale as its label's does: as much wider (the widths are
    // long enough to tell 0.9 from 1.0), and taller.
    const auto [labelAtStandard, figureAtStandard] = inkOfLabelAndFigure.at(AppFontScale::medium);
    ASSERT_FALSE(labelAtStandard.isEmpty());
    ASSERT_FALSE(figureAtStandard.isEmpty());
    for (const auto &[scale, scaleName] : kEveryFontScale) {
        SCOPED_TRACE(scaleName);
        const auto [label, figure] = inkOfLabelAndFigure.at(scale);
        EXPECT_NEAR(double(figure.width()) / figureAtStandard.width(), double(label.width()) / labelAtStandard.width(), 0.05)
            << "label " << label.width() << " figure " << figure.width() << " wide, at standard "
            << labelAtStandard.width() << " and " << figureAtStandard.width();
    }
    const auto figureHeight = [&](AppFontScale scale) { return inkOfLabelAndFigure.at(scale).second.height(); };
    EXPECT_LT(figureHeight(AppFontScale::small), figureHeight(AppFontScale::xLarge));
    EXPECT_LT(figureHeight(AppFontScale::medium), figureHeight(AppFontScale::xLarge));
}

// 总账, 明细账 and 科目余额 at the runner's default and smallest windows: their amounts show whole;
// the amount columns are as wide as their widest figure and the names take the rest, so with
// everyday figures the names show whole even at the smallest window; the names give way first, so
// the tables scroll sideways only when the figures alone leave too little room: never at the
// smallest window with everyday figures, nor at the default one with figures up to 99,999,999.99.
TEST_F(RootWalkthroughTest, TheAccountBooksShowEveryAmountWholeAtTheDefaultAndSmallestWindows)
{
    WorkspacePage *workspace = signIn();
    ASSERT_TRUE(workspace);
    seedCompany();
    ShellPage *shell = workspace->shell();
    // Everyday figures leave the names room to show whole at the smallest window too.
    const auto walkBooks = [&](const QSize &size, bool everyday, const QString &shot) {
        SCOPED_TRACE(shot.toStdString());
        window->resize(size);
        QTest::qWait(50);
        ASSERT_EQ(window->size(), size);
        const auto check = [&](BooksTableView *table, int firstAmount, const QString &book) {
            SCOPED_TRACE(book.toStdString());
            expectColumnsWhole(table, everyday ? 0 : firstAmount);
            if (everyday || size == MainWindow::kDefaultSize) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return table->horizontalScrollBar()->maximum() == 0; }, 3000))
                    << table->horizontalScrollBar()->maximum();
            }
            saveWidgetScreenshot(window.get(), shot + book);
        };

        shell->selectNav(QStringLiteral("ledger_books"));
        auto *books = qobject_cast<LedgerBooksPage *>(shell->currentScreen());
        ASSERT_TRUE(books);
        books->switchTab(LedgerBooksPage::Tab::general);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !books->isLoading() && !books->shownGeneralRows().empty(); }, 5000));
        check(books->table(), 4, QStringLiteral("general"));
        books->chooseSubject(QStringLiteral("1002"));
        books->switchTab(LedgerBooksPage::Tab::detail);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !books->isLoading() && !books->detailRows().empty(); }, 5000));
        check(books->table(), 3, QStringLiteral("detail"));

        shell->selectNav(QStringLiteral("subject_balance"));
        auto *balances = qobject_cast<SubjectBalancePage *>(shell->currentScreen());
        ASSERT_TRUE(balances);
        QTest::mouseClick(balances->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !balances->isLoading() && !balances->shownRows().empty(); }, 5000));
        check(balances->table(), 3, QStringLiteral("balance"));
    };

    walkBooks({MainWindow::kMinWidth, MainWindow::kMinHeight}, true, QStringLiteral("books_everyday_smallest_"));

    await(root->ledger().withDb([](SqliteDatabase &db) {
        LedgerFixture books(db, kWalkTaxId);
        const char *bank = "中国工商银行股份有限公司杭州西湖支行基本存款账户";
        books.voucher("2024-04", "股东投入资本金", {dr("100201", bank, "50,000,000.00"), cr("3001", "实收资本", "50,000,000.00")});
        books.voucher("2024-05", "收到杭州远山贸易有限公司支付的年度技术服务费",
                      {dr("100201", bank, "49,998,749.49"), cr("5001", "主营业务收入", "49,998,749.49")});
    }));
    for (const auto &[size, name] : kWalkSizes)
        walkBooks(size, false, QStringLiteral("books_large_%1_").arg(QString::fromLatin1(name)));
    ASSERT_FALSE(HasFatalFailure());
    auto *balances = qobject_cast<SubjectBalancePage *>(shell->currentScreen());
    ASSERT_TRUE(balances);
    const auto largest = std::max_element(balances->shownRows().begin(), balances->shownRows().end(),
                                          [](const SubjectBalanceRow &a, const SubjectBalanceRow &b) {
                                              return a.closingDebit < b.closingDebit;
                                          });
    EXPECT_EQ(twoDecimalText(largest->closingDebit), QStringLiteral("99999999.99"));
}

// Every screen of the workspace and every dialog its section opens is whole at the runner's default
// and smallest window, light and dark: no child cut by its parent, no sibling over another, no text
// field lower than its font needs.
TEST_F(RootWalkthroughTest, EveryScreenAndDialogIsWholeAtTheDefaultAndSmallestWindowsInBothLooks)
{
    WorkspacePage *workspace = signIn();
    ASSERT_TRUE(workspace);
    seedCompany();
    ShellPage *shell = workspace->shell();
    const QStringList keys = everySectionKey();
    for (const auto &[size, sizeName] : kWalkSizes) {
        for (const AppThemePreference theme : {AppThemePreference::light, AppThemePreference::dark}) {
            const QString look = QString::fromLatin1(sizeName) + (theme == AppThemePreference::dark ? "_dark" : "_light");
            await(root->theme().setPreference(theme));
            window->resize(size);
            QTest::qWait(ThemeApplier::kCrossFadeMs + 50); // the old look's picture fades out over the window
            ASSERT_EQ(window->size(), size);
            for (const QString &key : keys) {
                SCOPED_TRACE(QString(look + u' ' + key).toStdString());
                shell->selectNav(key);
                QWidget *screen = shell->currentScreen();
                ASSERT_TRUE(screen);
                if (auto *vouchers = qobject_cast<VouchersPage *>(screen)) {
                    ASSERT_TRUE(QTest::qWaitFor([&] { return !vouchers->isLoading() && vouchers->list()->count() > 0; }, 5000));
                    QTest::mouseClick(vouchers->list()->viewport(), Qt::LeftButton, {}, vouchers->list()->rowRect(0).center());
                }
                QTest::qWait(40); // what the screen loads once shown
                // Settled layout: on a loaded machine a scroll bar may come a pass before the content narrows.
                EXPECT_TRUE(QTest::qWaitFor([&] { return layout_faults::of(window.get()).isEmpty(); }, 1000))
                    << layout_faults::of(window.get()).join(u'\n').toStdString();
                saveWidgetScreenshot(window.get(), QStringLiteral("whole_%1_%2").arg(look, key));

                for (const WalkedDialog &dialog : kWalkedDialogs) {
                    if (key != QLatin1String(dialog.section))
                        continue;
                    SCOPED_TRACE(dialog.name);
                    QCoro::Task<> shown = dialog.open(screen);
                    ModalSheet *sheet = nullptr;
                    ASSERT_TRUE(QTest::qWaitFor([&] {
                        sheet = window->findChild<ModalSheet *>();
                        return sheet && sheet->isVisible();
                    }, 3000));
                    // The card lies inside the window, clear of its edges.
                    EXPECT_TRUE(QTest::qWaitFor([&] { return window->rect().adjusted(8, 8, -8, -8).contains(sheet->card()->geometry()); }, 1000))
                        << sheet->card()->geometry().y() << " " << sheet->card()->geometry().height();
                    EXPECT_TRUE(QTest::qWaitFor([&] { return layout_faults::of(sheet).isEmpty(); }, 1000))
                        << layout_faults::of(sheet).join(u'\n').toStdString();
                    saveWidgetScreenshot(window.get(), QStringLiteral("whole_%1_%2_%3").arg(look, key, QString::fromLatin1(dialog.name)));
                    QWidget *focus = QApplication::focusWidget();
                    QTest::keyClick(focus && sheet->isAncestorOf(focus) ? focus : static_cast<QWidget *>(sheet), Qt::Key_Escape);
                    if (dialog.escapeCloses)
                        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isReady(); }, 3000)) << "Escape closes it";
                    else
                        EXPECT_FALSE(QTest::qWaitFor([&] { return shown.isReady(); }, 150)) << "only its buttons close it";
                    if (!shown.isReady())
                        window->findChild<ModalSheet *>()->dismiss();
                    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isReady(); }, 3000));
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->findChild<ModalSheet *>(); }, 1000));
                }
            }
        }
    }
}

// A sheet opened from a sheet: Escape closes the month picker, and the next Escape the editor
// under it, as the focus goes back into the editor.
TEST_F(RootWalkthroughTest, EscapeClosesTheMonthPickerThenTheVoucherEditorUnderIt)
{
    WorkspacePage *workspace = signIn();
    ASSERT_TRUE(workspace);
    seedCompany();
    workspace->shell()->selectNav(QStringLiteral("vouchers"));
    QCoro::Task<std::optional<VoucherDraft>> editing =
        openVoucherEditor(workspace->shell()->currentScreen(), std::nullopt, QStringLiteral("2024-05"));
    VoucherEditorDialog *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = window->findChild<VoucherEditorDialog *>()) && editor->isVisible(); }, 3000));
    QTest::mouseClick(editor->calendarButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChildren<ModalSheet *>().size() == 2; }, 3000));
    for (int sheets : {1, 0}) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->findChildren<ModalSheet *>().size() == sheets; }, 3000)) << sheets;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return editing.isReady(); }, 3000));
}

} // namespace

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
