/*
 * Drives the vouchers screen through its detail and batch buttons, with a recording print output
 * and fake file dialogs, and checks what reaches the toast, the ledger, the print jobs and the
 * written PDFs. A test seeds its vouchers first and then calls selectCompany() and open(), so the
 * first load already finds them. Presses start asynchronous work, so the tests wait on a condition
 * before they read the outcome. Where silence is the expected result, they wait for another sign,
 * or a short while, and then check that no toast is up.
 */
#include "ui/vouchers/vouchers_page.h"

#include "local/attachment_store.h"
#include "ui/vouchers/choice_chip.h"
#include "ui/vouchers/voucher_detail_pane.h"
#include "ui/vouchers/voucher_editor_dialog.h"
#include "documents/voucher_print_settings.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/period_range_bar.h"

#include "support/fake_local_file_dialogs.h"
#include "support/pdf_reader.h"
#include "support/recording_print_output.h"
#include "support/screen_input.h"
#include "support/voucher_fixtures.h"
#include "support/vouchers_page_fixture.h"
#include "support/widget_screenshot.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <cstring>

namespace {

using screen_input::click;
using screen_input::toastText;
using screen_input::waitToast;

// The audit log is expected to carry this name, and a printed voucher shows it as the preparer
// while no preparer is stored.
const QString kActionsOperator = QStringLiteral("u7@example.cn");

class VoucherActionsTest : public VouchersPageFixture {
protected:
    void SetUp() override
    {
        VouchersPageFixture::SetUp();
        // What is registered is a pointer to a member of this fixture, so TearDown() has to
        // withdraw it before the fixture object is destroyed.
        services().provide<VoucherPrintSettings>(&printSettings);
    }

    void TearDown() override
    {
        // The base teardown runs while the print settings are still registered, so whatever it
        // shuts down can still look them up. Swapping the two lines would take that away.
        VouchersPageFixture::TearDown();
        services().remove<VoucherPrintSettings>();
    }

    // Puts the same amount on both lines, so the voucher balances whatever amount a test passes.
    // The returned id lets a test ask the ledger about the voucher after it has left the list.
    qint64 seedPlain(const QString &period, const QString &resume, const QString &amount = QStringLiteral("100"))
    {
        return seed(period, resume, {dr("6602", "管理费用", amount), cr("1001", "库存现金", amount)});
    }

    // The voucher in the detail pane after the screen has reloaded: the fresh copy.
    const LocalVoucher &shown() const { return *page->selected(); }

    // Waits until the selected voucher carries the given status and the page has stopped loading;
    // the status alone could be seen while a reload is still under way. A failed ASSERT here
    // leaves just this helper, and the test goes on.
    void waitSelectedAudit(qint64 status)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->selected() && page->selected()->auditStatus == status && !page->isLoading(); }, 5000));
        QCoreApplication::processEvents();
    }

    // Collects the text of the QLabel descendants at any depth, hidden ones included. A match
    // proves that the label exists in the pane, not that the user can see it.
    QStringList paneTexts() const
    {
        QStringList texts;
        for (QLabel *label : page->detailPane()->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }

    // Reads the count from the ledger rather than from the screen. A company without an "audit"
    // row counts as 0, so a missing row and a zero count look the same to the caller.
    qint64 unauditedTodos()
    {
        for (const WorkbenchTodoRow &row : await(ledger.listTodos())) {
            if (row.taxId == kTaxId && row.todoType == QStringLiteral("audit"))
                return row.count;
        }
        return 0;
    }

    // Removes the banner at once, so that a later waitToast() or check for an empty toast cannot
    // be answered by a message left over from an earlier step.
    void clearToast()
    {
        if (TopToastBanner *banner = currentTopToast())
            delete banner;
    }

    RecordingPrintOutput printer;
    FakeLocalFileDialogs dialogs;
    // This initializer runs while the fixture is being constructed, before SetUp(), so the base
    // class must already have preferences pointing at a live object by then.
    VoucherPrintSettings printSettings{*preferences};
};

TEST_F(VoucherActionsTest, AuditAndUnauditTurnTheChipAndTheButtons)
{
    await(ledger.upsertCompany(CompanyUpsert{.companyName = kCompanyName, .taxId = kTaxId}));
    seedPlain(QStringLiteral("2025-03"), QStringLiteral("报销"));
    await(ledger.refreshWorkbenchTodos(QStringLiteral("2025-03")));
    ASSERT_EQ(unauditedTodos(), 1);
    selectCompany();
    open();
    ASSERT_TRUE(page->detailPane());
    EXPECT_EQ(page->detailPane()->auditButton()->text(), QStringLiteral("审核"));
    EXPECT_TRUE(page->detailPane()->editButton()->isEnabled());
    EXPECT_TRUE(page->detailPane()->deleteButton()->isEnabled());

    pressDetail(&VoucherDetailPane::auditButton);
    waitSelectedAudit(1);
    EXPECT_EQ(page->vouchers().front().auditStatus, 1); // the list's chip reads 已审核
    EXPECT_EQ(page->detailPane()->auditButton()->text(), QStringLiteral("反审核"));
    EXPECT_FALSE(page->detailPane()->editButton()->isEnabled());
    EXPECT_FALSE(page->detailPane()->deleteButton()->isEnabled());
    EXPECT_TRUE(page->detailPane()->printButton()->isEnabled());
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("已审核凭证不可直接修改，请先反审核")));
    EXPECT_EQ(unauditedTodos(), 0);
    // The log gets its own wait because waitSelectedAudit() looks at the voucher and the loading
    // flag and says nothing about whether the log has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->logs().empty(); }, 3000));
    EXPECT_EQ(page->logs().front().operatorName, kActionsOperator);
    EXPECT_TRUE(toastText().isEmpty());

    pressDetail(&VoucherDetailPane::auditButton);
    waitSelectedAudit(0);
    EXPECT_EQ(page->detailPane()->auditButton()->text(), QStringLiteral("审核"));
    EXPECT_TRUE(page->detailPane()->deleteButton()->isEnabled());
    EXPECT_EQ(unauditedTodos(), 1);

    // An audited voucher is turned away before any question.
    await(ledger.setVoucherAudit(1, kActionsOperator, shown().id));
    // The audit went straight into the books, so the page still holds the copy with status 0. The
    // fresh copy has to be selected, or moveToTrash() would judge the voucher by the old status.
    const LocalVoucher audited = *await(ledger.getVoucherById(shown().id));
    page->selectVoucher(audited);
    // Called directly because the delete button is disabled for an audited voucher, as checked
    // above, so a press could not reach this refusal.
    page->moveToTrash();
    waitToast(QStringLiteral("已审核凭证请先反审核，再删除"));
    EXPECT_EQ(visibleConfirm(), nullptr);
}

TEST_F(VoucherActionsTest, DeleteAsksFirstAndAClosedMonthDisablesItWithTheReason)
{
    const qint64 march = seedPlain(QStringLiteral("2025-03"), QStringLiteral("三月报销"));
    seedPlain(QStringLiteral("2025-02"), QStringLiteral("二月报销"));
    // February is closed after its voucher has been entered. That gives an unaudited voucher in a
    // closed month, so the disabled buttons below can be put down to the month and not to an
    // audit.
    await(ledger.withDb([](SqliteDatabase &db) {
        closeMonth(db, kTaxId, QStringLiteral("2025-02"));
        return 0;
    }));
    selectCompany();
    open();
    // The range has to reach back to February, since the closed month's voucher would otherwise
    // not be listed. The refresh click then reads the list with the new range.
    page->rangeBar()->setRange(QStringLiteral("2025-02"), QStringLiteral("2025-03"));
    click(page->refreshButton());
    settle();
    // Both are 记-1 because numbering starts again in each month. The later month comes first, so
    // row 0 is March and row 1 is February.
    ASSERT_EQ(listedNames(), (QStringList{QStringLiteral("记-1"), QStringLiteral("记-1")}));

    // In the closed month, unaudited as the voucher is, 修改 and 删除 are disabled with the reason
    // before anything is typed or asked; printing and the audit stay.
    clickRow(1);
    ASSERT_EQ(shown().period, QStringLiteral("2025-02"));
    ASSERT_EQ(shown().auditStatus, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->detailPane() && page->detailPane()->deleteButton()->isVisible(); }, 3000));
    EXPECT_FALSE(page->detailPane()->editButton()->isEnabled());
    EXPECT_FALSE(page->detailPane()->deleteButton()->isEnabled());
    EXPECT_TRUE(page->detailPane()->auditButton()->isEnabled());
    EXPECT_TRUE(page->detailPane()->printButton()->isEnabled());
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("期间 2025-02 已结账，不可增改凭证")));
    // A press on either does nothing.
    QTest::mouseClick(page->detailPane()->deleteButton(), Qt::LeftButton);
    QTest::mouseClick(page->detailPane()->editButton(), Qt::LeftButton);
    // Gives a wrongly accepted press time to open an editor or raise a toast; without the pause
    // the checks below could pass simply by being too early.
    settle();
    EXPECT_FALSE(window->findChild<VoucherEditorDialog *>());
    EXPECT_TRUE(toastText().isEmpty());
    EXPECT_EQ(page->vouchers().size(), 2u);

    // The open month: 删除 asks first; cancelled, nothing happens.
    clickRow(0);
    EXPECT_TRUE(page->detailPane()->editButton()->isEnabled());
    // The labels are joined because QStringList::contains() compares whole entries, while this
    // check must catch the words anywhere inside a longer sentence.
    EXPECT_FALSE(paneTexts().join('|').contains(QStringLiteral("已结账")));
    pressDetail(&VoucherDetailPane::deleteButton);
    ASSERT_TRUE(waitForConfirm());
    EXPECT_EQ(confirmTexts(), (QStringList{QStringLiteral("删除凭证"),
                                           QStringLiteral("确认将「记-1」移入回收站？可在本页「回收站」中恢复或彻底删除。")}));
    // Moving to the bin can be undone, so its button is not in the danger style. The purge
    // confirmation in the next test expects the opposite.
    EXPECT_FALSE(confirmButton(QStringLiteral("移入回收站"))->isDestructive());
    answerConfirm(QStringLiteral("取消"));
    settle();
    // The books answer after any change already asked of them.
    EXPECT_TRUE(await(ledger.getVoucherById(march))->isLive());
    EXPECT_EQ(page->vouchers().size(), 2u);
    EXPECT_TRUE(toastText().isEmpty());

    // Confirmed in the open month: into the recycle bin.
    pressDetail(&VoucherDetailPane::deleteButton);
    answerConfirm(QStringLiteral("移入回收站"));
    waitToast(QStringLiteral("已移入回收站"));
    settle();
    // February's voucher is the one left in the list. March's is still stored and can be read by
    // its id, now marked as being in the bin.
    ASSERT_EQ(page->vouchers().size(), 1u);
    EXPECT_EQ(page->vouchers().front().period, QStringLiteral("2025-02"));
    EXPECT_TRUE(await(ledger.getVoucherById(march))->isInRecycleBin());
}

TEST_F(VoucherActionsTest, RestoreAndPurgeNameTheVoucher)
{
    // Three in the bin, moved one after another: the latest move is listed first.
    std::vector<qint64> ids;
    for (int i = 0; i < 3; ++i) {
        // Each voucher is binned before the next is entered, yet the numbers go on to 记-2 and 记-3,
        // so a binned voucher keeps its number occupied. ids[0] is 记-1 and ids[2] is 记-3.
        ids.push_back(seedPlain(QStringLiteral("2025-03"), QStringLiteral("报销%1").arg(i)));
        await(ledger.moveVoucherToTrash(kActionsOperator, ids.back()));
        // Keeps the moves a few milliseconds apart, so that the latest-first order checked below
        // does not rest on equal times.
        QTest::qWait(5);
    }
    selectCompany();
    open();
    click(page->tabChip(VouchersPage::Tab::trash));
    settle();
    ASSERT_EQ(listedNames(), (QStringList{QStringLiteral("记-3"), QStringLiteral("记-2"), QStringLiteral("记-1")}));
    ASSERT_TRUE(page->detailPane());
    // In the bin these buttons do not exist at all, so the getters return null. Code that works
    // with the pane in both tabs must check for that before using them.
    EXPECT_EQ(page->detailPane()->printButton(), nullptr);
    EXPECT_EQ(page->detailPane()->auditButton(), nullptr);

    // Purge 记-2: the confirmation in the danger colour, then the bin's first voucher is selected.
    clickRow(1);
    pressDetail(&VoucherDetailPane::purgeButton);
    ASSERT_TRUE(waitForConfirm());
    EXPECT_EQ(confirmTexts(), (QStringList{QStringLiteral("彻底删除"),
                                           QStringLiteral("确认彻底删除「记-2」？此操作不可恢复，分录与关联原始文件将一并删除。")}));
    EXPECT_TRUE(confirmButton(QStringLiteral("彻底删除"))->isDestructive());
    // Lets the confirmation be drawn before the picture is taken. The screenshots are saved for
    // viewing and are not compared with anything here.
    QTest::qWait(50);
    saveWidgetScreenshot(window.get(), QStringLiteral("voucher_purge_confirm_light"));
    AppTheme::dark().apply();
    QTest::qWait(20);
    saveWidgetScreenshot(window.get(), QStringLiteral("voucher_purge_confirm_dark"));
    // The look is switched back before the test goes on, so that the dark palette does not carry
    // over into the steps that follow.
    AppTheme::light().apply();
    answerConfirm(QStringLiteral("彻底删除"));
    waitToast(QStringLiteral("已彻底删除 记-2"));
    settle();
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("记-3"), QStringLiteral("记-1")}));
    // 记-2 was selected and is gone, so the selection falls to the first row, 记-3, which is ids[2].
    EXPECT_EQ(shown().id, ids[2]);
    EXPECT_FALSE(await(ledger.getVoucherById(ids[1])).has_value());

    // Restore 记-1: back in the list with its number.
    clickRow(1);
    pressDetail(&VoucherDetailPane::restoreButton);
    ASSERT_TRUE(waitForConfirm());
    EXPECT_EQ(confirmTexts(), (QStringList{QStringLiteral("恢复凭证"), QStringLiteral("确认将「记-1」恢复到凭证列表？")}));
    answerConfirm(QStringLiteral("恢复"));
    waitToast(QStringLiteral("已恢复 记-1"));
    settle();
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("记-3")});
    EXPECT_TRUE(await(ledger.getVoucherById(ids[0]))->isLive());

    // A refusal of the ledger reaches the toast: the voucher left the bin behind the screen's back.
    await(ledger.restoreVoucherFromTrash(kActionsOperator, ids[2]));
    // The screen has not reloaded, so it still offers 记-3 for purging and still asks. The refusal
    // comes after the confirmation, when the ledger finds the voucher live again.
    pressDetail(&VoucherDetailPane::purgeButton);
    answerConfirm(QStringLiteral("彻底删除"));
    waitToast(QStringLiteral("请先移入回收站，再彻底删除"));
    EXPECT_TRUE(await(ledger.getVoucherById(ids[2]))->isLive());
}

TEST_F(VoucherActionsTest, BatchPrintTakesTheCheckedVouchersElseAsksForAll)
{
    for (int i = 1; i <= 10; ++i)
        seedPlain(QStringLiteral("2025-03"), QStringLiteral("报销%1").arg(i), QString::number(i * 10));
    selectCompany();
    open();
    ASSERT_EQ(page->vouchers().size(), 10u);

    // Two checked: printed in list order without a question.
    clickCheck(7);
    // With ten vouchers listed newest first, row r holds 记-(10 - r): row 7 is 记-3 and row 2 is
    // 记-8. They are checked in the reverse of list order, so finding 记-8 first in the PDF shows
    // that the order of checking does not matter.
    clickCheck(2);
    EXPECT_EQ(page->batchPrintButton()->text(), QStringLiteral("打印已选(2)"));
    click(page->batchPrintButton());
    waitToast(QStringLiteral("已提交打印 2 张"));
    EXPECT_FALSE(page->batchPrintButton()->isLoading());
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].name, QStringLiteral("凭证批量_2张"));
    const QString two = pdf_reader::text(printer.jobs[0].pdfPath);
    // Two vouchers share a sheet, so 2 vouchers give 1 page here and 10 give 5 pages further down.
    EXPECT_EQ(pdf_reader::info(printer.jobs[0].pdfPath).value("Pages"), QStringLiteral("1"));
    EXPECT_LT(two.indexOf(QStringLiteral("凭证号：记-8")), two.indexOf(QStringLiteral("凭证号：记-3")));
    EXPECT_EQ(two.count(QStringLiteral("凭证号：")), 2);
    EXPECT_TRUE(two.contains(QStringLiteral("单位：") + kCompanyName));

    // None checked: asked about all ten; a cancel prints nothing.
    clearToast();
    // The first click checks the whole list, as not everything is checked yet, and the second
    // unchecks it. One click would leave all ten checked and the question would not come.
    click(page->checkAllButton());
    click(page->checkAllButton());
    EXPECT_EQ(page->batchPrintButton()->text(), QStringLiteral("批量打印"));
    click(page->batchPrintButton());
    ASSERT_TRUE(waitForConfirm());
    EXPECT_EQ(confirmTexts(), (QStringList{QStringLiteral("批量打印"), QStringLiteral("未勾选凭证，是否对当前列表全部 10 张执行？")}));
    answerConfirm(QStringLiteral("取消"));
    // A cancel leaves no sign to wait for, so a short pause gives a wrongly started job the time
    // to show up in printer.jobs.
    QTest::qWait(20);
    EXPECT_EQ(printer.jobs.size(), 1);
    EXPECT_TRUE(toastText().isEmpty());

    click(page->batchPrintButton());
    answerConfirm(QStringLiteral("打印全部"));
    waitToast(QStringLiteral("已提交打印 10 张"));
    ASSERT_EQ(printer.jobs.size(), 2);
    EXPECT_EQ(printer.jobs[1].name, QStringLiteral("凭证批量_10张"));
    EXPECT_EQ(pdf_reader::info(printer.jobs[1].pdfPath).value("Pages"), QStringLiteral("5"));
    EXPECT_FALSE(page->batchProgressLabel()->isVisible());

    // A cancelled print dialog says nothing.
    clearToast();
    printer.answer = RecordingPrintOutput::Answer::cancel;
    clickCheck(0);
    click(page->batchPrintButton());
    // The fake records the job even when its answer is a cancel, so the third job and the end of
    // the loading state stand in for the toast that must not come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.jobs.size() == 3 && !page->batchPrintButton()->isLoading(); }, 5000));
    QTest::qWait(20);
    EXPECT_TRUE(toastText().isEmpty());
}

TEST_F(VoucherActionsTest, PdfExportSavesWhereTheUserChoseAndACancelSaysNothing)
{
    QTemporaryDir folder;
    for (int i = 1; i <= 3; ++i)
        seedPlain(QStringLiteral("2025-03"), QStringLiteral("报销%1").arg(i));
    selectCompany();
    open();

    // The fake dialog answers with the suggested name inside this folder, which lets the test work
    // out the full path that the toast should name.
    dialogs.saveFolder = folder.path();
    clickRow(1);
    pressDetail(&VoucherDetailPane::exportButton);
    const QString single = folder.filePath(QStringLiteral("凭证_记-2.pdf"));
    waitToast(QStringLiteral("已导出到 ") + single);
    EXPECT_TRUE(pdf_reader::text(single).contains(QStringLiteral("凭证号：记-2")));

    click(page->batchExportButton());
    answerConfirm(QStringLiteral("导出全部"));
    const QString batch = folder.filePath(QStringLiteral("凭证批量_3张.pdf"));
    waitToast(QStringLiteral("已导出 3 张到 ") + batch);
    // Three vouchers at two to a page take two pages, the second one half filled.
    EXPECT_EQ(pdf_reader::info(batch).value("Pages"), QStringLiteral("2"));
    EXPECT_EQ(dialogs.saveRequests.back().suggestedName, QStringLiteral("凭证批量_3张.pdf"));

    clearToast();
    dialogs.saveFolder.clear();
    pressDetail(&VoucherDetailPane::exportButton);
    // With saveFolder empty the fake answers as a cancelled dialog. This is the third request,
    // after the single and the batch export, and it must leave the folder with just their two
    // files.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.saveRequests.size() == 3; }, 5000));
    QTest::qWait(50);
    EXPECT_TRUE(toastText().isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);

    // A place that cannot be written: the reason, after "导出失败：".
    dialogs.chosenSavePath = QStringLiteral("/proc/orvane/凭证.pdf");
    // On Linux nothing can be created under /proc, not even by root, so the write fails whichever
    // user runs the test.
    pressDetail(&VoucherDetailPane::exportButton);
    // Just the start of the toast is compared, because the rest depends on the reason the system
    // gives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastText().startsWith(QStringLiteral("导出失败：")); }, 5000));
}

TEST_F(VoucherActionsTest, TheStoredPreparerIsPrintedElseTheOperator)
{
    seedPlain(QStringLiteral("2025-03"), QStringLiteral("报销"));
    selectCompany();
    open();

    pressDetail(&VoucherDetailPane::printButton);
    // A single print raises no toast to wait for, so the test waits for the recorded job and then
    // for its PDF to be complete; reading earlier could meet a half-written file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.jobs.size() == 1 && pdf_reader::complete(printer.jobs[0].pdfPath); }, 5000));
    EXPECT_EQ(printer.jobs[0].name, QStringLiteral("凭证_记-1"));
    const QString first = pdf_reader::text(printer.jobs[0].pdfPath);
    // The page shows u7@example.cn; pdftotext reads that one "7" glyph of the font back as a blank.
    EXPECT_TRUE(first.contains(QStringLiteral("制单：u")) && first.contains(QStringLiteral("@example.cn")))
        << first.toStdString();
    EXPECT_TRUE(toastText().isEmpty()); // a single print says nothing

    // The spaces around the name are dropped before it is used. The page picks up the new preparer
    // without a reload, so the next print already carries it.
    await(printSettings.setPreparer(QStringLiteral(" 李会计 ")));
    EXPECT_EQ(page->printPreparer(), QStringLiteral("李会计"));
    pressDetail(&VoucherDetailPane::printButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.jobs.size() == 2 && pdf_reader::complete(printer.jobs[1].pdfPath); }, 5000));
    const QString text = pdf_reader::text(printer.jobs[1].pdfPath);
    EXPECT_TRUE(text.contains(QStringLiteral("制单：李会计")));
    EXPECT_FALSE(text.contains(kActionsOperator));

    // Signed out, the operator is 本地用户.
    await(printSettings.setPreparer(QString()));
    // The stored preparer had to be emptied first, because it takes precedence over the operator
    // and would hide the change that signing out brings.
    await(auth.logout());
    EXPECT_EQ(page->printPreparer(), QStringLiteral("本地用户"));

    // Without a print dialog the sheets open in the viewer, and nothing is claimed as printed.
    printer.answer = RecordingPrintOutput::Answer::noDialog;
    pressDetail(&VoucherDetailPane::printButton);
    // Here the sheets are recorded in printer.shown, so the test waits for that list; there is no
    // toast, as opening a viewer is no proof of printing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.shown.size() == 1; }, 5000));
    EXPECT_EQ(printer.shown[0].jobName, QStringLiteral("凭证_记-1"));
    EXPECT_TRUE(toastText().isEmpty());
}

// A print to a file is saved as an export is: the PDF in the chosen file, and a place that cannot
// be written told on the screen with the file's name and the system's reason.
TEST_F(VoucherActionsTest, APrintToAFileIsSavedOrToldWithTheFilesNameAndReason)
{
    QTemporaryDir folder;
    for (int i = 1; i <= 2; ++i)
        seedPlain(QStringLiteral("2025-03"), QStringLiteral("报销%1").arg(i));
    selectCompany();
    open();
    printer.answer = RecordingPrintOutput::Answer::printToFile;

    printer.chosenFile = folder.filePath(QStringLiteral("凭证.pdf"));
    clickRow(1);
    pressDetail(&VoucherDetailPane::printButton);
    // The file can exist before it has been fully written, so the wait asks for a complete PDF and
    // not merely for the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pdf_reader::complete(printer.chosenFile); }, 5000));
    EXPECT_TRUE(pdf_reader::text(printer.chosenFile).contains(QStringLiteral("凭证号：记-%1").arg(shown().voucherNo)));
    QTest::qWait(20);
    EXPECT_TRUE(toastText().isEmpty()); // a single print says nothing

    QFile blocker(folder.filePath(QStringLiteral("occupied")));
    // An ordinary file now has the name that the next path uses as a folder. Creating anything
    // "inside" it fails with ENOTDIR, whatever rights the user has.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly) && blocker.write("a file where a folder should be") > 0);
    blocker.close();
    printer.chosenFile = folder.filePath(QStringLiteral("occupied/凭证.pdf"));
    // The expected text is built from strerror() at run time, because the system's wording can
    // differ with platform and locale. Both failures below must carry it.
    const QString reason = QStringLiteral("无法写入文件：%1（%2）").arg(printer.chosenFile, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    pressDetail(&VoucherDetailPane::printButton);
    waitToast(QStringLiteral("打印失败：") + reason);

    clearToast();
    click(page->batchPrintButton());
    // Nothing is checked, so the batch asks first. It then fails for the same path, and the
    // message differs just in its opening words.
    answerConfirm(QStringLiteral("打印全部"));
    waitToast(QStringLiteral("批量打印失败：") + reason);
    EXPECT_FALSE(page->batchPrintButton()->isLoading());
    // One saved print, one failed print and one failed batch make three jobs; a failed write is
    // still a job that was handed over.
    EXPECT_EQ(printer.jobs.size(), 3);
    EXPECT_TRUE(printer.shown.isEmpty());
    // Hidden files are listed too, so a temporary file with a leading dot left by a failed write
    // would show up. QDir sorts by name, which fixes the order expected here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("occupied"), QStringLiteral("凭证.pdf")}));
}

TEST_F(VoucherActionsTest, OpenAttachmentOnlyOpensStoredFiles)
{
    const qint64 withFile = seedPlain(QStringLiteral("2025-03"), QStringLiteral("有附件"));
    seedPlain(QStringLiteral("2025-03"), QStringLiteral("无附件"));
    // A path from the database that lies outside the attachments folder.
    QTemporaryDir outside;
    const QString foreign = outside.filePath(QStringLiteral("a.pdf"));
    QFile file(foreign);
    // The file really exists, so the later message that it does not cannot be explained by a
    // missing file; what matters is that it lies outside the attachments folder.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF");
    file.close();
    // The path is written with SQL to put a location into the books that the test chooses freely.
    // The lambda copies foreign and withFile, so it does not depend on the locals of this test.
    await(ledger.withDb([=](SqliteDatabase &db) {
        db.execute(QStringLiteral("UPDATE local_vouchers SET attachment_path = ?, attachment_name = 'a.pdf' WHERE id = ?"),
                   {foreign, withFile});
        return 0;
    }));
    selectCompany();
    open();
    ASSERT_EQ(listedNames(), (QStringList{QStringLiteral("记-2"), QStringLiteral("记-1")}));

    // The newest voucher, 记-2, is selected on opening and has no attachment, so the pane has no
    // button for one.
    EXPECT_EQ(page->detailPane()->openAttachmentButton(), nullptr);
    // Without a button to press, the page's method is called directly; it must answer with a
    // message of its own.
    page->openAttachment(shown());
    waitToast(QStringLiteral("该凭证暂无原始附件"));

    clickRow(1);
    pressDetail(&VoucherDetailPane::openAttachmentButton);
    waitToast(QStringLiteral("原始文件不存在：") + foreign);
}

TEST_F(VoucherActionsTest, DetailPaneScreenshots)
{
    // The amounts balance, 1200.50 + 156.07 = 1356.57, and the first is entered with a thousands
    // separator.
    const qint64 id = seed(QStringLiteral("2025-03"), QStringLiteral("采购办公用品并支付运费"),
                           {dr("5602", "管理费用-办公费", "1,200.50"), dr("2221", "应交税费-进项税额", "156.07"),
                            cr("1002", "银行存款-工商银行", "1356.57")});
    // Gives the voucher a source task and an attachment so that the pictures show those parts of
    // the pane. The attachment is not opened here, so its path need not exist.
    await(ledger.withDb([id](SqliteDatabase &db) {
        db.execute(QStringLiteral("UPDATE local_vouchers SET posting_id = 'P-20250318', attachment_path = "
                                  "'/home/u7/attachments/91330100MA2TEST01X/P-20250318/发票.pdf', attachment_name = '发票.pdf' "
                                  "WHERE id = ?"),
                   {id});
        return 0;
    }));
    seedPlain(QStringLiteral("2025-03"), QStringLiteral("报销差旅费"));
    selectCompany();
    open();
    // The plain voucher was entered last and is row 0, so row 1 is the one with the attachment.
    // Checking row 0 as well shows a selected and a checked row in one picture.
    clickRow(1);
    clickCheck(0);
    QTest::qWait(50);
    saveWidgetScreenshot(window.get(), QStringLiteral("voucher_actions_light"));
    AppTheme::dark().apply();
    QTest::qWait(50);
    saveWidgetScreenshot(window.get(), QStringLiteral("voucher_actions_dark"));
    AppTheme::light().apply();
    EXPECT_EQ(page->detailPane()->printButton()->text(), QStringLiteral("打印"));
}

} // namespace
