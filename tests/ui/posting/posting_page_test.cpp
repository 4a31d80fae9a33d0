// The smart posting screen driven as a user would, in the workspace over a real ledger file, a real
// attachments folder and the posting side of the test server.

#include "ui/posting/posting_page.h"

#include "local/attachment_store.h"
#include "local/books_hold.h"
#include "session/books_of_call.h"
#include "ui/posting/posting_history_tile.h"
#include "ui/posting/posting_job_tile.h"
#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"

#include "support/stored_attachments.h"
#include "support/fake_local_file_dialogs.h"
#include "support/posting_server.h"
#include "support/screen_input.h"
#include "support/shell_fixture.h"
#include "support/widget_screenshot.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using screen_input::click;
using screen_input::waitToast;

// Has to be the tax id of the company that ShellFixture::company() builds, because the cached
// tasks are listed by it and the uploads are expected to carry it. The other id belongs to a
// company that tests select or assign tasks to when two have to be told apart.
const QString kPostingOwnTaxId = QStringLiteral("91330100MA0000001X");
const QString kPostingOtherTaxId = QStringLiteral("91330200MA0000002Y");
const QString kPostingOwnName = QStringLiteral("杭州示例科技有限公司");

// A file for the fake dialog to pick. The contents matter more than the name: the queue recognises
// a file by the hash of its bytes, so two names with equal bytes are duplicates.
struct PostingPickedFile {
    QString name;
    QByteArray bytes;
};

// Runs the posting page in the shell with account 9's books open, our company selected and March
// 2025 as the period. The helpers act through the page's buttons, while the checks read the page,
// the ledger, the attachments folder or the requests the server recorded.
class PostingPageTest : public ShellFixture {
protected:
    void SetUp() override
    {
        // Each test's own attachments: a folder left by an earlier one would be counted as its own.
        ASSERT_TRUE(home.isValid());
        previousDataHome = qgetenv("XDG_DATA_HOME");
        // Has to be set before the base fixture is set up, so that whatever resolves the data
        // folder from then on finds the temporary one.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        ShellFixture::SetUp();
        AttachmentStore::setCurrentOwnerUid(9);
        // The period goes into each upload as 2025-03 and into the company line of the page, so
        // the tests rely on this value.
        session.setPeriod(QStringLiteral("2025-03"));
        session.selectCompany(company(kPostingOwnName));
        // Choosing the company fetched its subjects without being awaited: ended here, that fetch
        // cannot land in the middle of what a test counts.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !subjectSync.baseSyncRunning() && !subjectSync.companyInSync(kPostingOwnTaxId); }, 5000));
        // Drops the requests made while the fixture was set up; the tests count requests from
        // zero.
        server->clearRequests();
    }

    void TearDown() override
    {
        // The base fixture goes first, while the environment still points at the temporary folder,
        // so nothing it does while closing reaches the real one.
        ShellFixture::TearDown();
        AttachmentStore::setCurrentOwnerUid(0);
        qputenv("XDG_DATA_HOME", previousDataHome);
    }

    PostingPage *page() const { return shell ? qobject_cast<PostingPage *>(shell->currentScreen()) : nullptr; }

    // Waits until the page exists and neither loads, uploads nor refreshes. It returns at once if
    // none of these has begun, so it may follow a click only where the click itself sets the flag,
    // as the start button does.
    void waitIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page() && !page()->isLoadingTasks() && !page()->isUploading() && !page()->isRefreshing(); },
            8000));
        // One more turn of the event loop handles what was queued as the last flag dropped, so the
        // tiles can be read afterwards.
        QCoreApplication::processEvents();
    }

    // Opens the section from the sidebar, as a new visit with an empty queue.
    void openPosting()
    {
        // With a shell already open, the page is left for the workbench first. Clicking the entry
        // then opens a new page, whose queue is empty, while the tasks cached in the books remain.
        if (!shell)
            open();
        else
            shell->selectNav(QStringLiteral("workbench"));
        clickEntry(QStringLiteral("posting"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page() != nullptr; }, 3000));
        waitIdle();
    }

    // Writes the file into the temporary source folder and returns its path. A later file of the
    // same name replaces the earlier one. The file is closed when the function returns, so its
    // bytes are on disk before the page reads them.
    QString sourceFile(const PostingPickedFile &file)
    {
        const QString path = sources.filePath(file.name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
        return path;
    }

    // Picks the files with "选择文件（可多选）" and waits for the queue's answer.
    void pick(const QList<PostingPickedFile> &files)
    {
        QStringList paths;
        for (const PostingPickedFile &file : files)
            paths << sourceFile(file);
        // The dialog is a fake that answers with these paths. The old toast must be gone before
        // the click, because the wait that follows accepts any toast; what it then finds is the
        // queue's answer to this pick.
        dialogs.chosenFiles = paths;
        clearToast();
        click(page()->pickFilesButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen_input::toastText().isEmpty(); }, 5000));
    }

    // Queues the files and uploads them; waits for the batch to end.
    void uploadBatch(const QList<PostingPickedFile> &files)
    {
        // pick() leaves its own toast behind; it is cleared so that a toast read after the batch
        // belongs to the batch.
        pick(files);
        clearToast();
        click(page()->startButton());
        waitIdle();
    }

    void refreshStatuses()
    {
        clearToast();
        click(page()->listStatusButton());
        // A refresh can be over before it is first looked at. That is accepted too, at the price
        // of the full two seconds; waitIdle() then waits for the end in either case.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page()->isRefreshing(); }, 2000) || !page()->isRefreshing());
        waitIdle();
    }

    // Finds the tile by the name of its file, so names should be unique within a test. ADD_FAILURE
    // records the failure without stopping the test, so a caller that misses gets a null pointer
    // back.
    PostingJobTile *jobTile(const QString &fileName) const
    {
        for (PostingJobTile *tile : page()->jobTiles()) {
            if (tile->fileName() == fileName)
                return tile;
        }
        ADD_FAILURE() << "no job tile " << fileName.toStdString();
        return nullptr;
    }

    QStringList historyKeys() const
    {
        QStringList keys;
        for (PostingHistoryTile *tile : page()->historyTiles())
            keys << tile->keyText();
        return keys;
    }

    // For checks where only the members of the list matter and not the order in which the page
    // shows them.
    QSet<QString> historyKeySet() const
    {
        const QStringList keys = historyKeys();
        return QSet<QString>(keys.begin(), keys.end());
    }

    PostingHistoryTile *historyTile(const QString &key) const
    {
        for (PostingHistoryTile *tile : page()->historyTiles()) {
            if (tile->keyText() == key)
                return tile;
        }
        ADD_FAILURE() << "no listed task " << key.toStdString();
        return nullptr;
    }

    // A task the books hold from an earlier upload, with its status.
    void cacheTask(const QString &postingId, const QString &taxId, qint64 status, const QByteArray &fileBytes = {},
                   const QString &error = {})
    {
        // The record is saved through the ledger as after a real upload, with the hash left out
        // when no bytes are given. A failed task takes two steps, because the error text is set
        // only by marking it as failed: it is saved with status 1 and then marked, which ends in
        // status 3. The other statuses, 0 for waiting and 1 for processing, are saved directly.
        const QString hash = fileBytes.isEmpty() ? QString() : postingFileHash(fileBytes);
        await(ledger.savePostingSourceFile(postingId + QStringLiteral(".pdf"), QString(), postingId, taxId, hash, 0,
                                           status == 3 ? 1 : status));
        if (status == 3)
            await(ledger.markPostingTaskFailedLocally(error, postingId));
    }

    // Reads the books that are open at the moment of the call. After bindOwner(10) these are
    // account 10's, so a test that wants to see its own has to bind 9 again.
    std::vector<QVariantMap> cachedRows(const QString &taxId = kPostingOwnTaxId)
    {
        return await(ledger.listLocalPostingTaskSummaries(QString(), 100, std::nullopt, std::nullopt, taxId));
    }

    // Holds one entry for each request, in order and with repeats. Comparing it with a list of one
    // id therefore also proves that the chart was fetched only once.
    QStringList companySubjectRequests() const
    {
        QStringList taxIds;
        for (const RecordedRequest &request : server->requests("GET", "/api/v1/subjects/company"))
            taxIds << request.query.value(QStringLiteral("tax_id"));
        return taxIds;
    }

    // Each debit is 100.00 and one credit carries their sum, so the voucher balances: 2 gives
    // 100.00 + 100.00 against 200.00, three lines in all. The number of lines is always one more
    // than the argument.
    static QJsonArray balancedLines(int debits)
    {
        QJsonArray lines;
        for (int i = 0; i < debits; ++i)
            lines.append(PostingServer::line("6602", "管理费用", 0, "100.00", "办公费", "2025-03-05"));
        lines.append(PostingServer::line("1002", "银行存款", 1, QString::number(debits * 100) + ".00", "办公费", "2025-03-05"));
        return lines;
    }


    // Uploads two files from the queue; the server answers the first only after `change` ran. Returns
    // the toast the batch ends with.
    QString uploadAnsweredAfter(const std::function<void()> &change)
    {
        // The delay opens the gap the test needs: one recorded upload means the request has
        // arrived while its answer is still 1.5 seconds away. The change has to be finished within
        // that time, which is why the callers await whatever takes a while inside it.
        posting.setUploadDelay(std::chrono::milliseconds(1500));
        openPosting();
        pick({{"合同.pdf", "contract"}, {"发票.pdf", "invoice"}});
        clearToast();
        click(page()->startButton());
        EXPECT_TRUE(QTest::qWaitFor([&] { return posting.uploads().size() == 1; }, 5000));
        change();
        waitIdle();
        return screen_input::toastText();
    }

    // Our company's chart, answered only once the returned gate opens (with a subject no other
    // answer has); other companies' charts come at once. Waits for the fetches already begun.
    std::shared_ptr<ReplyGate> holdOwnChart()
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !subjectSync.baseSyncRunning() && !subjectSync.companyInSync(kPostingOwnTaxId); }, 5000));
        auto gate = std::make_shared<ReplyGate>();
        // The handler keeps its own share of the gate, so the gate lives as long as the handler is
        // installed, even after the test has let go of its copy.
        server->on("GET", "/api/v1/subjects/company", [gate](const RecordedRequest &request) {
            if (request.query.value(QStringLiteral("tax_id")) != kPostingOwnTaxId)
                return TestReply::envelope(QJsonObject{{"list", QJsonArray()}});
            // Subject 6603 is the mark that heldChartStored() searches for. No other answer here
            // contains it, so finding it in any books means that the held reply was stored.
            const QJsonObject subject{{"class_id", "6603"}, {"class_level", 1}, {"class_name_one", "财务费用"}};
            return TestReply::envelope(QJsonObject{{"list", QJsonArray{subject}}}).heldBy(gate);
        });
        return gate;
    }

    // Whether the books open now, or user 9's, hold the held chart.
    bool heldChartStored()
    {
        // Looks in the books open now and in account 9's, since a late chart could land in either.
        // The owner found at the start is bound again at the end, so the check leaves the test's
        // books as they were.
        const auto holds = [&] {
            const std::vector<SubjectItem> subjects = await(ledger.listLocalCompanySubjects(kPostingOwnTaxId));
            return std::any_of(subjects.begin(), subjects.end(), [](const SubjectItem &s) { return s.classId == "6603"; });
        };
        const int owner = ledger.ownerUid();
        const bool now = holds();
        await(ledger.bindOwner(9));
        const bool own = holds();
        await(ledger.bindOwner(owner));
        return now || own;
    }

    // What changes while the chart is on its way: another company chosen, or another account's
    // books opened.
    struct ChartSwitch {
        // The name is shown in the trace of a failing round.
        const char *name;
        std::function<void()> change;
    };
    std::vector<ChartSwitch> chartSwitches()
    {
        // Each switch changes one thing alone. The first keeps the books and changes the company,
        // the second keeps the company and opens account 10's books, so neither can hide behind
        // the other.
        return {{"another company chosen",
                 [this] {
                     CompanyItem other = company(QStringLiteral("宁波示例贸易有限公司"));
                     other.taxId = kPostingOtherTaxId;
                     session.selectCompany(other);
                 }},
                {"another account's books opened", [this] { await(ledger.bindOwner(10)); }}};
    }

    // Back to user 9's books with our company on screen, nothing of the chart in flight or stored.
    void backToOwnBooks()
    {
        // The empty answer is installed before the company is selected, because selecting it
        // fetches the chart again, and a reply held by the gate of the last round would never end
        // that fetch. The last assertion makes sure the round starts without subject 6603, or its
        // final check would prove nothing.
        server->on("GET", "/api/v1/subjects/company", TestReply::envelope(QJsonObject{{"list", QJsonArray()}}));
        await(ledger.bindOwner(9));
        session.selectCompany(company(kPostingOwnName));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !subjectSync.baseSyncRunning() && !subjectSync.companyInSync(kPostingOwnTaxId); }, 5000));
        ASSERT_FALSE(heldChartStored());
    }

    QTemporaryDir home;
    QByteArray previousDataHome;
    QTemporaryDir sources;
    // Stands in for the system's file dialogs; a test sets the files or the folder that the next
    // pick returns.
    FakeLocalFileDialogs dialogs;
    // Takes over the posting routes of the base fixture's server, so that server must already
    // exist when the members are constructed.
    PostingServer posting{*server};
};

TEST_F(PostingPageTest, TheCompanysOpenTasksAreListedAndWithoutACompanyEveryCompanys)
{
    // One task for each open state, 0, 1 and 3, and one of another company, which must stay out of
    // the list while our company is selected.
    cacheTask(QStringLiteral("W-1"), kPostingOwnTaxId, 0);
    cacheTask(QStringLiteral("R-1"), kPostingOwnTaxId, 1);
    cacheTask(QStringLiteral("F-1"), kPostingOwnTaxId, 3, {}, QStringLiteral("票据模糊，无法识别"));
    cacheTask(QStringLiteral("O-1"), kPostingOtherTaxId, 0);
    openPosting();

    EXPECT_EQ(page()->companyLineText(),
              QString(kPostingOwnName + QStringLiteral(" · 入库属期 2025年3月（可在「设置」修改） · 上传后刷新状态入库")));
    EXPECT_EQ(page()->startButton()->text(), QStringLiteral("开始智能分录（请先选文件）"));
    EXPECT_EQ(page()->sectionHeadings(), QStringList{QStringLiteral("待处理 / 可重试")});
    EXPECT_EQ(historyKeySet(),
              (QSet<QString>{QStringLiteral("W-1"), QStringLiteral("R-1"), QStringLiteral("F-1")}));
    EXPECT_EQ(historyTile(QStringLiteral("W-1"))->chipTexts(), QStringList{QStringLiteral("待处理")});
    // The retry button exists on failed tasks only; for the others the accessor returns null.
    EXPECT_EQ(historyTile(QStringLiteral("W-1"))->retryButton(), nullptr);
    EXPECT_EQ(historyTile(QStringLiteral("R-1"))->chipTexts(), QStringList{QStringLiteral("处理中")});
    PostingHistoryTile *failed = historyTile(QStringLiteral("F-1"));
    EXPECT_EQ(failed->chipTexts(), QStringList{QStringLiteral("失败")});
    EXPECT_EQ(failed->errorText(), QStringLiteral("票据模糊，无法识别"));
    ASSERT_TRUE(failed->retryButton());
    EXPECT_TRUE(failed->retryButton()->isEnabled());
    // The counters describe the batch of this visit and not the list, so they stay at zero
    // although three tasks are listed.
    EXPECT_EQ(page()->counterLines(),
              (QStringList{QStringLiteral("本批 0 · 排队 0 · 上传中 0"), QStringLiteral("预处理成功 0 · 已入库 0 · 失败 0")}));

    // Without a company the tasks of every company are listed, and nothing can be uploaded.
    session.selectCompany(std::nullopt);
    waitIdle();
    // The three tasks of our company and the one of the other.
    EXPECT_EQ(historyKeys().size(), 4);
    EXPECT_TRUE(historyKeys().contains(QStringLiteral("O-1")));
    EXPECT_EQ(page()->companyLineText(), QStringLiteral("尚未选择企业：请先到左侧「企业管理」新增并选中企业"));
    EXPECT_EQ(page()->startButton()->text(), QStringLiteral("开始智能分录（请先选择企业）"));
    click(page()->startButton());
    EXPECT_TRUE(waitToast(QStringLiteral("请先到「企业管理」新增并选中企业，再开始分录")));
    clearToast();
    // The button is still there without a company, but pressing it only asks for one.
    click(historyTile(QStringLiteral("F-1"))->retryButton());
    EXPECT_TRUE(waitToast(QStringLiteral("请先选择企业")));

    // Nothing cached: the list says how the road goes.
    await(ledger.discardLocalPostingTask(QStringLiteral("W-1")));
    await(ledger.discardLocalPostingTask(QStringLiteral("R-1")));
    await(ledger.discardLocalPostingTask(QStringLiteral("F-1")));
    await(ledger.discardLocalPostingTask(QStringLiteral("O-1")));
    // The tasks were removed directly in the ledger, so the page has to be asked to read the list
    // again.
    click(page()->listRefreshButton());
    waitIdle();
    EXPECT_EQ(page()->emptyListText(),
              QStringLiteral("先选择文件并上传。\n上传成功后本地缓存任务 ID；点「刷新状态」入库，成功后自动移出列表。"));
    clearToast();
    click(page()->listStatusButton());
    EXPECT_TRUE(waitToast(QStringLiteral("没有待查询的任务 ID")));
}

// Runs through picks that repeat each other or a task in the books. Files are compared by content
// within the queue and with the cached tasks; a task that still waits blocks its file, a failed
// one does not.
TEST_F(PostingPageTest, PicksAreQueuedOncePerContent)
{
    // Only these bytes tie the picked files to the cached tasks. The tasks were saved under names
    // such as W-9.pdf, while the picks below use quite different ones.
    const QByteArray waitingBytes = "%PDF waiting";
    const QByteArray failedBytes = "%PDF failed before";
    cacheTask(QStringLiteral("W-9"), kPostingOwnTaxId, 0, waitingBytes);
    cacheTask(QStringLiteral("F-9"), kPostingOwnTaxId, 3, failedBytes, QStringLiteral("识别失败"));
    // A case may have several picks, one after the other. pick() clears the toast each time, so
    // the expected toast is the answer to the last one.
    struct Case {
        const char *name;
        QList<QList<PostingPickedFile>> picks;
        QString toast;
        QStringList queued;
    };
    const QList<Case> cases = {
        {"one file twice in one pick",
         {{{"发票A.pdf", "A"}, {"发票A副本.pdf", "A"}}},
         QStringLiteral("已加入 1 · 跳过 队列重复 1"),
         {"发票A.pdf"}},
        {"a listed job picked again",
         {{{"发票A.pdf", "A"}}, {{"发票A.pdf", "A"}}},
         QStringLiteral("全部跳过（队列内重复 1）"),
         {"发票A.pdf"}},
        {"a file whose task still waits",
         {{{"回单.pdf", waitingBytes}}},
         QStringLiteral("全部跳过（本地已处理 1）"),
         {}},
        {"waiting and queued together",
         {{{"发票B.pdf", "B"}}, {{"回单.pdf", waitingBytes}, {"发票B.pdf", "B"}, {"工资表.xlsx", "C"}}},
         QStringLiteral("已加入 1 · 跳过 本地重复 1 · 队列重复 1"),
         {"发票B.pdf", "工资表.xlsx"}},
        {"a file whose task failed can go again",
         {{{"旧发票.pdf", failedBytes}}},
         QStringLiteral("已加入队列 1 个文件"),
         {"旧发票.pdf"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives every case a fresh queue. In the fourth case the second pick brings three files:
        // one waits in the books, one is queued already, and only 工资表.xlsx is added, which leaves
        // two in the queue.
        openPosting();
        for (const QList<PostingPickedFile> &files : c.picks)
            pick(files);
        EXPECT_TRUE(waitToast(c.toast));
        QStringList queued;
        for (const PostingPage::Job &job : page()->jobs()) {
            queued << job->fileName;
            EXPECT_EQ(job->phase, JobPhase::queued);
        }
        EXPECT_EQ(queued, c.queued);
        if (!c.queued.isEmpty()) {
            EXPECT_EQ(page()->queuedText(), QStringLiteral("待上传 %1 个文件").arg(c.queued.size()));
            EXPECT_EQ(page()->startButton()->text(), QStringLiteral("开始智能分录（%1）").arg(c.queued.size()));
            EXPECT_EQ(jobTile(c.queued.first())->chipText(), QStringLiteral("排队中"));
            EXPECT_EQ(jobTile(c.queued.first())->progressText(), QStringLiteral("0%"));
        }
    }
    // Queueing alone sends nothing; an upload begins only with the start button.
    EXPECT_TRUE(posting.uploads().isEmpty());

    // A folder brings its supported documents, and says where they came from.
    const QString folder = sources.filePath(QStringLiteral("三月单据"));
    QDir().mkpath(folder + QStringLiteral("/银行"));
    // One document lies in the folder itself and one in a subfolder, so both have to be found for
    // the count of 2. The zip file is not a supported document and is left out.
    for (const auto &[name, bytes] : {std::pair{"/发票.pdf", "f1"}, std::pair{"/银行/回单.png", "f2"}, std::pair{"/说明.zip", "f3"}}) {
        QFile file(folder + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    dialogs.chosenDirectory = folder;
    openPosting();
    clearToast();
    click(page()->pickFolderButton());
    EXPECT_TRUE(waitToast(QStringLiteral("已加入队列 2 个文件")));
    EXPECT_EQ(page()->pickSummaryText(), QString(QStringLiteral("文件夹：") + folder + QStringLiteral("（2 个文件）")));

    // Clearing the queue leaves nothing to start.
    click(page()->clearQueuedButton());
    EXPECT_TRUE(page()->jobs().isEmpty());
    clearToast();
    click(page()->startButton());
    EXPECT_TRUE(waitToast(QStringLiteral("请先选择文件或文件夹加入队列")));
}

// The second of three uploads loses its connection. The batch goes on, the failed job keeps its
// place for a retry, and the accepted ones are cached with their stored copies.
TEST_F(PostingPageTest, ABatchGoesOnPastAFileWhoseUploadLostTheNetwork)
{
    // The dropped upload uses up none of these ids, so the third file gets the second one. That id
    // has a space and a slash, which tests how it is turned into a folder name.
    posting.queueTaskIds({QStringLiteral("P-1"), QStringLiteral("P 3/a")});
    posting.dropUpload(2);
    openPosting();
    pick({{"一月发票.pdf", "one"}, {"银行流水.xlsx", "two"}, {"工资表.xlsx", "three"}});
    screen_input::typeInto(page()->askField()->lineEdit(), QStringLiteral("本月费用发票"));
    clearToast();
    click(page()->startButton());
    // Read straight after the click, so the page has to enter its uploading state within the click
    // and not only once the server answers.
    EXPECT_EQ(page()->startButton()->text(), QStringLiteral("上传中…"));
    EXPECT_TRUE(waitToast(QStringLiteral("上传结束：预处理成功 2 · 失败 1（未等待识别）")));
    waitIdle();

    PostingJobTile *first = jobTile(QStringLiteral("一月发票.pdf"));
    EXPECT_EQ(first->chipText(), QStringLiteral("预处理成功"));
    EXPECT_TRUE(first->chipHighlighted());
    EXPECT_EQ(first->progressText(), QStringLiteral("100%"));
    EXPECT_EQ(first->postingIdText(), QStringLiteral("任务 ID：P-1"));
    EXPECT_EQ(first->messageText(), QStringLiteral("预处理成功 · 任务 P-1\n可稍后刷新任务状态"));
    PostingJobTile *lost = jobTile(QStringLiteral("银行流水.xlsx"));
    EXPECT_EQ(lost->chipText(), QStringLiteral("失败"));
    EXPECT_EQ(lost->messageText(), QStringLiteral("需要联网才能使用智能分录"));
    // A failed upload goes back to 0% and has no task id, as the server accepted nothing.
    EXPECT_EQ(lost->progressText(), QStringLiteral("0%"));
    EXPECT_EQ(lost->postingIdText(), QString());
    EXPECT_EQ(jobTile(QStringLiteral("工资表.xlsx"))->messageText(),
              QStringLiteral("预处理成功 · 任务 P 3/a\n可稍后刷新任务状态"));
    EXPECT_EQ(page()->counterLines(),
              (QStringList{QStringLiteral("本批 3 · 排队 0 · 上传中 0"), QStringLiteral("预处理成功 2 · 已入库 0 · 失败 1")}));

    // What the server received: each file with the batch's period, company and request.
    const QList<RecordedRequest> uploads = posting.uploads();
    ASSERT_EQ(uploads.size(), 3);
    EXPECT_EQ(uploads[2].part("file")->filename, QStringLiteral("工资表.xlsx"));
    EXPECT_EQ(uploads[2].part("file")->content, QByteArray("three"));
    EXPECT_EQ(uploads[2].part("period")->content, QByteArray("2025-03"));
    EXPECT_EQ(uploads[2].part("tax_id")->content, kPostingOwnTaxId.toUtf8());
    // The request typed before the start goes along with the file; it was entered once for the
    // batch.
    EXPECT_EQ(QString::fromUtf8(uploads[2].part("user_ask")->content), QStringLiteral("本月费用发票"));

    // Each accepted file is cached with its archived copy; a task id names its folder only as a
    // harmless segment.
    const std::vector<PostingTaskDetail> cached = await(ledger.listActiveLocalPostingTasks(kPostingOwnTaxId));
    // Only the two accepted files are cached. The hash of the third file is known from now on, so
    // picking the same content again would be taken for a duplicate.
    ASSERT_EQ(cached.size(), 2u);
    EXPECT_TRUE(await(ledger.existsPostingFileHash(postingFileHash("three"), kPostingOwnTaxId)));
    for (const QVariantMap &row : cachedRows())
        EXPECT_TRUE(row.value("has_source_file").toBool()) << row.value("posting_id").toString().toStdString();
    const QDir companyFolder(AttachmentStore::rootPathForOwner() + u'/' + kPostingOwnTaxId);
    const QStringList folders = companyFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(folders.size(), 2) << folders.join(", ").toStdString();
    // Used as it stands, the id P 3/a would make a folder P 3 with a folder a inside. The count of
    // two would still be right then, so the name is checked as well.
    EXPECT_FALSE(companyFolder.exists(QStringLiteral("P 3")));
    // The accepted tasks wait under the batch; the list has no second copy of them.
    EXPECT_EQ(page()->sectionHeadings(), QStringList{QStringLiteral("本批上传")});

    // Picking the failed file again queues nothing; its retry sends it again together with every
    // other queued file.
    pick({{"银行流水.xlsx", "two"}});
    EXPECT_TRUE(waitToast(QStringLiteral("全部跳过（队列内重复 1）")));
    pick({{"补充发票.pdf", "four"}});
    clearToast();
    // The retry does not send its own file alone: it starts a batch that also takes 补充发票.pdf from
    // the queue, hence 2 successes in the toast and 3 + 2 = 5 uploads in all.
    click(jobTile(QStringLiteral("银行流水.xlsx"))->retryButton());
    EXPECT_TRUE(waitToast(QStringLiteral("上传结束：预处理成功 2 · 失败 0（未等待识别）")));
    waitIdle();
    // With the prepared ids used up, the server names a task after the number of its upload: the
    // fourth becomes P-4 and the fifth P-5.
    EXPECT_EQ(jobTile(QStringLiteral("银行流水.xlsx"))->postingIdText(), QStringLiteral("任务 ID：P-4"));
    EXPECT_EQ(jobTile(QStringLiteral("补充发票.pdf"))->postingIdText(), QStringLiteral("任务 ID：P-5"));
    EXPECT_EQ(posting.uploads().size(), 5);

    // "清除已完成" keeps what the server accepted.
    click(page()->clearFinishedButton());
    // None of the four jobs has been imported into the books yet, so none counts as finished.
    EXPECT_EQ(page()->jobs().size(), 4);
}

TEST_F(PostingPageTest, AStopDuringTheThirdOfFiveUploadsCancelsTheRest)
{
    // Each answer takes 400 ms, which leaves time to press stop while the third file is under way.
    posting.setUploadDelay(std::chrono::milliseconds(400));
    openPosting();
    pick({{"1.pdf", "1"}, {"2.pdf", "2"}, {"3.pdf", "3"}, {"4.pdf", "4"}, {"5.pdf", "5"}});
    click(page()->startButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return posting.uploads().size() == 3; }, 5000));
    // The server counts the request as soon as it arrives; one turn of the event loop lets the
    // page catch up before its tile is read.
    QCoreApplication::processEvents();
    PostingJobTile *third = jobTile(QStringLiteral("3.pdf"));
    EXPECT_EQ(third->chipText(), QStringLiteral("上传中"));
    EXPECT_EQ(third->progressText(), QStringLiteral("55%"));
    EXPECT_EQ(third->messageText(), QStringLiteral("正在上传 (3/5)…"));
    EXPECT_FALSE(page()->pickFilesButton()->isEnabled());
    EXPECT_FALSE(page()->listStatusButton()->isEnabled());
    clearToast();
    click(page()->stopButton());
    // Read without waiting, since the answer to the stop button has to be there as soon as it is
    // clicked.
    EXPECT_EQ(screen_input::toastText(), QStringLiteral("将在当前文件上传完成后停止"));
    EXPECT_FALSE(page()->stopButton()->isEnabled());

    EXPECT_TRUE(waitToast(QStringLiteral("上传结束：预处理成功 3 · 失败 0（未等待识别）")));
    waitIdle();
    // The stop lets the running upload finish: the third file is accepted and cached like the
    // first two, and the last two are never sent.
    EXPECT_EQ(posting.uploads().size(), 3);
    EXPECT_EQ(jobTile(QStringLiteral("3.pdf"))->chipText(), QStringLiteral("预处理成功"));
    for (const QString &name : {QStringLiteral("4.pdf"), QStringLiteral("5.pdf")}) {
        EXPECT_EQ(jobTile(name)->chipText(), QStringLiteral("已取消"));
        EXPECT_EQ(jobTile(name)->messageText(), QStringLiteral("已停止"));
        EXPECT_EQ(jobTile(name)->progressText(), QStringLiteral("0%"));
    }
    EXPECT_EQ(await(ledger.listActiveLocalPostingTasks(kPostingOwnTaxId)).size(), 3u);
    EXPECT_FALSE(page()->stopButton()->isVisible());
}

TEST_F(PostingPageTest, AnUploadAcceptedAfterTheScreenWentIsStillCached)
{
    posting.setUploadDelay(std::chrono::milliseconds(300));
    openPosting();
    pick({{"合同.pdf", "contract"}});
    click(page()->startButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return posting.uploads().size() == 1; }, 5000));
    // Leaves the page between the request and its answer. There are no tiles to look at any more,
    // so the rest is read from the ledger, where the stored copy has to be noted as well as the
    // task.
    shell->selectNav(QStringLiteral("workbench"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cachedRows().empty(); }, 5000));
    EXPECT_EQ(cachedRows()[0].value("posting_id").toString(), QStringLiteral("P-1"));
    EXPECT_TRUE(cachedRows()[0].value("has_source_file").toBool());
}

// An upload that the server answers after the books changed under it (another account's opened, or
// the books held for a restore or a clear) or the company on screen changed is recorded in no books
// and its file stored nowhere; the screen says why and the rest of the batch waits.
TEST_F(PostingPageTest, AnUploadAnsweredAfterAnotherAccountsBooksOpenedIsRecordedNowhere)
{
    EXPECT_EQ(uploadAnsweredAfter([&] { await(ledger.bindOwner(10)); }), LocalLedger::booksSwitchedText);
    // The second file of the batch was never sent: the batch stops at the first answer that no
    // longer fits the books.
    EXPECT_EQ(posting.uploads().size(), 1);
    EXPECT_EQ(jobTile(QStringLiteral("合同.pdf"))->messageText(), LocalLedger::booksSwitchedText);
    EXPECT_EQ(jobTile(QStringLiteral("发票.pdf"))->chipText(), QStringLiteral("已取消"));
    EXPECT_TRUE(cachedRows().empty()) << "recorded in the other account's books";
    EXPECT_TRUE(storedAttachmentFiles().isEmpty()) << storedAttachmentFiles().join(' ').toStdString();
    // The check before this one looked into account 10's books, which were open at that time; now
    // account 9's are opened to see that nothing was added there either.
    await(ledger.bindOwner(9));
    EXPECT_TRUE(cachedRows().empty());
}

TEST_F(PostingPageTest, AnUploadAnsweredWhileTheBooksAreHeldIsRecordedNowhere)
{
    // Declared outside the lambda so that the hold outlasts it and is still in force when the
    // answer arrives. It is released before the books are read.
    std::optional<BooksHold> hold;
    EXPECT_EQ(uploadAnsweredAfter([&] { hold = await(ledger.holdBooks()); }), LocalLedger::booksSwitchedText);
    EXPECT_TRUE(storedAttachmentFiles().isEmpty()) << storedAttachmentFiles().join(' ').toStdString();
    hold.reset();
    EXPECT_TRUE(cachedRows().empty());
}

TEST_F(PostingPageTest, AnUploadAnsweredAfterTheCompanyChangedIsRecordedNowhere)
{
    CompanyItem other = company(QStringLiteral("宁波示例贸易有限公司"));
    other.taxId = kPostingOtherTaxId;
    EXPECT_EQ(uploadAnsweredAfter([&] { session.selectCompany(other); }), BooksOfCall::companySwitchedText);
    EXPECT_EQ(posting.uploads().size(), 1);
    // Both companies are checked, because a wrong record could go under the one that sent the file
    // or the one now on screen.
    EXPECT_TRUE(cachedRows(kPostingOwnTaxId).empty());
    EXPECT_TRUE(cachedRows(kPostingOtherTaxId).empty());
    EXPECT_TRUE(storedAttachmentFiles().isEmpty()) << storedAttachmentFiles().join(' ').toStdString();
}

// A refresh whose finished task arrives after another account's books were opened imports it into
// no books and stops there, saying why.
TEST_F(PostingPageTest, ARefreshAnsweredAfterAnotherAccountsBooksOpenedImportsNothing)
{
    cacheTask(QStringLiteral("A-1"), kPostingOwnTaxId, 1);
    QJsonObject done = PostingServer::state("A-1", 2, kPostingOwnTaxId, balancedLines(2), QStringLiteral("差旅费"));
    done.insert("id", 77);
    // Despite its name, failFetches() sets whatever reply it is given for this task. Here it is a
    // finished task that arrives after 1.5 seconds, late enough for the books to change in
    // between.
    posting.failFetches(QStringLiteral("A-1"), TestReply::envelope(done).withDelay(std::chrono::milliseconds(1500)));
    openPosting();
    clearToast();
    click(page()->listStatusButton());
    // The books may change only after the query has reached the server, otherwise the refresh
    // would start in the new books and the test would miss its case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return posting.fetches(QStringLiteral("A-1")).size() == 1; }, 5000));
    await(ledger.bindOwner(10));
    waitIdle();
    EXPECT_EQ(screen_input::toastText(), LocalLedger::booksSwitchedText);
    // An empty voucher list is expected twice: first in account 10's books, which are open now,
    // then in account 9's, where the task came from.
    EXPECT_TRUE(await(ledger.listVouchers(kPostingOwnTaxId)).empty()) << "imported into the other account's books";
    await(ledger.bindOwner(9));
    EXPECT_TRUE(await(ledger.listVouchers(kPostingOwnTaxId)).empty());
}

// A task the refresh imports fetches its company's chart without waiting for it. Answered after
// another company was chosen or another account's books were opened, the chart goes into no books.
TEST_F(PostingPageTest, AnImportsChartAnsweredAfterASwitchGoesIntoNoBooks)
{
    // Counts the rounds for two purposes. Each round gets a task id of its own, and since vouchers
    // imported in earlier rounds stay in account 9's books, the number of vouchers has to equal
    // the round: 1, then 2.
    int round = 0;
    for (const ChartSwitch &chartSwitch : chartSwitches()) {
        SCOPED_TRACE(chartSwitch.name);
        backToOwnBooks();
        const QString postingId = QStringLiteral("A-%1").arg(++round);
        cacheTask(postingId, kPostingOwnTaxId, 1);
        posting.script(postingId, {PostingServer::state(postingId, 2, kPostingOwnTaxId, balancedLines(1), QStringLiteral("水费"))});
        openPosting();
        // Installed after the page has opened, so that nothing fetched by the opening is held, and
        // before the refresh whose fetch is meant to be.
        const std::shared_ptr<ReplyGate> gate = holdOwnChart();
        server->clearRequests();
        // Comes back while the chart is still held, which shows that this refresh does not wait
        // for it.
        refreshStatuses();
        EXPECT_EQ(screen_input::toastText(), QStringLiteral("状态刷新：已完成 1 · 处理中 0 · 失败 0"));
        EXPECT_EQ(await(ledger.listVouchers(kPostingOwnTaxId)).size(), size_t(round));
        ASSERT_TRUE(QTest::qWaitFor([&] { return companySubjectRequests() == QStringList{kPostingOwnTaxId}; }, 5000));

        chartSwitch.change();
        gate->open();
        // Waits for the fetch to end on the program's side. Looking right after the gate opened
        // would find no chart simply because it had not been handled yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !subjectSync.companyInSync(kPostingOwnTaxId); }, 5000));
        EXPECT_FALSE(heldChartStored());
    }
}

// The refresh fetches the chart again once it has imported a finished task; answered after a switch,
// the chart goes into no books. The task here makes no voucher, so no import fetched it before.
TEST_F(PostingPageTest, ARefreshsChartAnsweredAfterASwitchGoesIntoNoBooks)
{
    int round = 0;
    for (const ChartSwitch &chartSwitch : chartSwitches()) {
        SCOPED_TRACE(chartSwitch.name);
        backToOwnBooks();
        const QString postingId = QStringLiteral("E-%1").arg(++round);
        cacheTask(postingId, kPostingOwnTaxId, 1);
        // The task is finished but has no lines, so it counts as done without creating a voucher.
        posting.script(postingId, {PostingServer::state(postingId, 2, kPostingOwnTaxId, {}, QStringLiteral("仅识别，无分录"))});
        openPosting();
        const std::shared_ptr<ReplyGate> gate = holdOwnChart();
        server->clearRequests();
        clearToast();
        // Clicked by hand and not through refreshStatuses(), which waits for the refresh to end.
        // This refresh stays busy until the held chart arrives, so that wait would run out.
        click(page()->listStatusButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return companySubjectRequests() == QStringList{kPostingOwnTaxId}; }, 5000));
        EXPECT_TRUE(page()->isRefreshing());

        // The switch has to come before the gate opens, so that the chart meets the changed books
        // or company. Only then can the refresh end and the result be looked at.
        chartSwitch.change();
        gate->open();
        waitIdle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !subjectSync.companyInSync(kPostingOwnTaxId); }, 5000));
        EXPECT_FALSE(heldChartStored());
    }
}

// The books refuse the record of an accepted upload: its stored copy goes again, and the task is not
// kept without it either.
TEST_F(PostingPageTest, AStoredCopyWhoseRecordIsRefusedIsRemoved)
{
    openPosting();
    // The trigger makes SQLite refuse every insert into the task table while the rest of the
    // database works as usual. The upload succeeds and its copy is stored, and only the record
    // fails, which is the point where the copy has to be removed again.
    auto planting = ledger.withDb([](SqliteDatabase &db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_tasks BEFORE INSERT ON local_posting_tasks "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    await(std::move(planting));
    uploadBatch({{"合同.pdf", "contract"}});
    // The message may carry the reason as well, so only the part that names the failed step is
    // compared.
    EXPECT_TRUE(jobTile(QStringLiteral("合同.pdf"))->messageText().contains(QStringLiteral("附件归档失败")))
        << jobTile(QStringLiteral("合同.pdf"))->messageText().toStdString();
    EXPECT_TRUE(storedAttachmentFiles().isEmpty()) << storedAttachmentFiles().join(' ').toStdString();
    EXPECT_TRUE(cachedRows().empty());
}

// Puts one task of each outcome through a single refresh: waiting, processing, finished with and
// without lines, failed with and without a message, and one that cannot be fetched. Then it checks
// the tiles, the list, the cache, and what a second refresh and a retry ask for.
TEST_F(PostingPageTest, ARefreshImportsFinishedTasksAndTellsEveryJobWhereItStands)
{
    // The server hands these ids out in the order of the uploads, and each file is named after its
    // id, so the tile of a task can be found as its id plus .pdf.
    const QStringList ids = {"T0", "T1", "T2", "T2-empty", "T3", "T3-bare", "T-lost"};
    posting.queueTaskIds(ids);
    // A voucher of another company first, so that the imported one's row id differs from its number.
    await(ledger.createManualVoucher(QStringLiteral("2025-03-01"),
                                     {LocalVoucherEntry{.classId = "1001", .className = "库存现金", .amount = "1"},
                                      LocalVoucherEntry{.classId = "1002", .className = "银行存款", .classSide = 1, .amount = "1"}},
                                     QStringLiteral("测试"), QStringLiteral("2025-03"), QStringLiteral("别家"), kPostingOtherTaxId));
    posting.script("T0", {PostingServer::state("T0", 0, kPostingOwnTaxId)});
    posting.script("T1", {PostingServer::state("T1", 1, kPostingOwnTaxId, balancedLines(4))});
    posting.script("T2", {PostingServer::state("T2", 2, kPostingOwnTaxId, balancedLines(6), QStringLiteral("办公费报销"))});
    posting.script("T2-empty", {PostingServer::state("T2-empty", 2, kPostingOwnTaxId, {}, QStringLiteral("仅识别，无分录"))});
    posting.script("T3", {PostingServer::state("T3", 3, kPostingOwnTaxId, {}, {}, QStringLiteral("票据模糊"))});
    posting.script("T3-bare", {PostingServer::state("T3-bare", 3, kPostingOwnTaxId)});
    posting.script("T-lost", {PostingServer::state("T-lost", 1, kPostingOwnTaxId)});
    // Earlier tasks that still wait: one finishes now, one cannot be fetched.
    cacheTask(QStringLiteral("H-done"), kPostingOwnTaxId, 1);
    cacheTask(QStringLiteral("H-gone"), kPostingOwnTaxId, 0);
    posting.script("H-done", {PostingServer::state("H-done", 2, kPostingOwnTaxId, balancedLines(1), QStringLiteral("水费"))});
    posting.failFetches("H-gone", TestReply::failure(5001, QStringLiteral("任务查询失败")));
    openPosting();
    EXPECT_EQ(historyKeySet(), (QSet<QString>{"H-gone", "H-done"}));

    QList<PostingPickedFile> files;
    for (const QString &id : ids)
        files << PostingPickedFile{id + QStringLiteral(".pdf"), id.toUtf8()};
    uploadBatch(files);
    // Set after the upload, replacing the scripted state, so that the query of this task fails
    // although its upload was accepted.
    posting.failFetches("T-lost", TestReply::failure(5001, QStringLiteral("任务查询失败")));
    server->clearRequests();
    refreshStatuses();
    // Done are T2, T2-empty and H-done; T0 and T1 are still open; T3, T3-bare, T-lost and H-gone
    // count as failed. A query that could not be answered is thus counted with the failed tasks.
    EXPECT_EQ(screen_input::toastText(), QStringLiteral("状态刷新：已完成 3 · 处理中 2 · 失败 4"));

    const std::vector<LocalVoucher> vouchers = await(ledger.listVouchers(kPostingOwnTaxId));
    ASSERT_EQ(vouchers.size(), 2u);
    // Compares only the beginning of the stored id. T2 would match T2-empty too, but that task
    // makes no voucher. When nothing is found an empty voucher comes back, which the checks for an
    // id above 0 reject.
    const auto voucherOf = [&](const QString &postingId) {
        const auto found = std::find_if(vouchers.begin(), vouchers.end(),
                                        [&](const LocalVoucher &v) { return v.postingId.startsWith(postingId); });
        return found == vouchers.end() ? LocalVoucher{} : *found;
    };
    const LocalVoucher imported = voucherOf(QStringLiteral("T2"));
    ASSERT_GT(imported.id, 0);
    // Makes sure the two numbers really differ here; otherwise the message expected for T2 could
    // not tell the row id, which it should show, from the voucher number.
    EXPECT_NE(imported.id, imported.voucherNo);

    struct Expected {
        QString id, chip, message;
    };
    // T-lost keeps its chip, because only the query failed and not the task; the message gives the
    // reason. T3-bare brings no error text, so the general 识别失败 is shown.
    const QList<Expected> expected = {
        {"T0", "预处理成功", "预处理成功 · 待处理（任务 T0）"},
        {"T1", "预处理成功", "预处理成功 · 处理中（任务 T1）"},
        {"T2", "已入库", "已完成并入库 · 本地凭证 #" + QString::number(imported.id)},
        {"T2-empty", "已入库", "仅识别，无分录"},
        {"T3", "失败", "票据模糊"},
        {"T3-bare", "失败", "识别失败"},
        {"T-lost", "预处理成功", "查询失败：任务查询失败"},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.id.toStdString());
        PostingJobTile *tile = jobTile(e.id + QStringLiteral(".pdf"));
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->chipText(), e.chip);
        EXPECT_EQ(tile->messageText(), e.message);
    }
    // The lines the server read: three, and the count only for more than six.
    EXPECT_EQ(jobTile("T2.pdf")->entryLines(),
              (QStringList{"借  6602 管理费用  100.00", "借  6602 管理费用  100.00", "借  6602 管理费用  100.00",
                           "…共 7 行"}));
    EXPECT_EQ(jobTile("T1.pdf")->entryLines().size(), 3);
    EXPECT_EQ(jobTile("T3.pdf")->retryButton()->isEnabled(), true);

    // The earlier task that finished went into the books and left the list; the other stays.
    EXPECT_GT(voucherOf(QStringLiteral("H-done")).id, 0);
    // H-gone could not be fetched, so it stays with the status it had before.
    EXPECT_EQ(historyKeys(), QStringList{"H-gone"});
    EXPECT_EQ(historyTile("H-gone")->chipTexts(), QStringList{"待处理"});
    // Finished tasks leave the cache; the others stay there with the server's status.
    QMap<QString, qint64> cachedStatus;
    for (const QVariantMap &row : cachedRows())
        cachedStatus.insert(row.value("posting_id").toString(), row.value("status").toLongLong());
    // Asks whether the key exists instead of comparing the value, since value() gives 0 for a
    // missing key, which is also the status of a waiting task.
    EXPECT_FALSE(cachedStatus.contains("T2"));
    EXPECT_FALSE(cachedStatus.contains("H-done"));
    EXPECT_EQ(cachedStatus.value("T3"), 3);
    EXPECT_EQ(cachedStatus.value("T1"), 1);
    // The company's subjects are fetched again after an import.
    ASSERT_TRUE(QTest::qWaitFor([&] { return companySubjectRequests().contains(kPostingOwnTaxId); }, 3000));

    // A job imported into a voucher is not asked again; one finished without a voucher is.
    posting.script("T3", {PostingServer::state("T3", 3, kPostingOwnTaxId, {}, {}, QStringLiteral("票据模糊"))});
    // The second refresh asks again for T2-empty and T3 but not for T2, which has its voucher, nor
    // for H-done, which left the cache. The fetch counts of 2 and 1 tell them apart.
    refreshStatuses();
    EXPECT_EQ(posting.fetches("T2").size(), 1);
    EXPECT_EQ(posting.fetches("T2-empty").size(), 2);
    EXPECT_EQ(posting.fetches("T3").size(), 2);
    EXPECT_EQ(posting.fetches("H-done").size(), 1);

    // A failed job that has a task asks the server to try again.
    clearToast();
    click(jobTile("T3.pdf")->retryButton());
    EXPECT_TRUE(waitToast(QStringLiteral("已重新提交，请刷新任务状态")));
    // The retry goes to the existing task and sends no file again. Its cached status returns from
    // 3 to 1, so the next refresh will ask for it.
    EXPECT_EQ(posting.retries("T3").size(), 1);
    EXPECT_EQ(jobTile("T3.pdf")->chipText(), QStringLiteral("预处理成功"));
    EXPECT_EQ(jobTile("T3.pdf")->messageText(), QStringLiteral("预处理成功 · 任务 T3\n可稍后刷新任务状态"));
    QMap<QString, qint64> statusAfterRetry;
    for (const QVariantMap &row : cachedRows())
        statusAfterRetry.insert(row.value("posting_id").toString(), row.value("status").toLongLong());
    EXPECT_EQ(statusAfterRetry.value("T3"), 1);
}

TEST_F(PostingPageTest, AnotherCompanysTaskIsImportedUnderItsOwnTaxIdAndNeverTheShownName)
{
    posting.queueTaskIds({QStringLiteral("X-1")});
    // Our company uploads the file, but the server reports the task under the other tax id, and
    // the voucher has to follow the server.
    posting.script("X-1", {PostingServer::state("X-1", 2, kPostingOtherTaxId, balancedLines(1), QStringLiteral("他司发票"))});
    openPosting();
    uploadBatch({{"他司发票.pdf", "other"}});
    server->clearRequests();
    refreshStatuses();
    EXPECT_EQ(screen_input::toastText(), QStringLiteral("状态刷新：已完成 1 · 处理中 0 · 失败 0"));
    EXPECT_EQ(await(ledger.listVouchers(kPostingOtherTaxId)).size(), 1u);
    // Our company is the one on screen during the import. If the other tax id appeared among the
    // companies, it could only have been entered by this import, under a name that is not its own.
    for (const CompanyItem &listed : await(ledger.listCompanies()))
        EXPECT_NE(listed.taxId, kPostingOtherTaxId) << listed.companyName.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return companySubjectRequests().contains(kPostingOtherTaxId); }, 3000));
}

TEST_F(PostingPageTest, WithoutACompanyEveryCompanysTasksAreRefreshedAndNoSubjectsFetched)
{
    cacheTask(QStringLiteral("A-1"), kPostingOwnTaxId, 1);
    cacheTask(QStringLiteral("B-1"), kPostingOtherTaxId, 0);
    posting.script("A-1", {PostingServer::state("A-1", 2, kPostingOwnTaxId, balancedLines(2), QStringLiteral("差旅费"))});
    posting.script("B-1", {PostingServer::state("B-1", 1, kPostingOtherTaxId)});
    // No company is selected from before the page opens, so the list and the refresh cover the
    // tasks of both companies.
    session.selectCompany(std::nullopt);
    openPosting();
    EXPECT_EQ(historyKeySet(), (QSet<QString>{"A-1", "B-1"}));
    server->clearRequests();
    refreshStatuses();
    EXPECT_EQ(screen_input::toastText(), QStringLiteral("状态刷新：已完成 1 · 处理中 1 · 失败 0"));
    EXPECT_EQ(await(ledger.listVouchers(kPostingOwnTaxId)).size(), 1u);
    EXPECT_EQ(historyKeys(), QStringList{"B-1"});
    EXPECT_EQ(historyTile("B-1")->chipTexts(), QStringList{"处理中"});
    // The fetch that must not happen gives no signal, so the test allows it some time to reach the
    // server before it looks for requests.
    QTest::qWait(100);
    EXPECT_TRUE(companySubjectRequests().isEmpty()) << companySubjectRequests().join(", ").toStdString();
}

TEST_F(PostingPageTest, OnlyTheLatestLoadOfTheListShowsItsResult)
{
    // Eight tasks against one make the first load the longer of the two, so its result is likely
    // to arrive after that of the second.
    for (int i = 1; i <= 8; ++i)
        cacheTask(QStringLiteral("A-%1").arg(i), kPostingOwnTaxId, 0);
    cacheTask(QStringLiteral("B-1"), kPostingOtherTaxId, 0);
    openPosting();
    ASSERT_EQ(historyKeys().size(), 8);
    // The longer load of the first company starts first and ends last.
    click(page()->listRefreshButton());
    CompanyItem other = company(QStringLiteral("宁波示例贸易有限公司"));
    other.taxId = kPostingOtherTaxId;
    // Follows the click on the refresh button without any wait, so that the two loads overlap. A
    // late result of the first would put the eight A tasks back under the other company.
    session.selectCompany(other);
    waitIdle();
    QTest::qWait(50);
    EXPECT_EQ(historyKeys(), QStringList{"B-1"});
}

TEST_F(PostingPageTest, AFailedTaskIsRetriedFromTheList)
{
    // The slash in the id tests the request path: unencoded, F/7 would be sent as two segments and
    // name a different route.
    cacheTask(QStringLiteral("F/7"), kPostingOwnTaxId, 3, {}, QStringLiteral("识别失败"));
    openPosting();
    PostingHistoryTile *failed = historyTile(QStringLiteral("F/7"));
    ASSERT_TRUE(failed && failed->retryButton());
    clearToast();
    click(failed->retryButton());
    EXPECT_TRUE(waitToast(QStringLiteral("已重新提交，请刷新任务状态")));
    // The task id travels as one encoded path segment.
    ASSERT_EQ(posting.retries(QStringLiteral("F/7")).size(), 1);
    EXPECT_EQ(posting.retries(QStringLiteral("F/7"))[0].rawPath, QStringLiteral("/api/v1/posting/F%2F7/retry"));
    EXPECT_EQ(historyKeys(), QStringList{"F/7"});
    EXPECT_EQ(historyTile("F/7")->chipTexts(), QStringList{"处理中"});
    // The task is being processed again, so its tile no longer offers a retry.
    EXPECT_EQ(historyTile("F/7")->retryButton(), nullptr);
    EXPECT_EQ(cachedRows()[0].value("status").toLongLong(), 1);

    // A refresh in which every fetch fails still counts each failure, and the program that went
    // offline meanwhile is online again: the server was asked.
    posting.failFetches(QStringLiteral("F/7"), TestReply::dropped().withDelay(std::chrono::milliseconds(500)));
    clearToast();
    click(page()->listStatusButton());
    ASSERT_TRUE(page()->isRefreshing());
    // Makes the sign-in check fail with a server error, and bootstrap() then puts the program
    // offline without the server being stopped.
    server->on("GET", "/api/v1/user/info", TestReply::failure(500, QStringLiteral("服务器异常"), 500));
    await(auth.bootstrap());
    ASSERT_TRUE(auth.offline());
    ASSERT_TRUE(page()->isRefreshing());
    waitIdle();
    EXPECT_EQ(screen_input::toastText(), QStringLiteral("状态刷新：已完成 0 · 处理中 0 · 失败 1"));
    EXPECT_FALSE(auth.offline());

    // The server out of reach: the retry says the network is needed.
    await(ledger.markPostingTaskFailedLocally(QStringLiteral("识别失败"), QStringLiteral("F/7")));
    click(page()->listRefreshButton());
    waitIdle();
    stopServer();
    clearToast();
    click(historyTile("F/7")->retryButton());
    EXPECT_TRUE(waitToast(QStringLiteral("需要联网才能使用智能分录")));
}

TEST_F(PostingPageTest, ScreenshotsInLightAndDark)
{
    // The batch is prepared to show many states at once: P-1 is being processed and has lines to
    // list, the third upload is dropped and fails, and two earlier tasks fill the list below.
    posting.queueTaskIds({QStringLiteral("P-1"), QStringLiteral("P-2")});
    posting.script("P-1", {PostingServer::state("P-1", 1, kPostingOwnTaxId, balancedLines(6))});
    posting.dropUpload(3);
    cacheTask(QStringLiteral("H-1"), kPostingOwnTaxId, 3, {}, QStringLiteral("票据模糊，无法识别"));
    cacheTask(QStringLiteral("H-2"), kPostingOwnTaxId, 0);
    openPosting();
    uploadBatch({{"一月增值税专用发票.pdf", "1"}, {"工商银行流水_2025-03.xlsx", "2"}, {"工资表.xlsx", "3"}});
    refreshStatuses();
    // Picked after the upload and the refresh, so this file stays in the queue and shows the
    // waiting state in the pictures.
    pick({{"差旅费报销单.jpg", "4"}});
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        // The theme changes under the open page, whose tiles have to take on the new colours
        // without being opened again.
        theme.apply();
        clearToast();
        QTest::qWait(50);
        const QString suffix = theme.isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        saveWidgetScreenshot(&window, QStringLiteral("posting_batch") + suffix);
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), theme.palette.windowBackground) << theme.isDark();
        EXPECT_EQ(jobTile(QStringLiteral("差旅费报销单.jpg"))->chipText(), QStringLiteral("排队中"));
        EXPECT_EQ(historyTile(QStringLiteral("H-1"))->chipTexts(), QStringList{QStringLiteral("失败")});
        EXPECT_EQ(historyTile(QStringLiteral("H-2"))->chipTexts(), QStringList{QStringLiteral("待处理")});
        // The list scrolled down to the earlier tasks.
        for (QScrollArea *scroll : page()->findChildren<QScrollArea *>())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(50);
        saveWidgetScreenshot(&window, QStringLiteral("posting_tasks") + suffix);
        // Back to the top, so that the first picture of the next theme shows the batch again and
        // not the end of the list.
        for (QScrollArea *scroll : page()->findChildren<QScrollArea *>())
            scroll->verticalScrollBar()->setValue(0);
    }
    // Leaves the light theme in force for tests that run later in the same process.
    AppTheme::light().apply();
}

} // namespace
