// The bank receipts archive driven as a user would, in the workspace over a real ledger file and a
// real attachments folder.

#include "ui/receipts/bank_receipts_page.h"

#include "local/attachment_store.h"
#include "local/receipts/bank_receipts.h"
#include "ui/receipts/receipt_tile.h"
#include "util/period_util.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/period_range_bar.h"

#include "support/fake_local_file_dialogs.h"
#include "support/sheet_input.h"
#include "support/shell_fixture.h"
#include "support/widget_screenshot.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using screen_input::click;
using screen_input::waitToast;

// Drives the bank receipts page inside the workspace: picked files are copied into an attachments
// folder under a temporary data home, and their rows are kept in the ledger. Setup fixes the data
// home, the owner and the company before a test opens the workspace; the test then sets ranges,
// archives files and works the tiles' menus and sheets. A test-owned dialog object supplies the
// picks, and opened files are only recorded as URLs. Loading is asynchronous, so the helpers wait
// for it before rows are read. This tax id has to be the selected company's, as it names the
// storage folder and keys the rows written directly.
const QString kTaxId = QStringLiteral("91330100MA0000001X");

// Stands in for the desktop's file opener.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Called by name through the handler registered in setup, so it has to stay a slot of this
    // name taking one URL.
    void openUrl(const QUrl &url) { urls.append(url); }
};

class BankReceiptsPageTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        _previousDataHome = qgetenv("XDG_DATA_HOME");
        // Set before the workspace opens, so that the attachments folder falls inside the
        // temporary directory and not in the real user's data.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        AttachmentStore::setCurrentOwnerUid(9);
        // File URLs the page asks the desktop to open arrive at this object instead of starting a
        // viewer.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "openUrl");
        session.selectCompany(company(QStringLiteral("杭州示例科技有限公司")));
    }

    void TearDown() override
    {
        // The base teardown runs first, while the data home, the owner and the URL handler of this
        // test are still in force.
        ShellFixture::TearDown();
        // The handler object is a member of the fixture, so Qt must let go of it before the
        // fixture is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        AttachmentStore::setCurrentOwnerUid(0);
        qputenv("XDG_DATA_HOME", _previousDataHome);
    }

    // A file the user can pick, outside the attachments folder.
    QString sourceFile(const QString &name, const QByteArray &bytes = "%PDF-1.4 receipt")
    {
        const QString path = sources.filePath(name);
        QFile file(path);
        // Opening for writing truncates, so asking for the same name again replaces the earlier
        // source. The file closes when the function returns, which puts the bytes on disk before
        // the path is used.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Null before the workspace opens or while another screen is shown. Looked up on each call,
    // since a test may delete the shell and open a new one.
    BankReceiptsPage *page() const { return shell ? qobject_cast<BankReceiptsPage *>(shell->currentScreen()) : nullptr; }

    // A failed assertion here records the failure but leaves only this helper, not the test that
    // called it.
    void waitLoaded() { ASSERT_TRUE(QTest::qWaitFor([&] { return page() && !page()->isLoading(); }, 5000)); }

    void openReceipts()
    {
        open();
        shell->selectNav(QStringLiteral("bank_receipts"));
        waitLoaded();
    }

    // Enters the start, then the end, each confirmed with Return and loaded before the next, so
    // the new start is first loaded with the old end in place.
    void setRange(const QString &from, const QString &to)
    {
        for (auto [field, text] : {std::pair{page()->rangeBar()->fromField(), from}, std::pair{page()->rangeBar()->toField(), to}}) {
            screen_input::typeInto(field->lineEdit(), text);
            QTest::keyClick(field->lineEdit(), Qt::Key_Return);
            waitLoaded();
        }
    }

    QString rangeTexts() const { return page()->rangeBar()->fromText() + " ~ " + page()->rangeBar()->toText(); }

    // Waits for whatever toast comes, success or refusal, so the caller must clear an earlier one
    // first or the wait ends at once.
    void archive(const QStringList &paths)
    {
        dialogs.chosenFiles = paths;
        click(page()->archiveButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen_input::toastText().isEmpty(); }, 5000));
        waitLoaded();
    }

    // Gives the first tile with this title, or null. Look it up again after a reload rather than
    // keeping the pointer.
    ReceiptTile *tileNamed(const QString &name) const
    {
        for (ReceiptTile *tile : page()->tiles()) {
            if (tile->titleText() == name)
                return tile;
        }
        return nullptr;
    }

    // Triggers the action directly, without popping the menu up. The text has to match exactly,
    // and a missing entry fails the test.
    static void chooseFromMenu(ReceiptTile *tile, const QString &entry)
    {
        ASSERT_TRUE(tile);
        for (QAction *action : tile->menu()->actions()) {
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << entry.toStdString();
    }

    // Writes a row without copying a file, so the path may point nowhere or outside the
    // attachments folder.
    qint64 addReceiptRow(const QString &fileName, const QString &path, const QString &period, const QString &remark)
    {
        return await(ledger.archiveBankReceipt(fileName, path, period, remark, kTaxId));
    }

    // Asks by company alone, so the result does not depend on the range the page shows.
    std::vector<LocalBankReceipt> storedRows()
    {
        BankReceiptQuery query;
        query.taxId = kTaxId;
        return await(ledger.listBankReceipts(query));
    }

    QTemporaryDir home;
    // Separate from the data home, so that a source file never counts as a stored copy.
    QTemporaryDir sources;
    OpenedUrls opened;
    FakeLocalFileDialogs dialogs;
    QByteArray _previousDataHome;
};

TEST_F(BankReceiptsPageTest, ArchivingFilesIntoThePeriodWidensTheRangeAndAClashKeepsBothFiles)
{
    session.setPeriod(QStringLiteral("2025-03"));
    openReceipts();
    EXPECT_EQ(rangeTexts(), QStringLiteral("2025-03 ~ 2025-03"));
    // Leaves March out of the range, so archiving into the session's March has to widen it:
    // 2025-05 ~ 2025-06 becomes 2025-03 ~ 2025-06.
    setRange("2025-05", "2025-06");

    archive({sourceFile("a.pdf")});
    EXPECT_EQ(screen_input::toastText(), QStringLiteral("已归档 1 个回单到 2025年3月"));
    EXPECT_EQ(dialogs.openRequests.last().confirmText, QStringLiteral("归档回单"));
    EXPECT_TRUE(dialogs.openRequests.last().allowMultiple);
    EXPECT_EQ(rangeTexts(), QStringLiteral("2025-03 ~ 2025-06"));
    ASSERT_EQ(page()->rows().size(), 1u);
    ReceiptTile *first = tileNamed("a.pdf");
    ASSERT_TRUE(first);
    // The remark is the picked name, the same as the stored one, so it is not repeated.
    EXPECT_TRUE(QRegularExpression("^期间 2025-03 · 归档于 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$").match(first->subtitleText()).hasMatch())
        << first->subtitleText().toStdString();
    const QString storedPath = first->receipt().filePath;
    EXPECT_TRUE(storedPath.endsWith("/" + kTaxId + "/bank_receipts_2025-03/a.pdf")) << storedPath.toStdString();
    EXPECT_TRUE(QFile::exists(storedPath));

    clearToast();
    // The March folder already holds an a.pdf, so the second one, with other bytes, clashes with
    // it while b.png does not.
    archive({sourceFile("a.pdf", "second"), sourceFile("b.png", "png")});
    EXPECT_EQ(screen_input::toastText(), QStringLiteral("已归档 2 个回单到 2025年3月"));
    ASSERT_EQ(page()->rows().size(), 3u);
    ReceiptTile *clash = nullptr;
    for (ReceiptTile *tile : page()->tiles()) {
        // The clashing copy gets an underscore and 13 digits before its extension; the first keeps
        // the plain name.
        if (QRegularExpression("^a_\\d{13}\\.pdf$").match(tile->titleText()).hasMatch())
            clash = tile;
    }
    ASSERT_TRUE(clash);
    // The stored name now differs from the picked one, so the picked name appears as the remark.
    EXPECT_TRUE(clash->subtitleText().startsWith(QStringLiteral("期间 2025-03 · a.pdf · 归档于 ")));
    QFile copy(clash->receipt().filePath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The new bytes are in the renamed copy.
    EXPECT_EQ(copy.readAll(), QByteArray("second"));
    EXPECT_TRUE(page()->infoText().startsWith(QStringLiteral("查询区间 2025-03 至 2025-06 · 共 3 个文件 · 归档落入当前会计期间（2025年3月）")));
}

TEST_F(BankReceiptsPageTest, TypedRangesAreReadInAnyMonthFormAndAWrongOneIsRefused)
{
    session.setPeriod(QStringLiteral("2025-03"));
    // February and July lie just outside the range typed below, March and June on its two ends.
    for (const QString period : {"2025-02", "2025-03", "2025-06", "2025-07"})
        addReceiptRow("r-" + period + ".pdf", "/nowhere/r.pdf", period, "");
    openReceipts();
    setRange("2025/3", "2025年6月");
    EXPECT_EQ(rangeTexts(), QStringLiteral("2025-03 ~ 2025-06"));
    EXPECT_FALSE(page()->errorText());
    QStringList periods;
    for (const LocalBankReceipt &receipt : page()->rows())
        periods.append(receipt.period);
    // Both ends are included, and the later month comes first.
    EXPECT_EQ(periods, (QStringList{"2025-06", "2025-03"}));

    // The start still reads and only the end, month 13, does not; that is enough to refuse the
    // range.
    setRange("2025/3", "2025-13");
    ASSERT_TRUE(page()->errorText());
    EXPECT_EQ(*page()->errorText(), QStringLiteral("请填写正确的起止年月（YYYY-MM）"));
    EXPECT_EQ(page()->rows().size(), 2u); // the last rows stay

    // A search narrows by file name or remark.
    setRange("2025-01", "2025-12");
    // Of the four names only r-2025-07.pdf contains 07, and the remarks are empty.
    screen_input::typeInto(page()->searchField()->lineEdit(), "07");
    click(page()->queryButton());
    waitLoaded();
    ASSERT_EQ(page()->rows().size(), 1u);
    EXPECT_EQ(page()->rows()[0].period, QStringLiteral("2025-07"));
}

// Only a stored copy inside the user's attachments folder is ever opened or deleted; the row goes
// before the file.
TEST_F(BankReceiptsPageTest, OpeningAndDeletingTouchOnlyFilesInsideTheAttachmentsFolder)
{
    session.setPeriod(QStringLiteral("2025-03"));
    const QString outside = sourceFile("outside.pdf");
    // The row points at a file that exists, but in the sources folder.
    addReceiptRow("outside.pdf", outside, "2025-03", "");
    openReceipts();
    archive({sourceFile("inside.pdf")});
    ASSERT_EQ(page()->rows().size(), 2u);

    struct Case {
        QString name, entry, toast;
    };
    // Both entries report the file as missing although it is on disk, because it lies outside the
    // attachments folder.
    const std::vector<Case> cases = {
        {"outside.pdf", "打开", "原始文件不存在：" + outside},
        {"outside.pdf", "在文件夹中显示", "文件不存在：" + outside},
    };
    for (const Case &c : cases) {
        clearToast();
        chooseFromMenu(tileNamed(c.name), c.entry);
        EXPECT_TRUE(waitToast(c.toast));
    }
    EXPECT_TRUE(opened.urls.isEmpty());
    // Read now, because the tile is gone by the time the deletion is checked.
    const QString inside = tileNamed("inside.pdf")->receipt().filePath;
    QTest::mouseClick(tileNamed("inside.pdf"), Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }, 5000));
    // The URL carries the canonical path, which differs from the stored one where the temporary
    // directory is reached through a link.
    EXPECT_EQ(opened.urls.last().toLocalFile(), QFileInfo(inside).canonicalFilePath());

    // Both rows go in the same way; only the stored copy's file goes with its row.
    for (const QString name : {"outside.pdf", "inside.pdf"}) {
        clearToast();
        chooseFromMenu(tileNamed(name), "删除");
        QWidget *confirm = sheet_input::waitSheet(&window, "confirmDialog");
        ASSERT_TRUE(confirm);
        sheet_input::press(confirm, "删除");
        EXPECT_TRUE(waitToast("已删除"));
        waitLoaded();
        EXPECT_FALSE(tileNamed(name));
    }
    EXPECT_TRUE(QFile::exists(outside)); // not ours to delete
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_TRUE(storedRows().empty());
}

TEST_F(BankReceiptsPageTest, EditingMovesTheReceiptToAnotherMonthWithItsRemark)
{
    session.setPeriod(QStringLiteral("2025-03"));
    const qint64 id = addReceiptRow("slip.pdf", "/nowhere/slip.pdf", "2025-03", "slip.pdf");
    openReceipts();
    // Covers both months, so the tile is still shown after it moves to April.
    setRange("2025-01", "2025-12");
    // Ends with the save pressed and does not wait for the outcome, so a refused editor is still
    // open for the caller to examine.
    auto edit = [&](const QString &period, const QString &remark) {
        chooseFromMenu(tileNamed("slip.pdf"), "备注 / 调整期间");
        QWidget *editor = sheet_input::waitSheet(&window, "receiptMetaEditor");
        ASSERT_TRUE(editor);
        sheet_input::fill(editor, "所属期间", period);
        sheet_input::fill(editor, "备注（便于查找）", remark);
        sheet_input::press(editor, "保存");
    };
    // A period that is no month is refused over the editor, which keeps what was typed.
    edit("2025-13", "工行回单");
    EXPECT_TRUE(waitToast("期间格式应为 YYYY-MM"));
    EXPECT_EQ(storedRows()[0].period, QStringLiteral("2025-03"));
    QWidget *refused = sheet_input::visibleSheet(&window, "receiptMetaEditor");
    ASSERT_TRUE(refused);
    EXPECT_EQ(sheet_input::field(refused, "所属期间")->text(), QStringLiteral("2025-13"));
    sheet_input::press(refused, "取消");
    // Lets the cancelled sheet go before the next edit looks for one of the same name.
    QTest::qWait(20);

    clearToast();
    edit("2025年4月", "工行回单");
    EXPECT_TRUE(waitToast("已更新"));
    waitLoaded();
    const LocalBankReceipt stored = *await(ledger.getBankReceipt(id));
    // The typed 2025年4月 is stored in the YYYY-MM form.
    EXPECT_EQ(stored.period, QStringLiteral("2025-04"));
    EXPECT_EQ(stored.resume, QStringLiteral("工行回单"));
    // Cuts off the archiving time, which changes from run to run.
    EXPECT_EQ(tileNamed("slip.pdf")->subtitleText().section(" · 归档于 ", 0, 0), QStringLiteral("期间 2025-04 · 工行回单"));
}

TEST_F(BankReceiptsPageTest, ARefusedPickIsToldAndAnEmptyPeriodFilesIntoTheCurrentMonth)
{
    openReceipts(); // the session has no period
    const QString month = PeriodUtil::currentMonth();
    EXPECT_EQ(page()->archiveMonth(), month);
    EXPECT_TRUE(page()->infoText().contains("归档落入当前会计期间（" + PeriodUtil::monthLabel(month) + "）"));

    // The refusal also raises a toast, so the helper's wait ends here as it does after a success.
    archive({sourceFile("setup.exe")});
    EXPECT_EQ(screen_input::toastText(), QStringLiteral("所选文件格式不支持，请上传图片/PDF/Excel/Word 等财务资料"));
    EXPECT_TRUE(storedRows().empty());
    // A refused pick must not leave the page marked as importing.
    EXPECT_FALSE(page()->isImporting());

    clearToast();
    archive({sourceFile("scan.jpg", "jpg")});
    ASSERT_EQ(storedRows().size(), 1u);
    EXPECT_EQ(storedRows()[0].period, month);
}

TEST_F(BankReceiptsPageTest, ScreenshotsInLightAndDark)
{
    session.setPeriod(QStringLiteral("2025-03"));
    openReceipts();
    archive({sourceFile("工商银行回单_0301.pdf"), sourceFile("招商银行电子回单.png")});
    clearToast();
    // The same name again gives a renamed copy, so the pictures show a clash beside two plain
    // names.
    archive({sourceFile("工商银行回单_0301.pdf", "again")});
    ASSERT_EQ(page()->rows().size(), 3u);
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        // The page is built anew under each look; the pointer is cleared so that nothing reaches
        // the deleted shell.
        delete shell;
        shell = nullptr;
        openReceipts();
        clearToast();
        QTest::qWait(50);
        saveWidgetScreenshot(&window, theme.isDark() ? "bank_receipts_dark" : "bank_receipts_light");
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), theme.palette.windowBackground) << theme.isDark();
        EXPECT_EQ(page()->rows().size(), 3u);
        // The new page starts from the session's period, and its rows come back from the ledger.
        EXPECT_EQ(rangeTexts(), QStringLiteral("2025-03 ~ 2025-03"));
    }
    // Puts the light look back for later tests.
    AppTheme::light().apply();
}

} // namespace

#include "bank_receipts_page_test.moc"
