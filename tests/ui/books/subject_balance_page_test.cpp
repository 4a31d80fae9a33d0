/*
 * Drives the subject balance page over seeded books and compares it with fixed figures. A test
 * opens the page, usually types a month range, and calls settle() before reading rows, caption,
 * total row or toasts, because the rows arrive from a load. Level chips and search text narrow the
 * loaded rows in place, and the caption, total and export follow the narrowed set. Further tests
 * cover an invalid range, a session without a company, a closed ledger and both looks.
 */
#include "ui/books/subject_balance_page.h"

#include "books_screen_fixture.h"
#include "support/widget_screenshot.h"
#include "support/xlsx_reader.h"
#include "ui/books/subject_level_chips.h"
#include "ui/statements/statement_chip.h"
#include "widgets/mac_button.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>

using screen_input::click;
using screen_input::waitToast;

class SubjectBalancePageTest : public BooksScreenFixture {
protected:
    // Replaces the page member, so a pointer kept from an earlier call must not be used after a
    // second open().
    SubjectBalancePage *open()
    {
        page = openPage<SubjectBalancePage>();
        settle(page);
        return page;
    }

    // Reads the codes from the page's row model, not from the table cells, so the total row is not
    // among them.
    QStringList shownCodes() const
    {
        QStringList codes;
        for (const SubjectBalanceRow &row : page->shownRows())
            codes << row.classId;
        return codes;
    }

    // The total is the last table row, below the data rows. This holds while the table has rows to
    // total.
    QStringList totalRow() const { return rowTexts(page->table(), rowCount(page->table()) - 1); }

    SubjectBalancePage *page = nullptr;
};

TEST_F(SubjectBalancePageTest, TotalsCountEachAmountOnceWithAndWithoutTheLevelChip)
{
    open();
    // The range is typed backwards, March to January, and selectedPeriods() still has to come out
    // ascending with the month between filled in.
    typeRange(page->rangeBar(), QStringLiteral("2024-03"), QStringLiteral("2024-01"));
    settle(page);
    EXPECT_EQ(page->selectedPeriods(), (QStringList{"2024-01", "2024-02", "2024-03"}));
    EXPECT_EQ(page->captionText(), QStringLiteral("某某商贸有限公司 · 2024-01 至 2024-03（覆盖 2024-01 ~ 2024-03）"));
    ASSERT_EQ(shownCodes(), (QStringList{"1002", "100201", "100202", "2001", "5001", "5602"}));
    // After number, code and name come debit and credit pairs for opening, period and closing. The
    // bank closes at 6234.56 - 300.25 = 5934.31 on the debit side, and zero amounts are blank
    // cells.
    EXPECT_EQ(rowTexts(page->table(), 0), (QStringList{"1", "1002", "银行存款", "", "", "6234.56", "300.25", "5934.31", ""}));
    EXPECT_EQ(rowTexts(page->table(), 1), (QStringList{"2", "100201", "工行", "", "", "1234.56", "300.25", "934.31", ""}));
    // The bank counts through its two accounts only.
    EXPECT_EQ(totalRow(), (QStringList{"", "", "合  计", "", "", "6534.81", "6534.81", "6234.56", "6234.56"}));

    // Without the sub-accounts the bank row itself has to count. The total therefore stays at
    // 6534.81, although the rows that feed it have changed.
    click(page->levelChips()->chip(1));
    EXPECT_EQ(shownCodes(), (QStringList{"1002", "2001", "5001", "5602"}));
    EXPECT_EQ(totalRow(), (QStringList{"", "", "合  计", "", "", "6534.81", "6534.81", "6234.56", "6234.56"}));
    EXPECT_EQ(page->captionText(), QStringLiteral("某某商贸有限公司 · 2024-01 至 2024-03（覆盖 2024-01 ~ 2024-03） · 1级 · 筛选 4/6 项"));

    // Level 2 leaves just the two bank accounts: 6234.56 debit less 300.25 credit gives 5934.31.
    // The other subjects drop out of the total, so its two sides no longer balance.
    click(page->levelChips()->chip(2));
    EXPECT_EQ(shownCodes(), (QStringList{"100201", "100202"}));
    EXPECT_EQ(totalRow(), (QStringList{"", "", "合  计", "", "", "6234.56", "300.25", "5934.31", ""}));

    // Chosen again, a chip stays chosen; 全部 brings every row back.
    click(page->levelChips()->chip(2));
    EXPECT_TRUE(page->levelChips()->chip(2)->isChosen());
    click(page->levelChips()->chip(0));
    EXPECT_EQ(page->shownRows().size(), 6u);
    EXPECT_FALSE(page->levelFilter());
}

TEST_F(SubjectBalancePageTest, SearchFindsCodesNamesAndTwoDecimalAmounts)
{
    open();
    typeRange(page->rangeBar(), QStringLiteral("2024-01"), QStringLiteral("2024-03"));
    settle(page);
    // A search matches part of a code, name or amount, with outer spaces ignored. "银行" misses
    // 100201 because that account is named 工行, while "1002" also finds both codes that begin with
    // it.
    const struct {
        const char *search;
        QStringList codes;
    } cases[] = {
        {"银行", {"1002"}},
        {"1002", {"1002", "100201", "100202"}},
        {"300.25", {"1002", "100201", "5602"}},
        {" 工行 ", {"100201"}},
        {"ABC", {}},
        // Every row has a zero amount somewhere.
        {"0.00", {"1002", "100201", "100202", "2001", "5001", "5602"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        screen_input::typeInto(page->searchEdit(), QString::fromUtf8(c.search));
        // Typing filters rows that are already loaded, so no settle() is needed before reading
        // them.
        EXPECT_FALSE(page->isLoading());
        EXPECT_EQ(shownCodes(), c.codes);
        EXPECT_TRUE(page->captionText().endsWith(QStringLiteral(" · 筛选 %1/6 项").arg(c.codes.size())));
    }
    screen_input::typeInto(page->searchEdit(), QStringLiteral("ABC"));
    EXPECT_EQ(page->emptyHint(), QStringLiteral("暂无数据"));
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("暂无数据"));
    EXPECT_FALSE(page->exportButton()->isEnabled());
}

TEST_F(SubjectBalancePageTest, AThirteenthMonthEmptiesTheTableWithTheHint)
{
    open();
    // Rows must be there first; otherwise the empty table below would prove nothing about the
    // invalid month.
    EXPECT_FALSE(page->shownRows().empty());
    typeRange(page->rangeBar(), QStringLiteral("2024-01"), QStringLiteral("2024-13"));
    settle(page);
    EXPECT_TRUE(page->rows().empty());
    EXPECT_EQ(page->loadMessage(), QStringLiteral("请输入有效的起止年月，如 2024-01"));
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("请输入有效的起止年月，如 2024-01"));
    EXPECT_EQ(page->rangeLabel(), QStringLiteral("—"));
    EXPECT_FALSE(page->canImportOpening());
}

TEST_F(SubjectBalancePageTest, WithoutACompanyItAsksForOneAndExportsNothing)
{
    session.selectCompany(std::nullopt);
    open();
    EXPECT_EQ(page->captionText(), QStringLiteral("科目余额"));
    EXPECT_EQ(page->loadMessage(), QStringLiteral("请先到「企业管理」新增并选中企业，再返回本页初始化期初余额"));
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("请先到「企业管理」新增并选中企业，再返回本页导入期初余额。"));
    // Called directly, the export has to refuse by itself: it shows a toast and never reaches the
    // save dialog.
    page->exportExcel();
    waitToast(QStringLiteral("请先选择企业"));
    EXPECT_TRUE(dialogs.saveRequests.isEmpty());

    selectCompany();
    settle(page);
    EXPECT_EQ(page->shownRows().size(), 6u);
}

TEST_F(SubjectBalancePageTest, ExportWritesTheShownRowsAndTheirTotal)
{
    open();
    typeRange(page->rangeBar(), QStringLiteral("2024-01"), QStringLiteral("2024-03"));
    settle(page);
    // The search keeps 1002, 100201 and 100202, which the sheet holds in rows 4 to 6 with the
    // total in row 7. F7 is 6234.56 and not twice that, as the bank counts through its accounts.
    screen_input::typeInto(page->searchEdit(), QStringLiteral("1002"));
    click(page->exportButton());
    const QString path =
        QDir(dialogs.saveFolder).filePath(QStringLiteral("某某商贸有限公司_科目余额_2024-01至2024-03.xlsx"));
    // The toast comes after the write, so the file is opened once it has appeared.
    waitToast(QStringLiteral("已导出到 ") + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const XlsxReadSheet sheet = readFirstXlsxSheet(file.readAll());
    EXPECT_EQ(sheet.text("D2"), QStringLiteral("2024-01 至 2024-03"));
    EXPECT_EQ(sheet.text("B4"), QStringLiteral("1002"));
    EXPECT_EQ(sheet.text("B6"), QStringLiteral("100202"));
    EXPECT_EQ(sheet.text("C7"), QStringLiteral("合  计"));
    EXPECT_EQ(sheet.cell("F7")->number, 6234.56);
    EXPECT_EQ(sheet.lastRow(), 7);

    // A save that cannot be written says so.
    dialogs.saveFolder.clear();
    // With its suffix the file name has 305 characters, more than the 255 bytes common file
    // systems allow, so it cannot be created.
    dialogs.chosenSavePath = dir.filePath(QStringLiteral("missing/../") + QString(300, u'x') + QStringLiteral(".xlsx"));
    click(page->exportButton());
    ASSERT_TRUE(QTest::qWaitFor([] { return screen_input::toastText().startsWith(QStringLiteral("导出失败：")); }, 5000));
}

TEST_F(SubjectBalancePageTest, ScreenshotsInBothLooks)
{
    for (const auto &[theme, look] : {std::pair{AppTheme::light(), QStringLiteral("light")},
                                      std::pair{AppTheme::dark(), QStringLiteral("dark")}}) {
        // The look is applied before open(), so the page is built under it.
        theme.apply();
        open();
        typeRange(page->rangeBar(), QStringLiteral("2024-01"), QStringLiteral("2024-03"));
        settle(page);
        saveWidgetScreenshot(window.get(), QStringLiteral("subject_balance_%1").arg(look));
        EXPECT_EQ(widgetPixel(window.get(), bottomRightInside(window.get())), theme.palette.windowBackground) << look.toStdString();
        EXPECT_EQ(page->captionText(), QStringLiteral("某某商贸有限公司 · 2024-01 至 2024-03（覆盖 2024-01 ~ 2024-03）"));
        EXPECT_EQ(shownCodes(), (QStringList{"1002", "100201", "100202", "2001", "5001", "5602"}));
        EXPECT_EQ(totalRow(), (QStringList{"", "", "合  计", "", "", "6534.81", "6534.81", "6234.56", "6234.56"}));
    }
    // The look outlives the page, so the light one is put back for the tests that follow.
    AppTheme::light().apply();
}

TEST_F(SubjectBalancePageTest, AClosedLedgerEmptiesTheTableWithTheError)
{
    open();
    // Binding owner 0 leaves the ledger without open books. The refresh then fails, and the page
    // drops its old rows instead of showing them beside the error.
    await(ledger.bindOwner(0));
    click(page->refreshButton());
    settle(page);
    EXPECT_TRUE(page->rows().empty());
    EXPECT_EQ(page->loadMessage(), QStringLiteral("LocalLedger 未初始化"));
    EXPECT_EQ(page->emptyLabel()->text(), QStringLiteral("LocalLedger 未初始化"));
    EXPECT_FALSE(page->exportButton()->isEnabled());
}
