/*
 * Tests the vouchers screen as a user works with it: listing, searching, entering, editing,
 * checking and switching to the recycle bin, all against a ledger that the fixture provides. The
 * session's company and month set the first range; after that the range bar, the search field and
 * the tabs decide what a load reads, and the list, header, notice and detail pane must agree with
 * the result. Loads are asynchronous and a long list arrives in pages, so settle() or a wait has
 * to come between an action and its checks. Selection and checks are kept apart and tested
 * separately.
 */
#include "ui/vouchers/vouchers_page.h"

#include "ui/vouchers/choice_chip.h"
#include "ui/vouchers/voucher_detail_pane.h"
#include "ui/vouchers/voucher_editor_dialog.h"
#include "ui/vouchers/voucher_list.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/mac_button.h"
#include "widgets/mac_icon_button.h"
#include "widgets/mac_icons.h"
#include "widgets/mac_text_field.h"
#include "widgets/period_range_bar.h"
#include "widgets/top_toast.h"
#include "widgets/voucher_entries_table.h"
#include "widgets/year_month_period_dialog.h"

#include "support/screen_input.h"
#include "support/vouchers_page_fixture.h"
#include "support/widget_screenshot.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <algorithm>

namespace {

using screen_input::click;
using screen_input::waitToast;

class VouchersPageTest : public VouchersPageFixture {};

TEST_F(VouchersPageTest, WithoutACompanyOnlyTheSearchToolsShowAndTheNoticeAsksForOne)
{
    // selectCompany() is left out on purpose, so the page opens without a company and has nothing
    // it could list.
    open();
    EXPECT_TRUE(page->tabChip(VouchersPage::Tab::active)->isChosen());
    EXPECT_TRUE(page->searchButton()->isVisible());
    EXPECT_TRUE(page->refreshButton()->isVisible());
    EXPECT_FALSE(page->checkAllButton()->isVisible());
    EXPECT_FALSE(page->batchPrintButton()->isVisible());
    EXPECT_FALSE(page->batchExportButton()->isVisible());
    EXPECT_FALSE(page->manualButton()->isVisible());
    EXPECT_EQ(page->headerLabel()->text(), QStringLiteral("本地凭证（请先选择企业）"));
    EXPECT_EQ(page->noticeLabel()->text(), QStringLiteral("请先选择企业"));
    EXPECT_TRUE(page->emptyListLabel()->isVisible());
    EXPECT_EQ(page->emptyListLabel()->text(), QStringLiteral("暂无凭证\n可调整期间或搜索条件，或在「智能分录」入库"));
    EXPECT_TRUE(page->noSelectionLabel()->isVisible());
    EXPECT_EQ(page->noSelectionLabel()->text(), QStringLiteral("选择左侧凭证查看分录"));
    // The range is filled in even before a company is chosen, so the first load after the choice
    // already has a month to work with.
    EXPECT_EQ(page->rangeBar()->fromText(), QStringLiteral("2025-03"));
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("搜索凭证号 / 摘要 / 日期"));

    click(page->tabChip(VouchersPage::Tab::trash));
    settle();
    EXPECT_EQ(page->headerLabel()->text(), QStringLiteral("凭证回收站"));
    EXPECT_EQ(page->emptyListLabel()->text(), QStringLiteral("回收站为空"));
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("搜索回收站凭证号 / 摘要 / 期间"));
}

// A change of look redraws the search field's magnifying glass in the new palette.
TEST_F(VouchersPageTest, SearchIconFollowsAChangeOfLook)
{
    open();
    AppTheme::dark().apply();
    settle();
    const QList<QAction *> actions = page->searchField()->actions();
    ASSERT_EQ(actions.size(), 1);
    // Rendered at 16 points with a pixel ratio of 2, the same size and ratio as the expected
    // picture, since images of different size could not be equal.
    const QImage shown = actions.front()->icon().pixmap(QSize(16, 16), 2.0).toImage();
    const QImage dark =
        mac_icons::pixmap(MacIcon::magnifyingGlass, 16, MacPalette::dark().textTertiary, 2).toImage();
    // Both pictures have been taken by now, so the look can go back to light before the comparison
    // without affecting it.
    AppTheme::light().apply();
    // Both are converted to one format because QImage also compares formats; otherwise equal
    // pixels stored differently would count as unequal.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), dark.convertToFormat(QImage::Format_ARGB32));
}

// The day's work: a voucher of three lines through the editor, found again, corrected, sent to the
// recycle bin and brought back.
TEST_F(VouchersPageTest, EnterFindEditAndRecycleAVoucher)
{
    seed(QStringLiteral("2025-03"), QStringLiteral("收到货款"),
         {dr("1002", "银行存款", "5000"), cr("1122", "应收账款", "5000")});
    selectCompany();
    open();
    ASSERT_EQ(listedNames(), QStringList{QStringLiteral("记-1")});

    // Enter: 手工录入 opens the editor on the range's last day with cash against bank.
    click(page->manualButton());
    VoucherEditorDialog *editor = waitForEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), QStringLiteral("手工录入凭证"));
    EXPECT_EQ(editor->dateField()->text(), QStringLiteral("2025-03-31"));
    ASSERT_EQ(editor->lines().size(), 2u);
    EXPECT_EQ(editor->lines()[0].className->text(), QStringLiteral("库存现金"));
    EXPECT_TRUE(editor->lines()[0].debit->isChosen());
    EXPECT_TRUE(editor->lines()[1].credit->isChosen());
    click(editor->addLineButton());
    ASSERT_EQ(editor->lines().size(), 3u);
    EXPECT_TRUE(editor->lines()[2].debit->isChosen());
    // The field may hold a bare month, which is completed to a full date later. February is typed
    // although the voucher belongs to March, to see what is saved.
    type(editor->dateField(), QStringLiteral("2025-02"));
    editor->resumeField()->setText(QStringLiteral("购买办公用品"));
    fillLine(editor, 0, QStringLiteral("5602"), QStringLiteral("管理费用"), QStringLiteral("600"));
    // The credit line is entered between the two debits, 600 and 78, which add up to its 678.
    // Saving must put it last, as the entries checked below show.
    fillLine(editor, 1, QStringLiteral("1002"), QStringLiteral("银行存款"), QStringLiteral("678.00"));
    fillLine(editor, 2, QStringLiteral("2221"), QStringLiteral("应交税费"), QStringLiteral("78"));
    click(editor->saveButton());
    waitToast(QStringLiteral("凭证已保存"));
    settle();

    ASSERT_EQ(listedNames(), (QStringList{QStringLiteral("记-2"), QStringLiteral("记-1")}));
    EXPECT_EQ(page->headerLabel()->text(), QString(kCompanyName + QStringLiteral(" · 2025-03 · 共 2 张")));
    // The selection stays where it was; the month typed in the date field kept only its day.
    EXPECT_EQ(page->selected()->voucherNo, 1);
    clickRow(0);
    ASSERT_TRUE(page->selected());
    // A copy, not a reference: the searches and the edit below change what the page has selected,
    // while the id and number are needed until the end.
    const LocalVoucher created = *page->selected();
    EXPECT_EQ(created.voucherNo, 2);
    // 2025-02 is completed to 2025-02-28, and the date is then moved into the voucher's own month,
    // which leaves 2025-03-28.
    EXPECT_EQ(created.date, QStringLiteral("2025-03-28"));
    EXPECT_EQ(created.resume, QStringLiteral("购买办公用品"));
    ASSERT_EQ(created.entries.size(), 3u);
    EXPECT_EQ(created.entries[0].classId, QStringLiteral("5602"));
    EXPECT_EQ(created.entries[1].classId, QStringLiteral("2221"));
    EXPECT_EQ(created.entries[2].classId, QStringLiteral("1002"));
    ASSERT_TRUE(page->detailPane());
    EXPECT_EQ(page->detailPane()->entriesTable()->debitTotalText(), QStringLiteral("678.00"));
    // The log can arrive after the voucher itself, so it is waited for before its first entry is
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->logs().empty(); }, 3000));
    EXPECT_EQ(page->logs().front().actionLabel(), QStringLiteral("新增凭证"));
    EXPECT_EQ(page->logs().front().operatorName, QStringLiteral("u7@example.cn"));

    // Find: the summary, the number and the word-number all find it; an unknown text finds nothing.
    EXPECT_EQ(search(QStringLiteral("办公")), QStringLiteral("记-2"));
    EXPECT_EQ(search(QStringLiteral("记-1")), QStringLiteral("记-1"));
    EXPECT_EQ(search(QStringLiteral("没有这张")), QString());
    EXPECT_TRUE(page->emptyListLabel()->isVisible());
    // With no hit the selection is dropped too, so the pane cannot go on showing a voucher that is
    // not in the list.
    EXPECT_FALSE(page->selected());
    EXPECT_EQ(search(QStringLiteral("  ")), QStringLiteral("记-2,记-1"));
    // This search text is left in place, so the edit that follows also has to survive a reload
    // under a filter.
    EXPECT_EQ(search(QStringLiteral("购买")), QStringLiteral("记-2"));

    // Edit: the editor opens on the stored lines; an unbalanced change is refused and keeps the input.
    click(page->detailPane()->editButton());
    editor = waitForEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), QStringLiteral("修改凭证 记-2"));
    EXPECT_EQ(editor->dateField()->text(), QStringLiteral("2025-03-28"));
    ASSERT_EQ(editor->lines().size(), 3u);
    // 78 was typed, 78.00 is stored. The editor shows the stored form with two decimals.
    EXPECT_EQ(editor->lines()[1].amount->text(), QStringLiteral("78.00"));
    EXPECT_FALSE(editor->lines()[0].remove->isHidden());
    // Raises the debit side to 600 + 88 = 688 while the credit stays at 678, which gives the two
    // sums in the refusal.
    type(editor->lines()[1].amount, QStringLiteral("88"));
    click(editor->saveButton());
    waitToast(QStringLiteral("借贷不平衡：借 688.0 / 贷 678.0"));
    EXPECT_TRUE(editor->isVisible());
    // The page's voucher still has the old amount, so the refused change stayed inside the editor.
    EXPECT_EQ(page->selected()->entries[1].amount, QStringLiteral("78.00"));

    type(editor->lines()[2].amount, QStringLiteral("688"));
    type(editor->dateField(), QStringLiteral("2025-03-20"));
    click(editor->saveButton());
    waitToast(QStringLiteral("凭证已修改"));
    settle();
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("记-2")}); // the search text stays
    ASSERT_TRUE(page->selected());
    EXPECT_EQ(page->selected()->date, QStringLiteral("2025-03-20"));
    EXPECT_EQ(page->selected()->entries[1].amount, QStringLiteral("88.00"));
    EXPECT_EQ(page->detailPane()->entriesTable()->creditTotalText(), QStringLiteral("688.00"));
    EXPECT_EQ(page->logs().front().actionLabel(), QStringLiteral("修改凭证"));

    // Takes the "凭证已修改" banner away so that it does not cover part of the screenshots.
    delete currentTopToast();
    saveWidgetScreenshot(window.get(), QStringLiteral("vouchers_page_light"));
    AppTheme::dark().apply();
    page->load();
    settle();
    saveWidgetScreenshot(window.get(), QStringLiteral("vouchers_page_dark"));
    AppTheme::light().apply();

    // The recycle bin: the voucher leaves the list and shows in the bin, then comes back.
    await(ledger.moveVoucherToTrash(QStringLiteral("u7@example.cn"), created.id));
    // The voucher was binned through the ledger and not through the page, so the screen must be
    // told to read again.
    click(page->refreshButton());
    settle();
    // 记-1 is still in this month, but its summary does not match the search text 购买 that is still
    // in force, so the list is empty.
    EXPECT_TRUE(page->vouchers().empty());
    click(page->tabChip(VouchersPage::Tab::trash));
    settle();
    EXPECT_FALSE(page->rangeBar()->isVisible());
    EXPECT_FALSE(page->manualButton()->isVisible());
    EXPECT_FALSE(page->checkAllButton()->isVisible());
    ASSERT_EQ(listedNames(), QStringList{QStringLiteral("记-2")});
    EXPECT_EQ(page->headerLabel()->text(), QString(kCompanyName + QStringLiteral(" · 回收站 1 张（彻底删除不可恢复）")));
    ASSERT_TRUE(page->detailPane());
    // The bin's pane has no edit button at all, so the getter returns null instead of a disabled
    // button.
    EXPECT_EQ(page->detailPane()->editButton(), nullptr);
    EXPECT_EQ(page->logs().front().actionLabel(), QStringLiteral("移入回收站"));
    saveWidgetScreenshot(window.get(), QStringLiteral("vouchers_page_trash"));

    await(ledger.restoreVoucherFromTrash(QStringLiteral("u7@example.cn"), created.id));
    expectBackFromTrash(created, QStringLiteral("记-2"));
}

TEST_F(VouchersPageTest, RangeInEitherOrderListsEveryMonthAndABadMonthKeepsTheList)
{
    // Seeds one month on either side of the range used below, so a limit that is off by one would
    // change the count.
    for (const char *period : {"2025-02", "2025-03", "2025-04", "2025-05", "2025-06", "2025-07"})
        seed(QString::fromLatin1(period), QStringLiteral("月结"), {dr("6602", "管理费用", "1"), cr("1001", "库存现金", "1")});
    selectCompany();
    open();
    EXPECT_EQ(page->vouchers().size(), 1u);

    // The later month is in the first field. The range is read from the smaller to the larger
    // month, which gives March to June, four vouchers, newest first.
    page->rangeBar()->setRange(QStringLiteral("2025-06"), QStringLiteral("2025-03"));
    click(page->searchButton());
    settle();
    QStringList periods;
    for (const LocalVoucher &voucher : page->vouchers())
        periods << voucher.period;
    EXPECT_EQ(periods, (QStringList{"2025-06", "2025-05", "2025-04", "2025-03"}));
    EXPECT_EQ(page->headerLabel()->text(), QString(kCompanyName + QStringLiteral(" · 2025-03 至 2025-06 · 共 4 张")));
    // New vouchers go into the end field's month.
    EXPECT_EQ(page->defaultPeriod(), QStringLiteral("2025-03"));

    page->rangeBar()->setRange(QStringLiteral("2025-13"), QStringLiteral("2025-03"));
    click(page->refreshButton());
    settle();
    EXPECT_EQ(page->noticeLabel()->text(), QStringLiteral("请填写正确的起止年月（YYYY-MM）"));
    // The refused range leaves the four vouchers of the last good load on the screen; just the
    // notice tells of the mistake.
    EXPECT_EQ(page->vouchers().size(), 4u);

    // Stepping a field reloads at once.
    page->rangeBar()->setRange(QStringLiteral("2025-03"), QStringLiteral("2025-03"));
    // From March to March, the step moves the end to April. Two vouchers are then listed without a
    // press on search or refresh.
    click(page->rangeBar()->toField()->nextButton());
    settle();
    EXPECT_EQ(page->vouchers().size(), 2u);
    EXPECT_FALSE(page->noticeLabel()->isVisible());
}

// Loads overlapping at any moment: the screen stops loading only with the latest list and its count.
TEST_F(VouchersPageTest, OnlyTheLatestOfOverlappingLoadsEndsTheLoading)
{
    for (const char *period : {"2025-03", "2025-04", "2025-05", "2025-06"})
        seed(QString::fromLatin1(period), QStringLiteral("月结"), {dr("6602", "管理费用", "1"), cr("1001", "库存现金", "1")});
    selectCompany();
    open();
    const QString fourMonths = kCompanyName + QStringLiteral(" · 2025-03 至 2025-06 · 共 4 张");
    // The growing pause, 0 to 11 milliseconds, lets the second load begin at different stages of
    // the first one, since a race would show at some of them and not at others.
    for (int delay = 0; delay < 12; ++delay) {
        SCOPED_TRACE(delay);
        page->rangeBar()->setRange(QStringLiteral("2025-03"), QStringLiteral("2025-03"));
        click(page->refreshButton());
        QTest::qWait(delay);
        page->rangeBar()->setRange(QStringLiteral("2025-03"), QStringLiteral("2025-06"));
        click(page->searchButton());
        // The values are read as soon as loading ends, without settle(). Had the earlier one-month
        // load ended it, the list would hold 1 voucher here and not 4.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 5000));
        EXPECT_EQ(page->vouchers().size(), 4u);
        EXPECT_EQ(page->headerLabel()->text(), fourMonths);
    }
}

// A long range shows its count at once and reads further rows as the list scrolls to its end;
// "全选" and the batch question cover the whole range, read or not.
TEST_F(VouchersPageTest, ALongListReadsPagesAsItScrollsAndChecksCoverTheWholeRange)
{
    constexpr int total = 450;
    // The vouchers are written in a single call into the database instead of 450 separate ones.
    // The lambda needs no capture for total because it is a compile-time constant.
    await(ledger.withDb([](SqliteDatabase &db) {
        LedgerFixture books(db, kTaxId);
        for (int i = 0; i < total; ++i)
            books.voucher(QStringLiteral("2025-03"), QStringLiteral("日常%1").arg(i),
                          {dr("6602", "管理费用", "10"), cr("1001", "库存现金", "10")});
    }));
    selectCompany();
    open();
    // listedCount() covers the whole range, while vouchers() holds just the rows read so far, so
    // the two differ until the list has been scrolled to its end.
    EXPECT_EQ(page->listedCount(), total);
    EXPECT_EQ(page->headerLabel()->text(), QString(kCompanyName + QStringLiteral(" · 2025-03 · 共 450 张")));
    ASSERT_LT(page->vouchers().size(), std::size_t(total));
    EXPECT_EQ(page->vouchers().front().voucherNo, total);

    // Scrolling to the end reads the next pages, in order, until the last voucher is listed.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Scrolls again on each poll, because a new page makes the list longer and the old bottom
        // is no longer the end.
        page->list()->scrollToBottom();
        return page->allRead();
    }, 5000));
    ASSERT_EQ(page->vouchers().size(), std::size_t(total));
    EXPECT_EQ(page->list()->count(), total);
    // Proves that the pages join without gap, repeat or change of order: index 0 holds number 450
    // and index 449 holds number 1.
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(page->vouchers()[std::size_t(i)].voucherNo, total - i);

    // Reloaded, the list starts again at its first page; checking all waits for every id.
    click(page->refreshButton());
    settle();
    // The next check needs unread rows. If the first page held the whole range, checking all would
    // prove nothing about them.
    ASSERT_FALSE(page->allRead());
    click(page->checkAllButton());
    // The ids of unread vouchers have to be fetched first, so the full count comes after a wait
    // and not right after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->checkedIds().size() == total; }, 5000));
    EXPECT_EQ(page->checkAllButton()->text(), QStringLiteral("取消全选"));
    EXPECT_EQ(page->batchPrintButton()->text(), QStringLiteral("打印已选(450)"));
    click(page->checkAllButton());
    EXPECT_TRUE(page->checkedIds().isEmpty());
    // The checks were just cleared, so the export asks. Its number must be the 450 of the range
    // and not the number of rows read after the reload.
    click(page->batchExportButton());
    ASSERT_TRUE(waitForConfirm());
    EXPECT_EQ(confirmTexts(), (QStringList{QStringLiteral("导出 PDF"), QStringLiteral("未勾选凭证，是否对当前列表全部 450 张执行？")}));
    answerConfirm(QStringLiteral("取消"));
}

TEST_F(VouchersPageTest, ChecksCountInTheHeaderAndFollowTheList)
{
    std::vector<qint64> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(seed(QStringLiteral("2025-03"), QStringLiteral("报销%1").arg(i),
                           {dr("6602", "管理费用", "10"), cr("1001", "库存现金", "10")}));
    selectCompany();
    open();
    ASSERT_EQ(page->vouchers().size(), 3u);
    EXPECT_EQ(page->checkAllButton()->text(), QStringLiteral("全选"));

    // Checking does not select, selecting does not check.
    const qint64 selectedBefore = page->selected()->id;
    clickCheck(1);
    clickCheck(2);
    // The boxes of rows 1 and 2 were clicked, and the detail pane must still belong to the voucher
    // selected before.
    EXPECT_EQ(page->selected()->id, selectedBefore);
    EXPECT_EQ(page->headerLabel()->text(), QString(kCompanyName + QStringLiteral(" · 2025-03 · 共 3 张 · 已选 2")));
    EXPECT_EQ(page->batchPrintButton()->text(), QStringLiteral("打印已选(2)"));
    EXPECT_EQ(page->batchExportButton()->text(), QStringLiteral("导出已选(2)"));
    clickRow(2);
    EXPECT_EQ(page->selected()->id, page->vouchers()[2].id);
    EXPECT_EQ(page->checkedIds().size(), 2);

    // With two of three checked, the button completes the set instead of clearing it; it clears
    // when the whole list is checked.
    click(page->checkAllButton());
    EXPECT_EQ(page->checkedIds().size(), 3);
    EXPECT_EQ(page->checkAllButton()->text(), QStringLiteral("取消全选"));
    EXPECT_EQ(page->batchPrintButton()->text(), QStringLiteral("打印已选(3)"));
    EXPECT_TRUE(page->list()->isChecked(0));

    // A voucher that leaves the list leaves the checks.
    await(ledger.moveVoucherToTrash(QStringLiteral("u7@example.cn"), ids[0]));
    click(page->refreshButton());
    settle();
    // The binned voucher was one of the three checked. Its id must go from the checks as well, or
    // a batch print would still include it.
    EXPECT_EQ(page->checkedIds().size(), 2);
    EXPECT_EQ(page->headerLabel()->text(), QString(kCompanyName + QStringLiteral(" · 2025-03 · 共 2 张 · 已选 2")));
    EXPECT_EQ(page->batchPrintButton()->text(), QStringLiteral("打印已选(2)"));
    EXPECT_EQ(page->batchExportButton()->text(), QStringLiteral("导出已选(2)"));

    // The two remaining vouchers are both checked, so the whole list counts as checked and this
    // click clears it.
    click(page->checkAllButton());
    EXPECT_TRUE(page->checkedIds().isEmpty());
    EXPECT_EQ(page->checkAllButton()->text(), QStringLiteral("全选"));
    EXPECT_EQ(page->batchPrintButton()->text(), QStringLiteral("批量打印"));
    EXPECT_EQ(page->batchExportButton()->text(), QStringLiteral("导出PDF"));

    // A month without vouchers: the batch buttons stay in place but are disabled, as there is
    // nothing to act on.
    page->rangeBar()->setRange(QStringLiteral("2024-01"), QStringLiteral("2024-01"));
    click(page->refreshButton());
    settle();
    EXPECT_EQ(page->checkAllButton()->text(), QStringLiteral("全选"));
    EXPECT_FALSE(page->checkAllButton()->isEnabled());
    EXPECT_FALSE(page->batchPrintButton()->isEnabled());
    EXPECT_FALSE(page->batchExportButton()->isEnabled());
}

TEST_F(VouchersPageTest, SessionPeriodNarrowsTheRangeAndACompanyChangeKeepsIt)
{
    seed(QStringLiteral("2025-04"), QStringLiteral("四月"), {dr("6602", "管理费用", "1"), cr("1001", "库存现金", "1")});
    selectCompany();
    open();
    // The voucher lies in April while the page opens on March, so the list starts empty and the
    // later hit must come from the change of period.
    EXPECT_TRUE(page->vouchers().empty());

    // The session's month replaces both ends of the range and starts a reload without a click.
    session.setPeriod(QStringLiteral("2025-04"));
    settle();
    EXPECT_EQ(page->rangeBar()->fromText(), QStringLiteral("2025-04"));
    EXPECT_EQ(page->rangeBar()->toText(), QStringLiteral("2025-04"));
    EXPECT_EQ(page->vouchers().size(), 1u);

    // Set without a refresh. The company change that follows must load with this range and not put
    // the session's month back.
    page->rangeBar()->setRange(QStringLiteral("2025-01"), QStringLiteral("2025-04"));
    session.selectCompany(CompanyItem{.companyName = QStringLiteral("别家"), .taxId = QStringLiteral("OTHER")});
    settle();
    EXPECT_TRUE(page->vouchers().empty());
    EXPECT_EQ(page->rangeBar()->fromText(), QStringLiteral("2025-01"));
    EXPECT_EQ(page->headerLabel()->text(), QStringLiteral("别家 · 2025-01 至 2025-04 · 共 0 张"));
}

TEST_F(VouchersPageTest, EditorLinesAlternateSidesDropBlankLinesAndKeepTwo)
{
    selectCompany();
    open();
    click(page->manualButton());
    VoucherEditorDialog *editor = waitForEditor();
    ASSERT_TRUE(editor);
    // A voucher needs two lines, so the remove buttons are hidden while there are just two.
    EXPECT_TRUE(editor->lines()[0].remove->isHidden());
    editor->setSide(0, 1); // the user's choices do not steer the sides of new lines
    for (int i = 0; i < 3; ++i)
        click(editor->addLineButton());
    ASSERT_EQ(editor->lines().size(), 5u);
    QTest::qWait(50);
    saveWidgetScreenshot(editor, QStringLiteral("voucher_editor_dialog"));
    EXPECT_TRUE(editor->lines()[2].debit->isChosen());
    EXPECT_TRUE(editor->lines()[3].credit->isChosen());
    EXPECT_TRUE(editor->lines()[4].debit->isChosen());
    EXPECT_FALSE(editor->lines()[4].remove->isHidden());

    click(editor->lines()[3].remove);
    click(editor->lines()[2].remove);
    click(editor->lines()[2].remove);
    ASSERT_EQ(editor->lines().size(), 2u);
    EXPECT_TRUE(editor->lines()[0].remove->isHidden());
    // Bypasses the hidden button to show that the method itself refuses to go below two lines.
    editor->removeLine(0);
    EXPECT_EQ(editor->lines().size(), 2u);

    // A blank line is left out; a line with only an amount is kept.
    click(editor->addLineButton());
    // Of the three lines, the first is emptied, the second keeps an amount and the new third is
    // untouched, so the draft has one line. It is a credit line with its amount trimmed to 5.
    fillLine(editor, 0, QString(), QString(), QString());
    fillLine(editor, 1, QString(), QString(), QStringLiteral(" 5 "));
    const VoucherDraft draft = editor->draft();
    ASSERT_EQ(draft.lines.size(), 1u);
    EXPECT_EQ(draft.lines[0], (EntryDraft{QString(), QString(), 1, QStringLiteral("5")}));

    // One line is refused in place, with what was typed kept.
    click(editor->saveButton());
    waitToast(QStringLiteral("至少需要两行分录"));
    EXPECT_TRUE(editor->isVisible());
    // The spaces are still in the field: draft() trims its own copy and leaves the input as the
    // user typed it.
    EXPECT_EQ(editor->lines()[1].amount->text(), QStringLiteral(" 5 "));
    click(editor->cancelButton());
    // Lets the dialog go away completely, because the last check looks for an editor among the
    // window's children.
    settle();
    EXPECT_TRUE(page->vouchers().empty());
    EXPECT_EQ(window->findChild<VoucherEditorDialog *>(), nullptr);
}

TEST_F(VouchersPageTest, BalanceIsJudgedByTheBooksAmountReader)
{
    selectCompany();
    open();
    struct Case {
        const char *debit;
        const char *credit;
        const char *toast;
        const char *storedDebit; // the amount texts written into the books, when saved
        const char *storedCredit;
    };
    // Rows without stored amounts leave those pointers null, and this marks them as refusals. A
    // difference of 0.004 passes as balanced and one of 0.01 does not; the accepted 100.004 is
    // stored with its third decimal, while 100 becomes 100.00.
    const Case cases[] = {
        {"100", "100.004", "凭证已保存", "100.00", "100.004"},
        {"100", "100.01", "借贷不平衡：借 100.0 / 贷 100.01"},
        {"1,200.00", "1200", "凭证已保存", "1200.00", "1200.00"},
        {"￥100", "100", "凭证已保存", "100.00", "100.00"},
        // An amount that does not read is refused, never stored as typed and summed as 0.
        {"12a.00", "12", "金额格式不正确"},
        {"1e20", "1e20", "金额格式不正确"},
        // The untouched editor, and one amount alone, are fewer than two lines.
        {"", "", "至少需要两行分录"},
        {"100", "", "至少需要两行分录"},
    };
    std::size_t saved = 0;
    for (const Case &c : cases) {
        // Neighbouring rows can expect the same message, so an old banner would satisfy
        // waitToast() before the new save has been judged.
        if (TopToastBanner *banner = currentTopToast())
            delete banner;
        click(page->manualButton());
        VoucherEditorDialog *editor = waitForEditor();
        ASSERT_TRUE(editor);
        // Just the amounts are filled in. The accounts and sides are those of a new editor, so the
        // outcome depends on the two texts alone.
        editor->lines()[0].amount->setText(QString::fromUtf8(c.debit));
        editor->lines()[1].amount->setText(QString::fromUtf8(c.credit));
        click(editor->saveButton());
        waitToast(QString::fromUtf8(c.toast));
        if (c.storedDebit) {
            ++saved;
        } else {
            EXPECT_TRUE(editor->isVisible()) << c.debit;
            EXPECT_EQ(editor->lines()[0].amount->text(), QString::fromUtf8(c.debit));
            // A refused editor stays open and must be closed, or the next row could find this one
            // instead of its own.
            click(editor->cancelButton());
        }
        settle();
        // The count rises with accepted rows only, so a refused voucher that still reached the
        // books would be noticed at its own row.
        ASSERT_EQ(page->vouchers().size(), saved) << c.debit;
        if (!c.storedDebit)
            continue;
        // The newest voucher is found by its highest number, so this check does not depend on how
        // the list is sorted.
        const auto newest = std::max_element(page->vouchers().begin(), page->vouchers().end(),
                                             [](const LocalVoucher &a, const LocalVoucher &b) { return a.voucherNo < b.voucherNo; });
        ASSERT_EQ(newest->entries.size(), 2u);
        EXPECT_EQ(newest->entries[0].amount, QString::fromUtf8(c.storedDebit)) << c.debit;
        EXPECT_EQ(newest->entries[1].amount, QString::fromUtf8(c.storedCredit)) << c.credit;
    }
}

TEST_F(VouchersPageTest, DetailPaneShowsStateSourceAttachmentAndAudit)
{
    const qint64 id = seed(QStringLiteral("2025-03"), QString(), {dr("1002", "银行存款", "1"), cr("1001", "库存现金", "1")});
    // Writes the state directly into the books, bypassing the operations that leave log entries,
    // so the pane must say that there are none. The empty attachment name makes it fall back to
    // the wording 已归档.
    await(ledger.withDb([id](SqliteDatabase &db) {
        db.execute(QStringLiteral("UPDATE local_vouchers SET audit_status = 1, posting_id = 'P-9', attachment_path = "
                                  "'/tmp/att/a.pdf', attachment_name = '' WHERE id = ?"),
                   {id});
        return 0;
    }));
    selectCompany();
    open();
    ASSERT_TRUE(page->detailPane());
    // A lambda, so the labels are gathered from the pane as it is at the moment of the call. Whole
    // label texts are compared below, separators included.
    auto texts = [&] {
        QStringList out;
        for (QLabel *label : page->detailPane()->findChildren<QLabel *>())
            out << label->text();
        return out;
    };
    const QStringList shown = texts();
    EXPECT_TRUE(shown.contains(QStringLiteral("已审核凭证不可直接修改，请先反审核")));
    EXPECT_TRUE(shown.contains(QStringLiteral("日期 2025-03-15 · 期间 2025-03 · 已审核")));
    EXPECT_TRUE(shown.contains(QStringLiteral("来源分录任务 P-9")));
    EXPECT_TRUE(shown.contains(QStringLiteral("原始凭证：已归档")));
    EXPECT_TRUE(shown.contains(QStringLiteral("（无摘要）")));
    EXPECT_TRUE(shown.contains(QStringLiteral("暂无操作记录")));
    EXPECT_FALSE(page->detailPane()->editButton()->isEnabled());
    EXPECT_FALSE(page->detailPane()->deleteButton()->isEnabled());
    EXPECT_EQ(page->detailPane()->auditButton()->text(), QStringLiteral("反审核"));
    // The audit button has to stay usable on an audited voucher, since reversing the audit is the
    // way back to editing.
    EXPECT_TRUE(page->detailPane()->auditButton()->isEnabled());
    EXPECT_TRUE(page->detailPane()->printButton()->isEnabled());
    EXPECT_TRUE(page->detailPane()->exportButton()->isEnabled());
    ASSERT_TRUE(page->detailPane()->openAttachmentButton());
    EXPECT_EQ(page->detailPane()->restoreButton(), nullptr);
    // An audited voucher is turned away before the editor opens.
    page->editSelected();
    // editSelected() was called directly because the edit button is disabled; the method checks
    // the audit for itself.
    waitToast(QStringLiteral("已审核凭证请先反审核再修改"));
    EXPECT_EQ(window->findChild<VoucherEditorDialog *>(), nullptr);
}

TEST_F(VouchersPageTest, CalendarSetsTheMonthsLastDayAndCancelKeepsTheField)
{
    selectCompany();
    open();
    click(page->manualButton());
    VoucherEditorDialog *editor = waitForEditor();
    ASSERT_TRUE(editor);
    type(editor->dateField(), QStringLiteral("2024-02"));

    // Opens the calendar and either accepts or rejects it without changing the month. An ASSERT
    // that fails in here ends the lambda and not the test.
    auto pick = [&](bool confirm) {
        click(editor->calendarButton());
        YearMonthPeriodDialog *picker = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // The search starts at the editor's window, because the picker is a sheet over the
            // editor and not a child of the date field. It can exist before it is shown, hence the
            // check for visibility.
            picker = editor->window()->findChild<YearMonthPeriodDialog *>(); // a sheet over the editor
            return picker && picker->isVisible();
        }, 3000));
        EXPECT_EQ(picker->chosenPeriod(), QStringLiteral("2024-02"));
        confirm ? picker->accept() : picker->reject();
        QTest::qWait(5);
    };
    pick(false);
    // The bare month is still in the field after a cancel, so neither opening nor closing the
    // picker completes the date.
    EXPECT_EQ(editor->dateField()->text(), QStringLiteral("2024-02"));
    pick(true);
    // Accepting the same month does change the field: it becomes the last day, the 29th, as 2024
    // is a leap year.
    EXPECT_EQ(editor->dateField()->text(), QStringLiteral("2024-02-29"));
    click(editor->cancelButton());
}

} // namespace
