/*
 * Drives the account book page as a user would, by typing, clicking and choosing, and checks its
 * state, headline, table cells, toasts and exported files. Each test calls open() first, or after
 * preparing the session or the ledger, and settles after a step that loads, because rows arrive
 * asynchronously. Expected amounts follow from the three seeded vouchers: the bank account 1002
 * gathers its children 100201 and 100202, so its balance runs 1234.56, 6234.56, 5934.31 from
 * January to March. Indexes from generalRow and the detail rows double as table rows, since the
 * table shows the same rows in the same order.
 */
#include "ui/books/ledger_books_page.h"

#include "books_screen_fixture.h"
#include "support/widget_screenshot.h"
#include "support/xlsx_reader.h"
#include "ui/books/subject_level_chips.h"
#include "ui/books/voucher_preview_dialog.h"
#include "ui/statements/statement_chip.h"
#include "widgets/mac_button.h"
#include "widgets/mac_choice_box.h"
#include "widgets/modal_sheet.h"
#include "widgets/voucher_entries_table.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

using screen_input::click;
using screen_input::toastText;
using screen_input::waitToast;

// Keeps the page of the latest open() for the helpers below, so none of them may run before it.
class LedgerBooksPageTest : public BooksScreenFixture {
protected:
    LedgerBooksPage *open()
    {
        page = openPage<LedgerBooksPage>();
        settle(page);
        return page;
    }

    // The index of the first shown general row of the code and summary, or -1.
    int generalRow(const QString &code, const QString &summary) const
    {
        const auto &rows = page->shownGeneralRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].classId == code && rows[i].summary == summary)
                return int(i);
        }
        // Callers assert that the result is not negative before they use it as a table row.
        return -1;
    }

    void clickCell(int row, int column)
    {
        BooksTableView *table = page->table();
        // visualRect answers in viewport coordinates, so the click goes to the viewport and not to
        // the table itself. The cell must be scrolled into view.
        const QRect cell = table->visualRect(table->booksModel()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    void chooseInList(const QString &label)
    {
        MacChoiceBox *choice = page->subjectChoice();
        const int index = choice->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        // Setting the index from code does not count as a user's choice in a Qt combo box, so
        // activated is emitted by hand to make the page react.
        choice->setCurrentIndex(index);
        Q_EMIT choice->activated(index);
        settle(page);
    }

    template <class Dialog> Dialog *waitForSheetContent()
    {
        Dialog *dialog = nullptr;
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value. After
        // a timeout the result may be null, so callers assert it before use.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            dialog = window->findChild<Dialog *>();
            return dialog && dialog->isVisible();
        }, 3000));
        return dialog;
    }

    LedgerBooksPage *page = nullptr;
};

// The session's month is both ends of the first range. Typed as 2024-05 to 2024-02, the range is
// swapped and covers the four months between, both ends included.
TEST_F(LedgerBooksPageTest, OpensOnTheSessionsMonthAndARangeTypedBackwardsLoadsItInOrder)
{
    open();
    EXPECT_EQ(page->tab(), LedgerBooksPage::Tab::general);
    EXPECT_EQ(page->rangeLabel(), QStringLiteral("2024-03"));
    EXPECT_EQ(page->headline(), QStringLiteral("某某商贸有限公司 · 总账 · 2024-03（2024-03 ~ 2024-03） · 上级含下级合计 · "
                                               "点击科目可下钻明细账"));
    EXPECT_EQ(page->bodyState(), LedgerBooksPage::BodyState::table);
    EXPECT_TRUE(page->exportButton()->isEnabled());

    typeRange(page->rangeBar(), QStringLiteral("2024-05"), QStringLiteral("2024-02"));
    settle(page);
    EXPECT_EQ(page->periods(), (QStringList{"2024-02", "2024-03", "2024-04", "2024-05"}));
    EXPECT_TRUE(page->headline().startsWith(
        QStringLiteral("某某商贸有限公司 · 总账 · 2024-02 至 2024-05（2024-02 ~ 2024-05） · ")));
    QSet<QString> months;
    // Opening rows are left out, so each month must show through a row of its own. April and May
    // have no voucher in the seed and still need theirs.
    for (const GeneralLedgerRow &row : page->generalRows())
        if (row.kind != GeneralLedgerRowKind::opening)
            months.insert(row.period);
    EXPECT_EQ(months, (QSet<QString>{"2024-02", "2024-03", "2024-04", "2024-05"}));

    // A month that does not exist empties the book and says what to type.
    typeRange(page->rangeBar(), QStringLiteral("2024-13"), QStringLiteral("2024-05"));
    settle(page);
    EXPECT_EQ(page->message(), QStringLiteral("请输入有效的起止年月，如 2024-01"));
    EXPECT_TRUE(page->generalRows().empty());
    // Only the book is emptied: the subject list from the earlier load stays.
    EXPECT_FALSE(page->subjects().empty());
    EXPECT_EQ(page->noticeText(), QStringLiteral("暂无数据"));
    EXPECT_FALSE(page->exportButton()->isEnabled());
}

TEST_F(LedgerBooksPageTest, LevelAndSearchFilterWithoutReloadingAndShowInTheHeadline)
{
    open();
    const std::size_t all = page->generalRows().size();
    const QString base = QStringLiteral("某某商贸有限公司 · 总账 · 2024-03（2024-03 ~ 2024-03）");
    const QString tail = QStringLiteral(" · 上级含下级合计 · 点击科目可下钻明细账");
    // A headline with %1/%2 is filled with the shown and the total row count; one without them
    // expects no filter note. The last case has a search of blanks only, which counts as no
    // search.
    const struct {
        int level; // 0 for 全部
        const char *search;
        QString headline;
    } cases[] = {
        {1, "", base + QStringLiteral(" · 1级") + tail + QStringLiteral(" · 筛选 %1/%2")},
        {0, "", base + tail},
        {2, "工行", base + QStringLiteral(" · 2级") + tail + QStringLiteral(" · 筛选 %1/%2")},
        {0, "  ", base + tail},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        click(page->levelChips()->chip(c.level));
        screen_input::typeInto(page->searchEdit(), QString::fromUtf8(c.search));
        EXPECT_FALSE(page->isLoading()); // filtering never reloads
        EXPECT_EQ(page->levelFilter(), c.level ? std::optional(c.level) : std::nullopt);
        EXPECT_TRUE(page->levelChips()->chip(c.level)->isChosen());
        // The loaded rows stay complete whatever the filter; only shownGeneralRows and the table
        // shrink.
        EXPECT_EQ(page->generalRows().size(), all);
        for (const GeneralLedgerRow &row : page->shownGeneralRows()) {
            if (c.level) {
                EXPECT_EQ(row.effectiveLevel(), c.level) << row.classId.toStdString();
            }
        }
        EXPECT_EQ(page->headline(), c.headline.contains(u'%') ? c.headline.arg(page->shownGeneralRows().size()).arg(all)
                                                              : c.headline);
        EXPECT_EQ(rowCount(page->table()), int(page->shownGeneralRows().size()));
    }

    // "0.00" finds zero amounts although the table leaves them empty: the bank's March total has
    // no debit, its year total has both sides.
    screen_input::typeInto(page->searchEdit(), QStringLiteral("0.00"));
    // March moves only 300.25 out of the bank, so the month total's debit is zero and matches. The
    // year total has 6234.56 in (1234.56 + 5000) and 300.25 out, so it does not. Both end at
    // 5934.31.
    const int monthTotal = generalRow(QStringLiteral("1002"), QStringLiteral("本期合计"));
    ASSERT_GE(monthTotal, 0);
    EXPECT_EQ(generalRow(QStringLiteral("1002"), QStringLiteral("本年合计")), -1);
    EXPECT_EQ(rowTexts(page->table(), monthTotal),
              (QStringList{"1002", "银行存款", "2024-03", "本期合计", "", "", "", "300.25", "5934.31", ""}));
    EXPECT_LT(page->shownGeneralRows().size(), all);
}

TEST_F(LedgerBooksPageTest, DrillDownTabsAndTheSubjectChoiceKeepTheSelection)
{
    open();
    // A click on any cell of a row opens that subject's detail ledger for the same range.
    const int rent = generalRow(QStringLiteral("5602"), QStringLiteral("本期合计"));
    ASSERT_GE(rent, 0);
    // Column 6 is an amount, which shows that the click need not land on the code or the name.
    clickCell(rent, 6);
    settle(page);
    EXPECT_EQ(page->tab(), LedgerBooksPage::Tab::detail);
    EXPECT_EQ(page->selectedCode(), QStringLiteral("5602"));
    EXPECT_EQ(page->headline(), QStringLiteral("某某商贸有限公司 · 明细账 · 2024-03 · 5602 管理费用（2024-03 ~ 2024-03） · "
                                               "含下级科目分录"));
    EXPECT_TRUE(page->generalRows().empty());
    EXPECT_FALSE(page->detailRows().empty());
    EXPECT_EQ(page->subjectChoice()->currentText(), QStringLiteral("5602 管理费用"));

    // A code the books do not know shows the first subject instead.
    GeneralLedgerRow unknown;
    // Made by hand, since a row with this code cannot come from the seeded books.
    unknown.classId = QStringLiteral("9999");
    page->drillToDetail(unknown);
    settle(page);
    EXPECT_EQ(page->selectedCode(), page->subjects().front().classId);
    EXPECT_EQ(page->selectedCode(), QStringLiteral("1002"));

    chooseInList(QStringLiteral("100201 工行"));
    EXPECT_EQ(page->selectedCode(), QStringLiteral("100201"));
    // Going to the general ledger drops the detail rows and hides the subject choice, yet the
    // chosen code must survive until the detail tab comes back.
    click(page->tabChip(LedgerBooksPage::Tab::general));
    settle(page);
    EXPECT_TRUE(page->detailRows().empty());
    EXPECT_FALSE(page->subjectChoice()->isVisible());
    click(page->tabChip(LedgerBooksPage::Tab::detail));
    settle(page);
    EXPECT_EQ(page->selectedCode(), QStringLiteral("100201"));
    EXPECT_TRUE(page->headline().contains(QStringLiteral(" · 100201 工行（")));
    // Row 0 is the opening balance carried over from January, 1234.56; row 1 is the March rent,
    // which leaves 934.31. The summary is the entry's own text, not the voucher's 房租.
    ASSERT_GE(page->detailRows().size(), 2u);
    EXPECT_EQ(rowTexts(page->table(), 1),
              (QStringList{"2024-03-15", "记-1", "付三月房租", "", "", "", "300.25", "934.31", ""}));
}

// On a window narrow enough for both books to scroll sideways (at the largest text), the other book
// opens at its first column however far the last one was scrolled: its dates or codes in view, not
// blank at the edge.
TEST_F(LedgerBooksPageTest, EachBookOpensAtItsFirstColumn)
{
    AppTheme::light(1.25).apply();
    open();
    window->resize(640, 800);
    QScrollBar *sideways = page->table()->horizontalScrollBar();
    // The page opens on the general ledger, so the detail ledger comes first and the general
    // ledger is reached by switching back.
    for (const LedgerBooksPage::Tab next : {LedgerBooksPage::Tab::detail, LedgerBooksPage::Tab::general}) {
        SCOPED_TRACE(int(next));
        // Without something to scroll, setting the maximum would leave the bar at 0 and the check
        // below would prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sideways->maximum() > 0; }, 3000));
        sideways->setValue(sideways->maximum());
        click(page->tabChip(next));
        settle(page);
        ASSERT_EQ(page->tab(), next);
        // The new book must be scrollable too; otherwise its 0 would only mean that the whole
        // table fits.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sideways->maximum() > 0; }, 3000));
        EXPECT_EQ(sideways->value(), 0);
        EXPECT_EQ(page->table()->columnViewportPosition(0), 0);
    }
    // The fixture's TearDown leaves the theme alone, so the normal text size is put back here.
    AppTheme::light().apply();
}

TEST_F(LedgerBooksPageTest, AnotherCompanyOpensItsDetailLedgerOnItsFirstSubject)
{
    // The other company's books know the chosen subject too: the switch still starts it afresh.
    const QString otherTaxId = QStringLiteral("91310000MA1BOOKS02");
    // Seeds the second company into the same ledger file under its own tax id, before the page
    // opens.
    await(ledger.withDb([&](SqliteDatabase &db) {
        LedgerFixture books(db, otherTaxId);
        books.subject(QStringLiteral("1002"), 1, {QStringLiteral("银行存款")});
        books.voucher(QStringLiteral("2024-03"), QStringLiteral("收款"),
                      {dr("100201", "工行", "50"), cr("5001", "主营业务收入", "50")});
    }));
    open();
    click(page->tabChip(LedgerBooksPage::Tab::detail));
    settle(page);
    chooseInList(QStringLiteral("100201 工行"));
    ASSERT_EQ(page->selectedCode(), QStringLiteral("100201"));

    CompanyItem other;
    other.companyName = QStringLiteral("另一家商贸有限公司");
    other.taxId = otherTaxId;
    // The page follows the session by itself: the test starts no load, it only waits for one.
    session.selectCompany(other);
    settle(page);
    // 1002 comes first among the subjects. Had the old choice been kept, 100201 would still be
    // selected, since the second company has that code as well.
    EXPECT_EQ(page->selectedCode(), QStringLiteral("1002"));
    EXPECT_TRUE(page->headline().startsWith(QStringLiteral("另一家商贸有限公司 · 明细账 · 2024-03 · 1002 银行存款")))
        << page->headline().toStdString();
}

TEST_F(LedgerBooksPageTest, AnOlderLoadEndingLaterShowsNothingAndTheSpinnerWaitsForTheLatest)
{
    open();
    // The general ledger's load is still running when the tab switch starts the detail ledger's.
    page->load();
    // No event loop runs between the two calls, so both loads are pending together.
    page->switchTab(LedgerBooksPage::Tab::detail);
    // The rows are checked as soon as isLoading turns false. If the older load ended the spinner,
    // the detail rows could still be missing here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 5000));
    EXPECT_TRUE(page->generalRows().empty());
    EXPECT_FALSE(page->detailRows().empty());
    EXPECT_EQ(page->bodyState(), LedgerBooksPage::BodyState::table);
    EXPECT_EQ(page->table()->booksModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("日期"));
}

TEST_F(LedgerBooksPageTest, ExportOfAFilteredGeneralLedgerWritesOnlyTheShownRows)
{
    open();
    click(page->levelChips()->chip(2));
    // A copy, so the comparison with the file does not depend on the page's later state.
    const std::vector<GeneralLedgerRow> shown = page->shownGeneralRows();
    ASSERT_FALSE(shown.empty());
    ASSERT_LT(shown.size(), page->generalRows().size());
    click(page->exportButton());
    const QString path = QDir(dialogs.saveFolder).filePath(QStringLiteral("某某商贸有限公司_总账_2024-03.xlsx"));
    waitToast(QStringLiteral("已导出到 ") + path);
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    EXPECT_EQ(dialogs.saveRequests[0].group.extensions, QStringList{QStringLiteral("xlsx")});
    EXPECT_EQ(dialogs.saveRequests[0].group.label, QStringLiteral("Excel"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const XlsxReadSheet sheet = readFirstXlsxSheet(file.readAll());
    EXPECT_EQ(sheet.text("B1"), kCompanyName);
    EXPECT_EQ(sheet.text("B3"), QStringLiteral("2024-03"));
    // Five rows stand above the data, so the first shown row is written to row 6 and the last to 5
    // plus the number of rows: three rows would end at row 8.
    EXPECT_EQ(sheet.lastRow(), 5 + int(shown.size()));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(sheet.text(QStringLiteral("A%1").arg(6 + i)), shown[i].classId);
        EXPECT_EQ(sheet.text(QStringLiteral("D%1").arg(6 + i)), shown[i].summary);
    }

    // The detail ledger is named after its subject, blanks removed.
    chooseInList(QStringLiteral("100201 工行"));
    // The subject was chosen while the general ledger was open; the detail ledger then opens on
    // it, and its file name has 100201工行 for the label 100201 工行.
    page->switchTab(LedgerBooksPage::Tab::detail);
    settle(page);
    click(page->exportButton());
    waitToast(QStringLiteral("已导出到 ")
              + QDir(dialogs.saveFolder).filePath(QStringLiteral("某某商贸有限公司_明细账_100201工行_2024-03.xlsx")));

    // A search that leaves no row has nothing to export.
    page->switchTab(LedgerBooksPage::Tab::general);
    settle(page);
    page->searchEdit()->setText(QStringLiteral("没有这个科目"));
    ASSERT_TRUE(page->shownGeneralRows().empty());
    // Earlier exports have already asked for a file, so the check is that the count does not grow,
    // not that it is zero. The 300 ms give a late request time to appear.
    const qsizetype asked = dialogs.saveRequests.size();
    page->exportExcel();
    waitToast(QStringLiteral("暂无数据可导出"));
    EXPECT_FALSE(QTest::qWaitFor([&] { return dialogs.saveRequests.size() > asked; }, 300));
}

TEST_F(LedgerBooksPageTest, AVoucherNumberOpensTheVoucherOrSaysItIsGone)
{
    open();
    // The sale was booked in January, so the session's March alone would not list it.
    typeRange(page->rangeBar(), QStringLiteral("2024-01"), QStringLiteral("2024-03"));
    settle(page);
    page->chooseSubject(QStringLiteral("100201"));
    page->switchTab(LedgerBooksPage::Tab::detail);
    settle(page);
    int sale = -1;
    // The row is found by voucher id and not by a fixed index, as the opening balance and totals
    // stand among the entries.
    for (std::size_t i = 0; i < page->detailRows().size(); ++i)
        if (page->detailRows()[i].voucherId == salesVoucherId)
            sale = int(i);
    ASSERT_GE(sale, 0);
    EXPECT_TRUE(page->table()->booksModel()->cellAt(sale, 1).link);
    EXPECT_FALSE(page->table()->booksModel()->cellAt(sale, 2).link);

    clickCell(sale, 2); // only the number reacts
    // Gives a sheet opened by mistake time to appear before its absence is checked.
    QTest::qWait(50);
    EXPECT_FALSE(window->findChild<ModalSheet *>());

    clickCell(sale, 1);
    auto *preview = waitForSheetContent<VoucherPreviewDialog>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->metaText(), QStringLiteral("日期 2024-01-15 · 期间 2024-01 · 未审核"));
    auto *entries = preview->findChild<VoucherEntriesTable *>();
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->showsResume());
    // Both sides of the sale are listed, 100201 and 5001, although the detail ledger is open on
    // 100201 only.
    EXPECT_EQ(entries->entries().size(), 2u);
    click(preview->closeButton());
    // The sheet goes away asynchronously; waiting keeps the old preview from being there when the
    // number is clicked again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<VoucherPreviewDialog *>(); }, 3000));

    // Purged meanwhile: the number still shows, the voucher is gone.
    await(ledger.withDb([id = salesVoucherId](SqliteDatabase &db) {
        db.execute(QStringLiteral("DELETE FROM local_voucher_entries WHERE voucher_id = ?"), {id});
        db.execute(QStringLiteral("DELETE FROM local_vouchers WHERE id = ?"), {id});
    }));
    clickCell(sale, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QWidget *>(QStringLiteral("voucherMissingNotice")); }, 3000));
    QWidget *notice = window->findChild<QWidget *>(QStringLiteral("voucherMissingNotice"));
    QStringList texts;
    for (QLabel *label : notice->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("凭证"), QStringLiteral("凭证不存在或已删除")}));
    auto *close = notice->findChild<MacButton *>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("关闭"));
    click(close);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<QWidget *>(QStringLiteral("voucherMissingNotice")); }, 3000));
}

TEST_F(LedgerBooksPageTest, WithoutACompanyNothingLoadsOrExports)
{
    // The company is taken away before the page exists, so this is how the page starts without
    // one, not how it reacts to losing it.
    session.selectCompany(std::nullopt);
    open();
    EXPECT_EQ(page->headline(), QStringLiteral("账簿查询"));
    EXPECT_EQ(page->message(), QStringLiteral("请先选择企业"));
    EXPECT_TRUE(page->subjects().empty());
    EXPECT_EQ(page->noticeText(), QStringLiteral("暂无数据"));
    // Called directly, so the page's own check for a company is what answers, whatever state the
    // button is in.
    page->exportExcel();
    waitToast(QStringLiteral("请先选择企业"));
    click(page->tabChip(LedgerBooksPage::Tab::detail));
    settle(page);
    EXPECT_EQ(page->noticeText(), QStringLiteral("暂无科目数据"));

    // The page is still on the detail tab, so the load started by the new company fills the detail
    // rows and picks the first subject.
    selectCompany(); // choosing a company loads its books
    settle(page);
    EXPECT_FALSE(page->message());
    EXPECT_EQ(page->selectedCode(), QStringLiteral("1002"));
    EXPECT_FALSE(page->detailRows().empty());
}

// Pictures for a person to check: the general ledger filtered, the detail ledger with the voucher
// preview open, in both looks.
TEST_F(LedgerBooksPageTest, ScreenshotsInBothLooks)
{
    for (const auto &[theme, look] : {std::pair{AppTheme::light(), QStringLiteral("light")},
                                      std::pair{AppTheme::dark(), QStringLiteral("dark")}}) {
        // The theme is applied before open(), which builds a new window in each round, so no
        // widget is carried over from the other look.
        theme.apply();
        open();
        typeRange(page->rangeBar(), QStringLiteral("2024-01"), QStringLiteral("2024-03"));
        settle(page);
        click(page->levelChips()->chip(2));
        saveWidgetScreenshot(window.get(), QStringLiteral("ledger_books_general_filtered_%1").arg(look));
        // A pixel near the bottom right corner must have the theme's window colour, which tells
        // whether the look reached the window.
        EXPECT_EQ(widgetPixel(window.get(), bottomRightInside(window.get())), theme.palette.windowBackground) << look.toStdString();
        EXPECT_EQ(page->tab(), LedgerBooksPage::Tab::general);
        EXPECT_EQ(page->levelFilter(), std::optional(2));
        EXPECT_EQ(page->bodyState(), LedgerBooksPage::BodyState::table);
        page->chooseSubject(QStringLiteral("100201"));
        page->switchTab(LedgerBooksPage::Tab::detail);
        settle(page);
        saveWidgetScreenshot(window.get(), QStringLiteral("ledger_books_detail_%1").arg(look));
        EXPECT_EQ(page->tab(), LedgerBooksPage::Tab::detail);
        EXPECT_EQ(page->bodyState(), LedgerBooksPage::BodyState::table);
        page->openVoucherPreview(salesVoucherId);
        auto *preview = waitForSheetContent<VoucherPreviewDialog>();
        ASSERT_TRUE(preview);
        QTest::qWait(50);
        saveWidgetScreenshot(window.get(), QStringLiteral("ledger_books_detail_preview_%1").arg(look));
        // The sheet is closed and given a moment to go before the next round's open() destroys
        // this window.
        click(preview->closeButton());
        QTest::qWait(20);
    }
    AppTheme::light().apply();
}

TEST_F(LedgerBooksPageTest, AClosedLedgerKeepsTheRowsAndSaysWhy)
{
    open();
    const std::vector<GeneralLedgerRow> rows = page->generalRows();
    // Owner 0 closes the ledger under the open page, so the next refresh fails. The failure is
    // shown as a message beside the old rows instead of emptying the table.
    await(ledger.bindOwner(0));
    click(page->refreshButton());
    settle(page);
    EXPECT_EQ(page->message(), QStringLiteral("LocalLedger 未初始化"));
    EXPECT_EQ(page->generalRows(), rows);
    EXPECT_EQ(page->bodyState(), LedgerBooksPage::BodyState::table);

    // The voucher look-up's failure is told, and no dialog opens.
    page->openVoucherPreview(salesVoucherId);
    waitToast(QStringLiteral("LocalLedger 未初始化"));
    EXPECT_FALSE(window->findChild<ModalSheet *>());
}

// The detail ledger's cells are made from its rows when shown: the opening under 期初, an entry
// with its voucher as a link, and the month's totals tinted with their summary in bold.
TEST_F(LedgerBooksPageTest, TheDetailLedgersCellsShowItsRowsByKind)
{
    open();
    page->switchTab(LedgerBooksPage::Tab::detail);
    settle(page);
    // Set through the range bar and not typed, so the load is started explicitly.
    page->rangeBar()->setRange(QStringLiteral("2024-02"), QStringLiteral("2024-02"));
    page->load();
    settle(page);
    ASSERT_EQ(page->selectedCode(), QStringLiteral("1002"));
    BooksTableView *table = page->table();
    // February on 1002 gives the opening, one entry and two totals. The opening is January's
    // 1234.56; the loan adds 5000.00 and makes the balance 6234.56; the year's debit is 1234.56 +
    // 5000.00. The entry was booked on a child account, so its summary starts with that code,
    // [100202].
    ASSERT_EQ(rowCount(table), 4);
    EXPECT_EQ(rowTexts(table, 0), (QStringList{"", "", "期初余额", "1234.56", "", "", "", "1234.56", ""}));
    EXPECT_EQ(rowTexts(table, 1),
              (QStringList{"2024-02-15", "记-1", "[100202] 借款", "", "", "5000.00", "", "6234.56", ""}));
    EXPECT_EQ(rowTexts(table, 2), (QStringList{"", "", "本期合计", "", "", "5000.00", "", "6234.56", ""}));
    EXPECT_EQ(rowTexts(table, 3), (QStringList{"", "", "本年合计", "", "", "6234.56", "", "6234.56", ""}));

    BooksTableModel *model = table->booksModel();
    const auto weight = [&](int row, int column) {
        return model->data(model->index(row, column), Qt::FontRole).value<QFont>().weight();
    };
    // Column 4 is empty in all four rows, so the tint is shown to belong to the row and not to a
    // filled cell.
    const auto tinted = [&](int row) { return model->data(model->index(row, 4), Qt::BackgroundRole).isValid(); };
    // Opening and totals have a bold summary and semi-bold amounts, while the entry row stays
    // normal throughout. The opening differs from the totals only in having no tint.
    EXPECT_EQ(weight(0, 2), QFont::Bold);
    EXPECT_EQ(weight(0, 3), QFont::DemiBold);
    EXPECT_EQ(weight(1, 2), QFont::Normal);
    EXPECT_EQ(weight(1, 5), QFont::Normal);
    EXPECT_EQ(weight(2, 2), QFont::Bold);
    EXPECT_EQ(weight(3, 7), QFont::DemiBold);
    EXPECT_EQ(std::vector<bool>({tinted(0), tinted(1), tinted(2), tinted(3)}), std::vector<bool>({false, false, true, true}));
    EXPECT_TRUE(model->cellAt(1, 1).link);
    EXPECT_FALSE(model->cellAt(0, 1).link);
    EXPECT_EQ(model->data(model->index(1, 5), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}
