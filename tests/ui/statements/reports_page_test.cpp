/*
 * Tests the financial statements screen from stored vouchers to the finished workbook. Each test
 * gets books in a temporary ledger, a session with a company and a month, and fake file dialogs
 * that record what an export asks for; the page is then opened in a real window. Ledger and
 * session are offered through the service registry, so they are registered before the page opens
 * and withdrawn after it closes. Loading and exporting are asynchronous, so a check has to come
 * after waitLoaded or a wait of its own.
 */
#include "ui/statements/reports_page.h"

#include "local/local_ledger.h"
#include "session/app_session.h"
#include "support/async.h"
#include "support/fake_local_file_dialogs.h"
#include "support/ledger_fixture.h"
#include "support/widget_screenshot.h"
#include "support/xlsx_reader.h"
#include "ui/shell/shell_sections.h"
#include "ui/statements/month_picker_field.h"
#include "ui/statements/statement_chip.h"
#include "ui/statements/statement_export_dialog.h"
#include "ui/statements/statement_sheet.h"
#include "ui/statements/statement_table_model.h"
#include "ui/statements/year_stepper.h"
#include "util/period_util.h"
#include "util/preferences.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/sticky_header_table.h"
#include "widgets/top_toast.h"
#include "widgets/wheel_picker.h"
#include "widgets/year_month_period_dialog.h"

#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The seeded books and the company selected in the session share this number. With a different one
// the page would still load, but show zeros, as the test with another company does on purpose.
const QString kTaxId = QStringLiteral("91310000MA1TEST01");

// Books of one company: sales in February and May 2024, a loan in May, rent in 2023.
void seedBooks(LocalLedger &ledger)
{
    auto seeding = ledger.withDb([](SqliteDatabase &db) {
        LedgerFixture books(db, kTaxId);
        // Amounts the tests rely on: the bank account stands at -300 at the end of 2023, then
        // +1000, +250.5 and +5000 bring it to 5950.50 at the end of May 2024. Revenue in 2024 is
        // 1000 in the first quarter and 250.5 in the second, 1250.50 in all.
        books.voucher("2023-11", "房租", {dr("5602", "管理费用", "300"), cr("1002", "银行存款", "300")});
        books.voucher("2024-02", "销售", {dr("1002", "银行存款", "1000"), cr("5001", "主营业务收入", "1000")});
        books.voucher("2024-05", "销售", {dr("1002", "银行存款", "250.5"), cr("5001", "主营业务收入", "250.5")});
        books.voucher("2024-05", "借款", {dr("1002", "银行存款", "5000"), cr("2001", "短期借款", "5000")});
    });
    // Without this wait the page could read the books before the vouchers are in them.
    await(std::move(seeding));
}

class ReportsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::light().apply();
        topToastTiming() = {1, 1, 60000};
        // An owner has to be bound before the ledger can be used, so this comes before seeding.
        // Binding owner 0, as a later test does, closes it again.
        await(ledger.bindOwner(7));
        seedBooks(ledger);
        services().provide<LocalLedger>(&ledger);
        services().provide<AppSession>(&session);
        session.setPeriod(QStringLiteral("2024-05"));
        CompanyItem company;
        company.companyName = QStringLiteral("某某商贸有限公司");
        company.taxId = kTaxId;
        session.selectCompany(company);
        dialogs.saveFolder = dir.filePath(QStringLiteral("exports"));
    }

    void TearDown() override
    {
        // The page goes first, while the services it was opened with are still registered. The
        // registry was given plain pointers to members of this fixture, so they are removed before
        // those members are destroyed.
        window.reset();
        services().remove<AppSession>();
        services().remove<LocalLedger>();
    }

    // Opens a fresh page and waits for its first load. A second call replaces window and so
    // destroys the page before it; references from an earlier call must not be used afterwards.
    // The check is an EXPECT because ASSERT macros cannot be used in a function that returns a
    // value.
    ReportsPage &open()
    {
        window = std::make_unique<QMainWindow>();
        page = new ReportsPage;
        window->setCentralWidget(page);
        window->resize(1280, 860);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        waitLoaded();
        return *page;
    }

    // The first pause lets a load that starts through the event loop get under way; otherwise
    // isLoading could still be false from before and the wait would end at once. The second lets
    // work queued by the finished load run.
    void waitLoaded()
    {
        QTest::qWait(20);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 5000));
        QTest::qWait(20);
    }

    // A failed ASSERT leaves only this helper, not the test that called it. It does keep a null
    // button from being clicked.
    void click(QAbstractButton *button)
    {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void clickAndLoad(QAbstractButton *button)
    {
        click(button);
        waitLoaded();
    }

    // The text of a table cell by the first column's label.
    QString cell(const QString &label, int column) const
    {
        StatementTableModel *model = page->sheet()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int labelColumn : {0, 4}) {
                if (labelColumn < model->columnCount()
                    && model->index(row, labelColumn).data().toString().trimmed() == label)
                    return model->index(row, labelColumn + column).data().toString();
            }
        }
        return QStringLiteral("<none>");
    }

    // Answers the year and month dialog that the field opens, as the user would.
    void pickMonth(MonthPickerField *field, int year, int month)
    {
        // The dialog may not exist yet when the click returns, so it is looked up anew on each
        // poll until it is there and visible.
        click(field);
        YearMonthPeriodDialog *picker = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                picker = window->findChild<YearMonthPeriodDialog *>();
                return picker && picker->isVisible();
            },
            3000));
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("选择年月"));
        // The wheels are set by index, not by value: the year counts from kFirstYear and the month
        // from zero, so November is index 10.
        picker->yearWheel()->setCurrentIndex(year - YearMonthPeriodDialog::kFirstYear);
        picker->monthWheel()->setCurrentIndex(month - 1);
        for (auto *button : picker->findChildren<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("确定"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // Waits until the dialog is gone from the window's children, so that a later lookup cannot
        // find the old one. The reload that follows the choice is not awaited here; callers do
        // that with waitLoaded.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->findChild<YearMonthPeriodDialog *>(); }, 3000));
    }

    // After a timeout the result may be null or a dialog that is not visible yet. The timeout is
    // recorded as a failure, but the test goes on, so callers assert the pointer before using it.
    StatementExportDialog *waitForExportDialog()
    {
        StatementExportDialog *dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                dialog = window->findChild<StatementExportDialog *>();
                return dialog && dialog->isVisible();
            },
            3000));
        return dialog;
    }

    QString toastText() const
    {
        TopToastBanner *banner = currentTopToast();
        return banner ? banner->message() : QString();
    }

    // The order of these members matters. The ledger takes its path from dir and the session
    // refers to the preferences, so each is declared after what it needs; destruction runs the
    // other way round.
    QTemporaryDir dir;
    LocalLedger ledger{dir.path()};
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    AppSession session{*preferences};
    // saveFolder stands for a user who accepts the suggested name in that folder. Cleared, it
    // stands for a cancelled save dialog, unless chosenSavePath names a file instead. Requests are
    // recorded in either case.
    FakeLocalFileDialogs dialogs;
    std::unique_ptr<QMainWindow> window;
    // Owned by window as its central widget. It is not reset to null when the window goes, so it
    // must be set by open() before it is used again.
    ReportsPage *page = nullptr;
};

} // namespace

// Walks through month, quarter and year on the income statement, then the other two statements.
// The period controls swap with the granularity, and the anchor is the last month of the chosen
// period.
TEST_F(ReportsPageTest, OpensOnTheSessionsMonthAndSwitchesGranularityAndStatement)
{
    ReportsPage &reports = open();
    EXPECT_EQ(reports.anchor(), QStringLiteral("2024-05"));
    EXPECT_EQ(reports.subtitleText(), QStringLiteral("某某商贸有限公司 · 利润表月报 · 2024年5月"));
    EXPECT_EQ(reports.monthField()->shownText(), QStringLiteral("2024年5月"));
    EXPECT_EQ(reports.bodyState(), ReportsPage::BodyState::table);
    EXPECT_EQ(reports.sheet()->titleText(), QStringLiteral("利润表月报"));
    EXPECT_EQ(reports.sheet()->formText(), QStringLiteral("会小企02表"));
    EXPECT_EQ(reports.sheet()->periodText(), QStringLiteral("2024年5月 · 单位：元"));
    EXPECT_EQ(reports.sheet()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("本月金额"));
    // Column 2 is the year to date, 1000 + 250.5, and column 3 the month of May alone.
    EXPECT_EQ(cell(QStringLiteral("一、营业收入"), 2), QStringLiteral("1250.50"));
    EXPECT_EQ(cell(QStringLiteral("一、营业收入"), 3), QStringLiteral("250.50"));
    EXPECT_TRUE(reports.exportButton()->isEnabled());

    clickAndLoad(reports.granularityChip(ReportGranularity::quarter));
    // May lies in the second quarter, whose last month is June, so the anchor moves from 2024-05
    // to 2024-06; the year then gives 2024-12.
    EXPECT_EQ(reports.anchor(), QStringLiteral("2024-06"));
    EXPECT_EQ(reports.subtitleText(), QStringLiteral("某某商贸有限公司 · 利润表季报 · 2024年第2季度"));
    EXPECT_TRUE(reports.quarterChip(2)->isChosen());
    EXPECT_FALSE(reports.quarterChip(1)->isChosen());
    EXPECT_EQ(reports.yearStepper()->shownText(), QStringLiteral("2024年"));
    EXPECT_TRUE(reports.yearStepper()->isVisible());
    EXPECT_FALSE(reports.monthField()->isVisible());

    clickAndLoad(reports.granularityChip(ReportGranularity::year));
    EXPECT_EQ(reports.anchor(), QStringLiteral("2024-12"));
    EXPECT_EQ(reports.sheet()->titleText(), QStringLiteral("利润表年报"));
    // Only the yearly statement compares with the year before in this column; the year-to-date
    // figure beside it stays 1250.50.
    EXPECT_EQ(reports.sheet()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("上年金额"));
    EXPECT_EQ(cell(QStringLiteral("一、营业收入"), 2), QStringLiteral("1250.50"));
    EXPECT_FALSE(reports.quarterChip(2)->isVisible());

    clickAndLoad(reports.granularityChip(ReportGranularity::month));
    clickAndLoad(reports.typeChip(FinancialReportType::balance));
    EXPECT_TRUE(reports.typeChip(FinancialReportType::balance)->isChosen());
    // Back on month, the page is at May again, although quarter and year had moved the anchor. A
    // balance sheet is labelled with a day, the last of the period, not with a span.
    EXPECT_EQ(reports.subtitleText(), QStringLiteral("某某商贸有限公司 · 资产负债表 · 2024-05-31"));
    EXPECT_EQ(reports.sheet()->titleText(), QStringLiteral("资产负债表"));
    EXPECT_EQ(reports.sheet()->formText(), QStringLiteral("会小企01表"));
    EXPECT_EQ(reports.sheet()->periodText(), QStringLiteral("2024-05-31 · 单位：元"));
    // The balance carries over from 2023: -300 + 1000 + 250.5 + 5000 = 5950.50.
    EXPECT_EQ(cell(QStringLiteral("货币资金"), 2), QStringLiteral("5950.50"));
    // This label sits on the right-hand side, so the cell read is in column 5 of the table: label
    // column 4 plus 1.
    EXPECT_EQ(cell(QStringLiteral("短期借款"), 1), QStringLiteral("31"));
    EXPECT_EQ(cell(QStringLiteral("短期借款"), 2), QStringLiteral("5000.00"));
    EXPECT_EQ(cell(QStringLiteral("短期借款"), 3), QStringLiteral("0.00"));

    clickAndLoad(reports.typeChip(FinancialReportType::cashFlow));
    EXPECT_EQ(reports.sheet()->titleText(), QStringLiteral("现金流量表"));
    EXPECT_EQ(reports.sheet()->formText(), QStringLiteral("会小企03表"));
    // Section headings show neither a line number nor amounts, and are bold.
    const QModelIndex heading = reports.sheet()->model()->index(0, 0);
    EXPECT_TRUE(heading.data().toString().startsWith(QStringLiteral("一、"))) << heading.data().toString().toStdString();
    EXPECT_TRUE(heading.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(reports.sheet()->model()->index(0, 1).data().toString(), QString());
    EXPECT_EQ(reports.sheet()->model()->index(0, 2).data().toString(), QString());
    EXPECT_EQ(reports.sheet()->model()->index(0, 3).data().toString(), QString());
}

// A statement asked for while another still loads: the screen stops loading only with the latest.
TEST_F(ReportsPageTest, OnlyTheLatestOfOverlappingLoadsEndsTheLoading)
{
    ReportsPage &reports = open();
    // The pause between the two clicks grows from 0 to 7 ms, so that the second request meets the
    // first at different stages. If the older load could end the loading state, the wait below
    // would stop early and find the wrong title or a missing amount.
    for (int delay = 0; delay < 8; ++delay) {
        SCOPED_TRACE(delay);
        // Plain click, not clickAndLoad: waiting here would finish the first load and there would
        // be no overlap left to test.
        click(reports.typeChip(FinancialReportType::cashFlow));
        QTest::qWait(delay);
        click(reports.typeChip(FinancialReportType::balance));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.isLoading(); }, 5000));
        EXPECT_EQ(reports.sheet()->titleText(), QStringLiteral("资产负债表"));
        EXPECT_EQ(cell(QStringLiteral("货币资金"), 2), QStringLiteral("5950.50"));
    }
}

TEST_F(ReportsPageTest, QuarterAndYearKeepTheirOwnValues)
{
    ReportsPage &reports = open();
    // A month picked under "月" changes neither the year nor the quarter.
    pickMonth(reports.monthField(), 2023, 11);
    waitLoaded();
    EXPECT_EQ(reports.anchor(), QStringLiteral("2023-11"));
    EXPECT_EQ(reports.sheet()->periodText(), QStringLiteral("2023年11月 · 单位：元"));

    clickAndLoad(reports.granularityChip(ReportGranularity::quarter));
    // The picked month is 2023-11, yet the quarter view still shows the second quarter of 2024,
    // taken from the session's month at opening.
    EXPECT_EQ(reports.anchor(), QStringLiteral("2024-06"));
    clickAndLoad(reports.quarterChip(1));
    EXPECT_EQ(reports.anchor(), QStringLiteral("2024-03"));
    EXPECT_EQ(reports.sheet()->periodText(), QStringLiteral("2024年第1季度 · 单位：元"));
    // Only the February sale of 1000 falls into the first quarter.
    EXPECT_EQ(cell(QStringLiteral("一、营业收入"), 3), QStringLiteral("1000.00"));

    // Stepping the year keeps the quarter.
    clickAndLoad(reports.yearStepper()->previousButton());
    EXPECT_EQ(reports.anchor(), QStringLiteral("2023-03"));
    EXPECT_TRUE(reports.quarterChip(1)->isChosen());

    clickAndLoad(reports.granularityChip(ReportGranularity::year));
    // Quarter and year views share one year: stepping back to 2023 under the quarter shows here as
    // 2023-12, and stepping forward here brings the quarter back to 2024-03. The month keeps its
    // own year and is still 2023-11 at the end.
    EXPECT_EQ(reports.anchor(), QStringLiteral("2023-12"));
    clickAndLoad(reports.yearStepper()->nextButton());
    EXPECT_EQ(reports.anchor(), QStringLiteral("2024-12"));
    clickAndLoad(reports.granularityChip(ReportGranularity::quarter));
    EXPECT_EQ(reports.anchor(), QStringLiteral("2024-03"));
    clickAndLoad(reports.granularityChip(ReportGranularity::month));
    EXPECT_EQ(reports.anchor(), QStringLiteral("2023-11"));
}

// The chosen month, quarter or year is wholly in view at any width: where the period controls do
// not fit beside the type chips they go below them, also when choosing a period kind widens them.
TEST_F(ReportsPageTest, TheChosenPeriodStaysInViewAtEveryWidth)
{
    ReportsPage &reports = open();
    // visibleRegion leaves out what parents clip away, so its bounds equal the widget's own
    // rectangle only when no edge is cut off. isVisible alone would accept a control that is half
    // outside the window.
    const auto wholeInView = [](QWidget *widget) {
        return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
    };
    for (const int width : {1280, 640}) {
        SCOPED_TRACE(width);
        // Month is chosen before the resize so that each width starts from the same controls. Year
        // and quarter then have to find room at a width that is already fixed.
        clickAndLoad(reports.granularityChip(ReportGranularity::month));
        window->resize(width, 860);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->width() == width && wholeInView(reports.monthField()); }, 1000));
        EXPECT_TRUE(wholeInView(reports.granularityChip(ReportGranularity::month)));

        clickAndLoad(reports.granularityChip(ReportGranularity::year));
        EXPECT_TRUE(QTest::qWaitFor([&] { return wholeInView(reports.yearStepper()); }, 1000));
        EXPECT_TRUE(wholeInView(reports.granularityChip(ReportGranularity::year)));

        clickAndLoad(reports.granularityChip(ReportGranularity::quarter));
        clickAndLoad(reports.quarterChip(4));
        EXPECT_TRUE(QTest::qWaitFor([&] { return wholeInView(reports.quarterChip(4)); }, 1000));
        EXPECT_TRUE(wholeInView(reports.yearStepper()));
        EXPECT_TRUE(wholeInView(reports.typeChip(FinancialReportType::cashFlow)));
        // A layout whose minimum is too wide makes the window grow, and the controls would then
        // fit for the wrong reason. This check rules that out.
        EXPECT_EQ(window->width(), width) << "the window grew for the controls";
        saveWidgetScreenshot(window.get(), QStringLiteral("reports_quarter_%1").arg(width));
    }
}

TEST_F(ReportsPageTest, AYearTheBuildersRefuseKeepsTheStatementShownBefore)
{
    ReportsPage &reports = open();
    clickAndLoad(reports.granularityChip(ReportGranularity::year));
    // Signals are public functions, so the test can send a year as if the stepper had reported it,
    // without clicking down from 2024.
    Q_EMIT reports.yearStepper()->changed(999);
    waitLoaded();
    EXPECT_EQ(reports.anchor(), QStringLiteral("999-12"));
    EXPECT_EQ(reports.yearStepper()->shownText(), QStringLiteral("999年"));
    EXPECT_EQ(reports.message(), std::optional<QString>(QStringLiteral("请选择有效的会计期间")));
    EXPECT_EQ(reports.bodyState(), ReportsPage::BodyState::table);
    // Controls and table differ on purpose here: the controls show the refused year 999 with a
    // message, while the table keeps the statement for 2024, still labelled as such.
    EXPECT_EQ(reports.sheet()->periodText(), QStringLiteral("2024年度 · 单位：元"));

    // A good period clears the message again.
    clickAndLoad(reports.granularityChip(ReportGranularity::month));
    EXPECT_EQ(reports.message(), std::nullopt);
}

TEST_F(ReportsPageTest, SearchFiltersWithoutReloading)
{
    ReportsPage &reports = open();
    // Filtering happens within setText, so the rows can be checked at once, with no wait. On the
    // income statement a line matches through either of its amounts.
    reports.searchEdit()->setText(QStringLiteral("250.50"));
    ASSERT_FALSE(reports.shownLines().empty());
    for (const IncomeStatementLine &line : reports.shownLines())
        EXPECT_TRUE(line.periodAmount == 250.5 || line.ytdAmount == 250.5) << line.name.toStdString();
    EXPECT_EQ(reports.sheet()->model()->rowCount(), int(reports.shownLines().size()));

    reports.searchEdit()->clear();
    clickAndLoad(reports.typeChip(FinancialReportType::balance));
    // Taken before filtering, to prove at the end that clearing the search brings all rows back.
    const size_t allRows = reports.shownBalanceRows().size();
    // The spaces around the number show that the search text is trimmed. A balance row matches
    // through a line number, here 31 on the liabilities side, or through a label.
    reports.searchEdit()->setText(QStringLiteral(" 31 "));
    ASSERT_EQ(reports.shownBalanceRows().size(), 1u);
    EXPECT_EQ(reports.shownBalanceRows().front().liabilityLineNo, 31);
    reports.searchEdit()->setText(QStringLiteral("货币"));
    ASSERT_EQ(reports.shownBalanceRows().size(), 1u);
    EXPECT_EQ(reports.shownBalanceRows().front().assetLabel.trimmed(), QStringLiteral("货币资金"));
    // Balance-sheet amounts are not searched.
    reports.searchEdit()->setText(QStringLiteral("5950.50"));
    EXPECT_TRUE(reports.shownBalanceRows().empty());
    EXPECT_EQ(reports.bodyState(), ReportsPage::BodyState::empty);
    // The search narrows only what is shown. An empty result does not block the export, whereas a
    // statement that failed to load does.
    EXPECT_TRUE(reports.exportButton()->isEnabled());
    reports.searchEdit()->clear();
    EXPECT_EQ(reports.shownBalanceRows().size(), allRows);
}

TEST_F(ReportsPageTest, ExportsTheChosenQuarterUnderTheSuggestedName)
{
    ReportsPage &reports = open();
    // The dialog's year and quarter start from the screen's, not from a month picked later.
    pickMonth(reports.monthField(), 2023, 11);
    waitLoaded();
    click(reports.exportButton());
    StatementExportDialog *dialog = waitForExportDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导出利润表"));
    EXPECT_EQ(dialog->captionText(), QStringLiteral("选择月份"));
    // The dialog opens at the screen's granularity and month, 2023-11. Switching to quarter gives
    // the second quarter of 2024, because year and quarter were not touched by the month picker.
    EXPECT_EQ(dialog->summaryText(), QStringLiteral("将导出：利润表 · 2023年11月"));
    click(dialog->granularityChip(ReportGranularity::quarter));
    EXPECT_TRUE(dialog->granularityChip(ReportGranularity::quarter)->isChosen());
    EXPECT_EQ(dialog->captionText(), QStringLiteral("选择季度"));
    EXPECT_EQ(dialog->summaryText(), QStringLiteral("将导出：利润表 · 2024年第2季度"));
    EXPECT_TRUE(dialog->quarterChip(2)->isChosen());
    // The screen's controls stay as they were while the dialog is open.
    EXPECT_EQ(reports.granularity(), ReportGranularity::month);
    click(dialog->exportButton());

    // The name is made of company, statement title and period. The test waits for exactly this
    // path, so a change in the pattern shows up as a timeout.
    const QString expected =
        QDir(dialogs.saveFolder).filePath(QStringLiteral("某某商贸有限公司_利润表季报_2024年第2季度.xlsx"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(expected); }, 5000));
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_EQ(dialogs.saveRequests[0].group.extensions, QStringList{QStringLiteral("xlsx")});
    EXPECT_EQ(dialogs.saveRequests[0].group.label, QStringLiteral("Excel"));
    // The file may appear before the export has reported back. Waiting for the toast also makes
    // sure that the workbook is not read while it is still being written.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toastText() == QStringLiteral("已导出到 ") + expected; }, 3000));

    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const XlsxReadSheet sheet = readFirstXlsxSheet(file.readAll());
    EXPECT_EQ(sheet.sheetNames, QStringList{QStringLiteral("利润表季报")});
    EXPECT_EQ(sheet.text("A1"), QStringLiteral("利润表季报"));
    EXPECT_EQ(sheet.text("A2"), QStringLiteral("编制单位：某某商贸有限公司"));
    EXPECT_EQ(sheet.text("B2"), QStringLiteral("2024年第2季度"));
    EXPECT_EQ(sheet.text("C3"), QStringLiteral("本年累计金额"));
    EXPECT_EQ(sheet.text("D3"), QStringLiteral("本季金额"));
    EXPECT_TRUE(sheet.merges.contains(QStringLiteral("A1:D1")));
    EXPECT_NEAR(sheet.columnWidths.at(1), 42, 1);
    // Sheet rows count from 1, so 0 can mean "not found", and the loop stops at the first match.
    // Rows 1 to 3 hold title, company and column headings; lines start at row 4.
    int revenueRow = 0;
    for (int row = 4; row <= sheet.lastRow() && !revenueRow; ++row) {
        if (sheet.text(QStringLiteral("A%1").arg(row)).trimmed() == QStringLiteral("一、营业收入"))
            revenueRow = row;
    }
    ASSERT_NE(revenueRow, 0);
    const std::optional<XlsxReadCell> ytd = sheet.cell(QStringLiteral("C%1").arg(revenueRow));
    const std::optional<XlsxReadCell> quarter = sheet.cell(QStringLiteral("D%1").arg(revenueRow));
    ASSERT_TRUE(ytd && quarter);
    // Amounts must be stored as numbers, not as text that looks like one. The year to date is
    // 1250.5, and the quarter holds only the sale in May, 250.5.
    EXPECT_TRUE(ytd->isNumber);
    EXPECT_DOUBLE_EQ(ytd->number, 1250.5);
    EXPECT_DOUBLE_EQ(quarter->number, 250.5);

    // The screen shows the exported statement and has adopted its period.
    EXPECT_EQ(reports.granularity(), ReportGranularity::quarter);
    EXPECT_EQ(reports.anchor(), QStringLiteral("2024-06"));
    EXPECT_EQ(reports.sheet()->titleText(), QStringLiteral("利润表季报"));
    // Exporting a quarter moves the screen to that quarter but leaves the month picked earlier
    // alone.
    EXPECT_EQ(reports.monthText(), QStringLiteral("2023-11"));
}

TEST_F(ReportsPageTest, BalanceSheetExportIsNamedByItsDateAndACancelledSaveKeepsTheNewPeriod)
{
    ReportsPage &reports = open();
    clickAndLoad(reports.typeChip(FinancialReportType::balance));
    dialogs.saveFolder.clear(); // the user cancels the save dialog
    click(reports.exportButton());
    StatementExportDialog *dialog = waitForExportDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导出资产负债表"));
    click(dialog->granularityChip(ReportGranularity::year));
    EXPECT_EQ(dialog->captionText(), QStringLiteral("选择年份"));
    click(dialog->yearStepper()->previousButton());
    EXPECT_EQ(dialog->summaryText(), QStringLiteral("将导出：资产负债表 · 2023年度"));
    click(dialog->exportButton());

    // The request is recorded although the save is cancelled. By then the statement has been built
    // and the screen has moved to its period, so the cancel undoes neither.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.saveRequests.size() == 1; }, 5000));
    EXPECT_EQ(dialogs.saveRequests[0].suggestedName, QStringLiteral("某某商贸有限公司_资产负债表_2023-12-31.xlsx"));
    EXPECT_EQ(reports.granularity(), ReportGranularity::year);
    EXPECT_EQ(reports.year(), 2023);
    EXPECT_EQ(reports.sheet()->periodText(), QStringLiteral("2023-12-31 · 单位：元"));
    // At the end of 2023 only the rent has been booked, so the bank account stands at -300.
    EXPECT_EQ(cell(QStringLiteral("货币资金"), 2), QStringLiteral("-300.00"));
    // Waits a full second to show that nothing comes: a cancelled save is neither a success nor an
    // error worth a toast.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !toastText().isEmpty(); }, 1000)) << toastText().toStdString();
}

TEST_F(ReportsPageTest, ExportOfTheBalanceSheetForAQuarterIsReadBackFromTheWorkbook)
{
    ReportsPage &reports = open();
    clickAndLoad(reports.typeChip(FinancialReportType::balance));
    click(reports.exportButton());
    StatementExportDialog *dialog = waitForExportDialog();
    ASSERT_TRUE(dialog);
    click(dialog->granularityChip(ReportGranularity::quarter));
    click(dialog->exportButton());

    const QString expected = QDir(dialogs.saveFolder).filePath(QStringLiteral("某某商贸有限公司_资产负债表_2024-06-30.xlsx"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(expected); }, 5000));
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const XlsxReadSheet sheet = readFirstXlsxSheet(file.readAll());
    EXPECT_EQ(sheet.sheetNames, QStringList{QStringLiteral("资产负债表")});
    EXPECT_EQ(sheet.text("A2"), QStringLiteral("会小企01表"));
    EXPECT_EQ(sheet.text("D3"), QStringLiteral("2024-06-30"));
    EXPECT_EQ(sheet.text("E4"), QStringLiteral("负债和所有者权益"));
    EXPECT_TRUE(sheet.merges.contains(QStringLiteral("A1:H1")));
    int loanRow = 0;
    // The sheet has the same eight columns as the table: E holds the right-hand label, F its line
    // number and G the closing amount. Four rows of headings come first, so the search begins at
    // row 5.
    for (int row = 5; row <= sheet.lastRow() && !loanRow; ++row) {
        if (sheet.text(QStringLiteral("E%1").arg(row)).trimmed() == QStringLiteral("短期借款"))
            loanRow = row;
    }
    ASSERT_NE(loanRow, 0);
    EXPECT_DOUBLE_EQ(sheet.cell(QStringLiteral("F%1").arg(loanRow))->number, 31);
    EXPECT_DOUBLE_EQ(sheet.cell(QStringLiteral("G%1").arg(loanRow))->number, 5000);

    EXPECT_EQ(reports.granularity(), ReportGranularity::quarter);
    EXPECT_EQ(reports.subtitleText(), QStringLiteral("某某商贸有限公司 · 资产负债表 · 2024-06-30"));
}

TEST_F(ReportsPageTest, CancellingTheDialogChangesNothing)
{
    ReportsPage &reports = open();
    click(reports.exportButton());
    StatementExportDialog *dialog = waitForExportDialog();
    ASSERT_TRUE(dialog);
    click(dialog->granularityChip(ReportGranularity::year));
    click(dialog->cancelButton());
    // Nothing may happen after a cancel, so the whole second is spent waiting. A choice made in
    // the dialog reaches the screen only through its export button.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !dialogs.saveRequests.isEmpty(); }, 1000));
    EXPECT_EQ(reports.granularity(), ReportGranularity::month);
    EXPECT_EQ(reports.anchor(), QStringLiteral("2024-05"));
    EXPECT_EQ(reports.sheet()->titleText(), QStringLiteral("利润表月报"));
    EXPECT_EQ(toastText(), QString());
}

TEST_F(ReportsPageTest, AFailedWriteIsReportedAndTheScreenKeepsTheNewStatement)
{
    ReportsPage &reports = open();
    // An ordinary file stands where the path below expects a folder. Writing under it fails
    // whatever rights the user has, which a read-only folder would not ensure.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.saveFolder.clear();
    dialogs.chosenSavePath = blocker.fileName() + QStringLiteral("/报表.xlsx");
    click(reports.exportButton());
    StatementExportDialog *dialog = waitForExportDialog();
    ASSERT_TRUE(dialog);
    click(dialog->granularityChip(ReportGranularity::year));
    click(dialog->exportButton());

    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().startsWith(QStringLiteral("导出失败：")); }, 5000))
        << toastText().toStdString();
    // The reason after the prefix comes from the failed write and may differ between systems, so
    // the test only asks that there is one.
    EXPECT_GT(toastText().size(), QStringLiteral("导出失败：").size());
    // The statement was built and shown before the write was tried, so the screen stays on the
    // year even though no file came out.
    EXPECT_EQ(reports.granularity(), ReportGranularity::year);
    EXPECT_EQ(reports.sheet()->titleText(), QStringLiteral("利润表年报"));
}

TEST_F(ReportsPageTest, AClosedLedgerFailsTheExportAndTheNextLoad)
{
    ReportsPage &reports = open();
    // From here on the ledger refuses its work, while the page still shows the statement it loaded
    // before.
    await(ledger.bindOwner(0));

    // The export reports the builder's failure and leaves the screen as it was.
    click(reports.exportButton());
    StatementExportDialog *dialog = waitForExportDialog();
    ASSERT_TRUE(dialog);
    click(dialog->granularityChip(ReportGranularity::year));
    click(dialog->exportButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return toastText() == QStringLiteral("导出失败：LocalLedger 未初始化"); }, 3000))
        << toastText().toStdString();
    // The builder fails before a path is asked for. Unlike a failed write, this leaves the screen
    // on its old granularity, since there is no new statement to show.
    EXPECT_TRUE(dialogs.saveRequests.isEmpty());
    EXPECT_EQ(reports.granularity(), ReportGranularity::month);
    EXPECT_EQ(reports.sheet()->titleText(), QStringLiteral("利润表月报"));

    // A failed load of another type shows the error and no statement of the type before.
    clickAndLoad(reports.typeChip(FinancialReportType::balance));
    EXPECT_EQ(reports.message(), std::optional<QString>(QStringLiteral("LocalLedger 未初始化")));
    // Keeping the old table would put an income statement under the balance sheet's name. A
    // refused year of the same type does keep its table, as tested above.
    EXPECT_EQ(reports.bodyState(), ReportsPage::BodyState::empty);
    EXPECT_FALSE(reports.exportButton()->isEnabled());
}

TEST_F(ReportsPageTest, AnotherCompanyReloadsButAnotherSessionPeriodDoesNot)
{
    ReportsPage &reports = open();
    session.setPeriod(QStringLiteral("2024-02"));
    // The session's month is taken over only when the page opens. The wait has to run its full
    // second, since a late reload would otherwise go unseen.
    EXPECT_FALSE(QTest::qWaitFor([&] { return reports.anchor() != QStringLiteral("2024-05"); }, 1000));

    CompanyItem other;
    other.companyName = QStringLiteral("另一家公司");
    other.taxId = QStringLiteral("91310000MA1OTHER2");
    session.selectCompany(other);
    waitLoaded();
    EXPECT_EQ(reports.subtitleText(), QStringLiteral("另一家公司 · 利润表月报 · 2024年5月"));
    // The other company has no vouchers under its tax number, so zero proves that the books were
    // read again for it and that the first company's figures are gone.
    EXPECT_EQ(cell(QStringLiteral("一、营业收入"), 2), QStringLiteral("0.00"));
}

TEST_F(ReportsPageTest, WithoutACompanyThereIsNothingToShowOrExport)
{
    session.selectCompany(std::nullopt);
    ReportsPage &reports = open();
    EXPECT_EQ(reports.subtitleText(), QStringLiteral("财务报表"));
    EXPECT_EQ(reports.message(), std::optional<QString>(QStringLiteral("请先选择企业")));
    EXPECT_EQ(reports.bodyState(), ReportsPage::BodyState::empty);
    EXPECT_FALSE(reports.exportButton()->isEnabled());
    // The button is disabled, so the method is called directly: it has to refuse by itself and say
    // why.
    reports.exportExcel();
    EXPECT_EQ(toastText(), QStringLiteral("请先选择企业"));
}

TEST_F(ReportsPageTest, LineNumbersAndRulesFollowAThemeChangedWhileShown)
{
    ReportsPage &reports = open();
    AppTheme::dark().apply();
    // Reads the colour from the model each time it is called, so the wait sees the moment the
    // model takes up the new palette. Row 1, column 1 is a line number.
    const auto lineNoColor = [&] { return reports.sheet()->model()->index(1, 1).data(Qt::ForegroundRole).value<QColor>(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return lineNoColor() == MacPalette::dark().textTertiary; }, 1000))
        << lineNoColor().name().toStdString();
    // Guards the access below, which would dereference an empty border.
    ASSERT_TRUE(reports.sheet()->table()->border());
    EXPECT_EQ(reports.sheet()->table()->border()->horizontalInside.color, MacPalette::dark().separator);
    AppTheme::light().apply();
}

TEST_F(ReportsPageTest, AScreenClosedWhileItLoadsOrExportsIsLeftAlone)
{
    ReportsPage &reports = open();
    click(reports.typeChip(FinancialReportType::balance));
    // Without this the window might be closed after the load had ended, and the test would prove
    // nothing.
    ASSERT_TRUE(reports.isLoading());
    window.reset();
    // Runs the event loop so that a late result can arrive while its page is gone; the test passes
    // by not crashing. The reference reports is no longer valid from the reset on.
    QTest::qWait(100);

    ReportsPage &again = open();
    click(again.exportButton());
    StatementExportDialog *dialog = waitForExportDialog();
    ASSERT_TRUE(dialog);
    click(dialog->exportButton());
    // No events are processed between the click and this line, so the export is cut off at its
    // start. It must then stop before it asks for a file.
    window.reset();
    EXPECT_FALSE(QTest::qWaitFor([&] { return !dialogs.saveRequests.isEmpty(); }, 1000));
}

TEST_F(ReportsPageTest, TheShellOpensItForTheReportsSection)
{
    // The screen is created without a parent, so the test owns it and has to delete it.
    const std::unique_ptr<QWidget> screen(shell_sections::createScreen(QStringLiteral("reports"), {}));
    EXPECT_TRUE(qobject_cast<ReportsPage *>(screen.get()));
}

// Pictures of each statement in both looks, for a person to check the layout.
TEST_F(ReportsPageTest, ScreenshotsOfEachStatementInBothLooks)
{
    const std::pair<AppTheme, QString> looks[] = {{AppTheme::light(), QStringLiteral("light")},
                                                  {AppTheme::dark(), QStringLiteral("dark")}};
    // Each statement at another granularity, so that every period control is seen.
    const std::tuple<FinancialReportType, ReportGranularity, QString> statements[] = {
        {FinancialReportType::balance, ReportGranularity::month, QStringLiteral("balance_sheet")},
        {FinancialReportType::income, ReportGranularity::year, QStringLiteral("income_statement")},
        {FinancialReportType::cashFlow, ReportGranularity::quarter, QStringLiteral("cash_flow_statement")}};
    for (const auto &[theme, look] : looks) {
        // Applied before open(), so the page is built in this look and not recoloured afterwards.
        // Each round gets a new page, which starts again from the session's month.
        theme.apply();
        ReportsPage &reports = open();
        for (const auto &[type, granularity, name] : statements) {
            clickAndLoad(reports.typeChip(type));
            clickAndLoad(reports.granularityChip(granularity));
            // Without this check an empty or failed page would be saved as a picture and pass
            // unnoticed.
            ASSERT_EQ(reports.bodyState(), ReportsPage::BodyState::table);
            saveWidgetScreenshot(window.get(), QStringLiteral("reports_%1_%2").arg(name, look));
        }
        click(reports.exportButton());
        StatementExportDialog *dialog = waitForExportDialog();
        ASSERT_TRUE(dialog);
        click(dialog->granularityChip(ReportGranularity::quarter));
        saveWidgetScreenshot(dialog, QStringLiteral("reports_export_dialog_%1").arg(look));
        click(dialog->cancelButton());
        // Lets the cancelled dialog close before the next round replaces the window it belongs to.
        QTest::qWait(20);
    }
    AppTheme::light().apply();
}
