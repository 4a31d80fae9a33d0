#include "ui/books/subject_balance_page.h"

#include "session/books_of_call.h"

#include "support/fake_local_file_dialogs.h"
#include "support/ledger_fixture.h"
#include "support/posting_server.h"
#include "support/screen_input.h"
#include "support/shell_fixture.h"
#include "support/widget_screenshot.h"
#include "ui/books/books_table_model.h"
#include "ui/books/books_table_view.h"
#include "widgets/busy_overlay.h"
#include "widgets/mac_button.h"
#include "widgets/period_range_bar.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <functional>

using screen_input::click;
using screen_input::waitToast;

// The opening-balance import of the subject balance screen, through the shell, on a real ledger
// file and the posting side of the test server; the poll's clock moves only when the test says.
class OpeningBalanceImportTest : public ShellFixture {
protected:
    static inline const QString kLockReason = QStringLiteral("正在初始化期初余额，请勿切换页面");

    void SetUp() override
    {
        ShellFixture::SetUp();
        services().provide<WaitClock>(&clock);
        session.selectCompany(company(QStringLiteral("某某商贸有限公司")));
        posting.queueTaskIds({QStringLiteral("OB-1")});
    }

    SubjectBalancePage *openScreen()
    {
        open();
        clickEntry(QStringLiteral("subject_balance"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return qobject_cast<SubjectBalancePage *>(shell->currentScreen()); }, 3000));
        page = qobject_cast<SubjectBalancePage *>(shell->currentScreen());
        settle();
        return page;
    }

    void settle()
    {
        QTest::qWait(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page && !page->isLoading(); }, 5000));
        QCoreApplication::processEvents();
    }

    void setRange(const QString &from, const QString &to)
    {
        screen_input::typeInto(page->rangeBar()->fromField()->lineEdit(), from);
        screen_input::typeInto(page->rangeBar()->toField()->lineEdit(), to);
        QTest::keyClick(page->rangeBar()->toField()->lineEdit(), Qt::Key_Return);
        settle();
    }

    // A file the dialog will answer with.
    void chooseFile(const QString &name, const QByteArray &bytes = "科目编码,科目名称,借方,贷方\n")
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        dialogs.chosenFiles = {path};
    }

    QWidget *visibleConfirm() const
    {
        for (QWidget *dialog : window.findChildren<QWidget *>(QStringLiteral("confirmDialog"))) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    QStringList confirmTexts() const
    {
        QStringList texts;
        if (QWidget *dialog = visibleConfirm()) {
            for (QLabel *label : dialog->findChildren<QLabel *>())
                texts << label->text();
        }
        return texts;
    }

    void answerConfirm(const QString &label)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleConfirm() != nullptr; }, 3000));
        MacButton *chosen = nullptr;
        for (MacButton *button : visibleConfirm()->findChildren<MacButton *>()) {
            if (button->text() == label)
                chosen = button;
        }
        click(chosen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleConfirm() == nullptr; }, 3000));
    }

    // Presses the button, confirms and lets the file be picked.
    void startImport()
    {
        click(page->importButton());
        answerConfirm(QStringLiteral("选择文件"));
    }

    std::vector<PostingTaskDetail> cachedTasks() { return await(ledger.listActiveLocalPostingTasks(std::nullopt)); }

    // Ways the books of the import can change while its task runs, and what the user is then told.
    struct SwitchAway {
        const char *name;
        std::function<void()> switchAway;
        QString told;
    };
    std::vector<SwitchAway> switchesAway(const QString &otherTaxId)
    {
        return {
            {"another company chosen",
             [this, otherTaxId] { session.selectCompany(CompanyItem{.companyName = QStringLiteral("乙公司"), .taxId = otherTaxId}); },
             BooksOfCall::companySwitchedText},
            {"another user's books opened", [this] { await(ledger.bindOwner(99)); }, LocalLedger::booksSwitchedText},
        };
    }

    // The owner's own books with the company chosen, a task OB-1 of two balances that finishes at its
    // second fetch, and the screen opened afresh on them.
    void openOnFreshBooksWithOneOpeningTask(int owner, const QString &taxId)
    {
        await(ledger.bindOwner(owner));
        session.selectCompany(company(QStringLiteral("某某商贸有限公司")));
        posting.script(QStringLiteral("OB-1"),
                       {PostingServer::state("OB-1", 1, taxId),
                        PostingServer::state("OB-1", 2, taxId, {PostingServer::line("1002", "银行存款", 0, "5,000.00"),
                                                                PostingServer::line("4001", "实收资本", 1, "5000")})});
        posting.queueTaskIds({QStringLiteral("OB-1")});
        delete shell;
        shell = nullptr;
        openScreen();
    }

    QStringList shownCodes() const
    {
        QStringList codes;
        for (const SubjectBalanceRow &row : page->shownRows())
            codes << row.classId;
        return codes;
    }

    PostingServer posting{*server};
    FakeLocalFileDialogs dialogs;
    SubjectBalancePage *page = nullptr;
};

TEST_F(OpeningBalanceImportTest, AnEmptyBookImportsTheBalancesAsOfTheRangeStartAndUnlocks)
{
    const QString taxId = company(QString()).taxId;
    posting.script(QStringLiteral("OB-1"),
                   {PostingServer::state("OB-1", 1, taxId),
                    PostingServer::state("OB-1", 2, taxId,
                                         {PostingServer::line("1002", "银行存款", 0, "5,000.00"),
                                          PostingServer::line("4001", "实收资本", 1, "5000")},
                                         QStringLiteral(" 已解析 2 个科目 "))});
    openScreen();
    ASSERT_TRUE(page->importButton()->isVisible());
    EXPECT_EQ(page->emptyHint(), QStringLiteral("新账套暂无科目余额。请点击上方「初始化期初余额」导入余额表。"));
    setRange(QStringLiteral("2024-03"), QStringLiteral("2024-05"));

    chooseFile(QStringLiteral("余额表.XLSX"));
    click(page->importButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleConfirm() != nullptr; }, 3000));
    EXPECT_TRUE(confirmTexts().contains(
        QStringLiteral("请选择金蝶/用友/柠檬云等系统导出的科目余额表 Excel（支持 .xlsx / .xls / .csv）。\n\n期初余额生效期间：2024-03"
                       "（当前查询起始月）\n导入过程中请勿离开本页。不会生成期初凭证。")))
        << confirmTexts().join('|').toStdString();
    answerConfirm(QStringLiteral("选择文件"));

    // The first fetch finds the task running: the screen is covered and the shell stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return posting.fetches("OB-1").size() == 1; }, 5000));
    QTest::qWait(20);
    EXPECT_TRUE(page->isImporting());
    EXPECT_TRUE(page->importOverlay()->isVisible());
    EXPECT_EQ(page->importOverlay()->text(), QStringLiteral("正在导入期初余额，请勿离开本页"));
    EXPECT_EQ(page->importButton()->text(), QStringLiteral("导入中"));
    EXPECT_TRUE(session.navigationLocked());
    // Clicks land on the layer, and so do keys: it holds the focus.
    const QPoint searchPoint = page->searchEdit()->mapTo(page, page->searchEdit()->rect().center());
    QWidget *hit = page->childAt(searchPoint);
    EXPECT_TRUE(hit == page->importOverlay() || page->importOverlay()->isAncestorOf(hit));
    ASSERT_EQ(QApplication::focusWidget(), page->importOverlay());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1002"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->importOverlay());
    EXPECT_EQ(page->searchEdit()->text(), QString());
    saveWidgetScreenshot(&window, QStringLiteral("opening_import_overlay_light"));
    for (const QString &key : {QStringLiteral("vouchers"), QStringLiteral("posting"), QStringLiteral("workbench")}) {
        clickEntry(key);
        EXPECT_TRUE(waitToast(kLockReason));
        EXPECT_EQ(shell->currentScreen(), page) << key.toStdString();
        clearToast();
    }

    // The upload carries the file, the month and the fixed instruction, and is cached at once.
    const RecordedRequest upload = posting.uploads().value(0);
    ASSERT_TRUE(upload.part("file"));
    EXPECT_EQ(upload.part("file")->filename, QStringLiteral("余额表.XLSX"));
    EXPECT_EQ(QString::fromUtf8(upload.part("period")->content), QStringLiteral("2024-03"));
    EXPECT_EQ(QString::fromUtf8(upload.part("tax_id")->content), taxId);
    EXPECT_EQ(QString::fromUtf8(upload.part("user_ask")->content), SubjectBalancePage::kOpeningImportInstruction);
    EXPECT_EQ(SubjectBalancePage::kOpeningImportInstruction,
              QStringLiteral("初始化期初余额：这是其他财务软件导出的科目余额表（可能来自金蝶/用友/柠檬云等）。请按表格原文解析"
                             "科目编码、名称与借贷余额，映射到本系统基础科目库，写入公司科目库；不要生成记账凭证。"));
    ASSERT_EQ(cachedTasks().size(), 1u);
    EXPECT_EQ(cachedTasks()[0].postingId, QStringLiteral("OB-1"));

    // Not before two seconds have passed is the task fetched again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() == 1; }, 5000));
    tick(std::chrono::milliseconds(1999));
    EXPECT_EQ(posting.fetches("OB-1").size(), 1);
    tick(std::chrono::milliseconds(1));
    EXPECT_TRUE(waitToast(QStringLiteral("导入完成：已解析 2 个科目；本地期初余额 2 条")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isImporting(); }, 3000));
    EXPECT_FALSE(session.navigationLocked());
    EXPECT_FALSE(page->importOverlay()->isVisible());
    EXPECT_FALSE(page->importButton()->isVisible());
    EXPECT_TRUE(cachedTasks().empty());
    EXPECT_EQ(shownCodes(), (QStringList{"1002", "4001"}));
    const auto opening = [&](int row, int column) { return page->table()->booksModel()->cellAt(row, column).text; };
    EXPECT_EQ(opening(0, 3), QStringLiteral("5000.00"));
    EXPECT_EQ(opening(1, 4), QStringLiteral("5000.00"));
    EXPECT_FALSE(await(ledger.canImportOpeningBalance(taxId)));

    // Free again: the shell switches.
    clickEntry(QStringLiteral("vouchers"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->current() == QStringLiteral("vouchers"); }, 3000));
}

TEST_F(OpeningBalanceImportTest, RefusalsBeforeTheUploadLockNothing)
{
    openScreen();
    ASSERT_TRUE(page->importButton()->isVisible());

    // A PDF is refused after the dialog, before any upload.
    chooseFile(QStringLiteral("余额表.pdf"));
    startImport();
    EXPECT_TRUE(waitToast(QStringLiteral("请选择 Excel / CSV 余额表文件")));
    EXPECT_TRUE(posting.uploads().isEmpty());
    EXPECT_FALSE(session.navigationLocked());
    EXPECT_FALSE(page->isImporting());

    // Cancelled: nothing at all.
    clearToast();
    click(page->importButton());
    answerConfirm(QStringLiteral("取消"));
    QTest::qWait(50);
    EXPECT_EQ(dialogs.openRequests.size(), 1);
    EXPECT_EQ(toast(), QString());

    // Books that got a voucher meanwhile refuse, and the button goes.
    await(ledger.withDb([](SqliteDatabase &db) {
        LedgerFixture books(db, company(QString()).taxId);
        books.voucher(QStringLiteral("2024-03"), QStringLiteral("销售"),
                      {dr("1002", "银行存款", "10"), cr("6001", "主营业务收入", "10")});
        return 0;
    }));
    click(page->importButton());
    EXPECT_TRUE(waitToast(QStringLiteral("该账套已有数据，不能再次初始化期初余额")));
    EXPECT_FALSE(page->importButton()->isVisible());
    EXPECT_TRUE(posting.uploads().isEmpty());

    // Books that cannot be read: the error is told and no file is asked for.
    clearToast();
    await(ledger.bindOwner(0));
    page->importOpeningBalance();
    EXPECT_TRUE(waitToast(QStringLiteral("LocalLedger 未初始化")));
    EXPECT_EQ(dialogs.openRequests.size(), 1);
    EXPECT_FALSE(session.navigationLocked());
    EXPECT_FALSE(page->isImporting());
}

// How a task that never finishes well ends: marked failed with the message, listed for retry, unlocked.
TEST_F(OpeningBalanceImportTest, AFailedOrUnfinishedTaskIsMarkedFailedWithItsMessage)
{
    const QString taxId = company(QString()).taxId;
    const struct {
        const char *name;
        QList<QJsonObject> states;
        int ticks; // two-second pauses before the end
        QString message;
    } cases[] = {
        {"still running at 180 s", {PostingServer::state("OB-1", 1, taxId)}, 90,
         QStringLiteral("导入超时，请稍后到「智能分录」查看任务 OB-1")},
        {"failed with a reason",
         {PostingServer::state("OB-1", 0, taxId), PostingServer::state("OB-1", 3, taxId, {}, {}, "表格无法识别")}, 1,
         QStringLiteral("表格无法识别")},
        {"failed without a reason", {PostingServer::state("OB-1", 3, taxId)}, 0, QStringLiteral("导入失败")},
    };
    openScreen();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        posting.script(QStringLiteral("OB-1"), c.states);
        posting.queueTaskIds({QStringLiteral("OB-1")});
        await(ledger.discardLocalPostingTask(QStringLiteral("OB-1")));
        clearToast();
        chooseFile(QStringLiteral("balances.csv"));
        const qsizetype before = posting.fetches("OB-1").size();
        startImport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return posting.fetches("OB-1").size() == before + 1; }, 5000));
        for (int i = 0; i < c.ticks; ++i) {
            EXPECT_TRUE(session.navigationLocked());
            ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() == 1; }, 3000)) << i;
            tick(SubjectBalancePage::kOpeningImportPoll);
            if (i + 1 < c.ticks) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return posting.fetches("OB-1").size() == before + 2 + i; }, 3000));
            }
        }
        EXPECT_TRUE(waitToast(c.message));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isImporting(); }, 3000));
        EXPECT_FALSE(session.navigationLocked());
        EXPECT_EQ(clock.pendingSleeps(), 0u);
        const std::vector<PostingTaskDetail> tasks = cachedTasks();
        ASSERT_EQ(tasks.size(), 1u);
        EXPECT_EQ(tasks[0].status, 3);
        EXPECT_EQ(tasks[0].errorMsg, c.message);
        EXPECT_TRUE(page->importButton()->isVisible()); // nothing written: the books may still import
    }
    // 180 s of pauses: 90 fetches after the first.
    EXPECT_GE(posting.fetches("OB-1").size(), 91);
}

TEST_F(OpeningBalanceImportTest, AnUploadThatFailsLeavesNoTaskAndTellsWhy)
{
    openScreen();
    const struct {
        TestReply reply;
        QString toast;
    } cases[] = {
        {TestReply::failure(400, QStringLiteral("不支持的表格格式")), QStringLiteral("不支持的表格格式")},
        {TestReply::failure(500, QStringLiteral("internal"), 500), QStringLiteral("服务器异常，请稍后重试")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        clearToast();
        posting.failUpload(c.reply);
        chooseFile(QStringLiteral("余额表.xls"));
        startImport();
        EXPECT_TRUE(waitToast(c.toast));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isImporting(); }, 3000));
        EXPECT_FALSE(session.navigationLocked());
        EXPECT_TRUE(cachedTasks().empty());
    }

    // A server that cannot be reached needs the network.
    clearToast();
    stopServer();
    chooseFile(QStringLiteral("余额表.xls"));
    startImport();
    EXPECT_TRUE(waitToast(QStringLiteral("需要联网才能初始化期初余额")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isImporting(); }, 3000));
    EXPECT_FALSE(session.navigationLocked());
    EXPECT_TRUE(cachedTasks().empty());
}

// The balances belong to the books and the company the import began in: when the user's books or
// the company on screen changed while the task ran, nothing is written anywhere and the user is told.
// Neither is the company's chart, which the finished task fetches again before the balances.
TEST_F(OpeningBalanceImportTest, BooksOrACompanySwitchedToWhileTheTaskRanGetNothing)
{
    const QString taxId = company(QString()).taxId;
    const QString otherTaxId = QStringLiteral("91330100MA0000002Y");
    server->on("GET", "/api/v1/subjects/company", [taxId](const RecordedRequest &request) {
        const bool ours = request.query.value("tax_id") == taxId;
        return TestReply::envelope(QJsonObject{
            {"list", ours ? QJsonArray{QJsonObject{{"class_id", "1002001"}, {"class_level", 1}, {"class_name_one", "银行存款"}}} : QJsonArray()}});
    });
    int owner = 20; // books of their own for each case: what one case wrote cannot hide the next
    for (const SwitchAway &c : switchesAway(otherTaxId)) {
        SCOPED_TRACE(c.name);
        openOnFreshBooksWithOneOpeningTask(++owner, taxId);
        clearToast();
        chooseFile(QStringLiteral("余额表.xlsx"));
        const qsizetype fetched = posting.fetches("OB-1").size();
        startImport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() == 1; }, 5000));

        c.switchAway();
        tick(SubjectBalancePage::kOpeningImportPoll);
        ASSERT_TRUE(QTest::qWaitFor([&] { return posting.fetches("OB-1").size() == fetched + 2; }, 5000));
        EXPECT_TRUE(waitToast(c.told));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isImporting(); }, 3000));
        EXPECT_FALSE(session.navigationLocked());
        // Books opened meanwhile never held the company: its chart does not come into them either.
        if (ledger.ownerUid() != owner) {
            EXPECT_TRUE(await(ledger.listLocalCompanySubjects(taxId)).empty());
        }
        // Neither the books open now nor the ones the import began in hold any balance.
        for (const QString &tax : {taxId, otherTaxId})
            EXPECT_TRUE(await(ledger.canImportOpeningBalance(tax))) << tax.toStdString();
        await(ledger.bindOwner(owner));
        for (const QString &tax : {taxId, otherTaxId})
            EXPECT_TRUE(await(ledger.canImportOpeningBalance(tax))) << tax.toStdString();
    }
}

// The finished task fetches the company's chart twice before the balances. The first answer
// arrives only after another company was chosen or another user's books were opened: neither
// fetch writes the chart into any books, and no balance is written either.
TEST_F(OpeningBalanceImportTest, AChartAnsweredAfterASwitchGoesIntoNoBooks)
{
    const QString taxId = company(QString()).taxId;
    const QString otherTaxId = QStringLiteral("91330100MA0000002Y");
    const auto heldChartIn = [&](int owner) {
        const int openNow = ledger.ownerUid();
        await(ledger.bindOwner(owner));
        const std::vector<SubjectItem> subjects = await(ledger.listLocalCompanySubjects(taxId));
        await(ledger.bindOwner(openNow));
        return std::any_of(subjects.begin(), subjects.end(), [](const SubjectItem &s) { return s.classId == "6603"; });
    };
    int owner = 40; // books of their own for each case
    for (const SwitchAway &c : switchesAway(otherTaxId)) {
        SCOPED_TRACE(c.name);
        server->on("GET", "/api/v1/subjects/company", TestReply::envelope(QJsonObject{{"list", QJsonArray()}}));
        openOnFreshBooksWithOneOpeningTask(++owner, taxId);
        // The charts fetched for the choice and the screen are in: only the import's is held.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !subjectSync.baseSyncRunning() && !subjectSync.companyInSync(taxId); }, 5000));
        auto gate = std::make_shared<ReplyGate>();
        server->on("GET", "/api/v1/subjects/company", [taxId, gate](const RecordedRequest &request) {
            if (request.query.value("tax_id") != taxId)
                return TestReply::envelope(QJsonObject{{"list", QJsonArray()}});
            const QJsonObject subject{{"class_id", "6603"}, {"class_level", 1}, {"class_name_one", "财务费用"}};
            return TestReply::envelope(QJsonObject{{"list", QJsonArray{subject}}}).heldBy(gate);
        });
        clearToast();
        chooseFile(QStringLiteral("余额表.xlsx"));
        startImport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() == 1; }, 5000));
        server->clearRequests();
        tick(SubjectBalancePage::kOpeningImportPoll);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests("GET", "/api/v1/subjects/company").size() == 1; }, 5000));

        c.switchAway();
        gate->open();
        EXPECT_TRUE(waitToast(c.told));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isImporting(); }, 3000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !subjectSync.companyInSync(taxId); }, 3000));
        EXPECT_FALSE(heldChartIn(owner));
        EXPECT_FALSE(heldChartIn(99));
        EXPECT_TRUE(await(ledger.canImportOpeningBalance(taxId)));
        await(ledger.bindOwner(owner));
        EXPECT_TRUE(await(ledger.canImportOpeningBalance(taxId)));
    }
}

TEST_F(OpeningBalanceImportTest, TheScreenGoingAwayDuringTheImportReleasesTheLock)
{
    posting.script(QStringLiteral("OB-1"), {PostingServer::state("OB-1", 1, company(QString()).taxId)});
    openScreen();
    chooseFile(QStringLiteral("余额表.xlsx"));
    startImport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() == 1; }, 5000));
    ASSERT_TRUE(session.navigationLocked());

    delete shell; // the window closes with the screen in it
    shell = nullptr;
    EXPECT_FALSE(session.navigationLocked());
    // The wait ends later without a screen to come back to: it stops, leaving the task cached.
    tick(SubjectBalancePage::kOpeningImportPoll);
    QTest::qWait(50);
    EXPECT_FALSE(session.navigationLocked());
    EXPECT_EQ(posting.fetches("OB-1").size(), 1);
    ASSERT_EQ(cachedTasks().size(), 1u);
    EXPECT_EQ(cachedTasks()[0].status, 0);
}

TEST_F(OpeningBalanceImportTest, OverlayScreenshotInTheDarkLook)
{
    AppTheme::dark().apply();
    posting.script(QStringLiteral("OB-1"), {PostingServer::state("OB-1", 1, company(QString()).taxId)});
    openScreen();
    chooseFile(QStringLiteral("余额表.xlsx"));
    startImport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() == 1; }, 5000));
    QTest::qWait(50);
    saveWidgetScreenshot(&window, QStringLiteral("opening_import_overlay_dark"));
    EXPECT_TRUE(page->importOverlay()->isVisible());
    EXPECT_EQ(page->importOverlay()->text(), QStringLiteral("正在导入期初余额，请勿离开本页"));
    EXPECT_EQ(page->importButton()->text(), QStringLiteral("导入中"));
    EXPECT_EQ(widgetPixel(&window, QPoint(3, window.height() - 3)), AppTheme::dark().palette.sidebarBackground);
    AppTheme::light().apply();
}
