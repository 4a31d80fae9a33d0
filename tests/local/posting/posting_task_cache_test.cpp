/*
 * Exercises the local_posting_tasks table, which holds each task with its lines and flows as JSON,
 * its source file and the voucher it is bound to. Two writers share a row: cacheTask rewrites it
 * whole but carries over the file and a live voucher, while savePostingSourceFile updates the file
 * and status and leaves the rest. The tests call them in turn on one posting id and read the row
 * after each step, so later expectations rest on earlier calls. The remaining tests cover lookup
 * by file digest, local failure, and the listings, one of which also deletes finished tasks.
 */
#include "local/posting/posting_json.h"
#include "local/posting/posting_task_cache.h"

#include "posting_fixture.h"
#include "support/ledger_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class PostingTaskCacheTest : public PostingTest {
protected:
    // The task must already be in the table under exactly this id: the query's result is
    // dereferenced directly.
    SqlRow row(const QString &postingId)
    {
        return *db->queryOne("SELECT * FROM local_posting_tasks WHERE posting_id = ?", {postingId});
    }
};

TEST_F(PostingTaskCacheTest, TheStoredJsonKeepsItsKeysOrderAndTypes)
{
    // The quotes inside the summary check that text is escaped on writing and comes back the same.
    BankFlowTxHint hint = flowHint("2024-03-05", 1234.5, "缴\"税\"", true, "tax_fee", "BF1");
    hint.counterpart = "税务局";
    hint.accountNo = "6222";
    hint.txType = "转账";
    hint.needAccrue = true;
    PostingTaskDetail task = doneTask("P-J", taxId, {line("1002001", "银行存款-工行", 1, "1,234.50", "缴税", "2024-03-05", "BF1")},
                                      {hint});
    PostingTaskCache::cacheTask(*db, task, PostingTaskCache::taskJsonOf(task), "P-J", taxId, "2024-03");
    const SqlRow stored = row("P-J");
    // Compared as text, so key order and value types count as well as content. A line's amount
    // stays the string "1,234.50", comma included, while a flow's amount is stored as a number.
    EXPECT_EQ(stored.text("entries_json"),
              R"([{"class_id":"1002001","class_name":"银行存款-工行","class_side":1,"amount":"1,234.50","resume":"缴税",)"
              R"("date_record":"2024-03-05","voucher_group":"BF1"}])");
    EXPECT_EQ(stored.text("bank_flows_json"),
              R"([{"group":"BF1","trade_date":"2024-03-05","direction":2,"amount":1234.5,"counterpart":"税务局",)"
              R"("resume":"缴\"税\"","account_no":"6222","tx_type":"转账","match_type":"tax_fee","skip_posting":true,)"
              R"("need_accrue":true}])");
    // Rebuilt from the row: the same lines and hints, no document kind or other hints.
    const PostingTaskDetail rebuilt = PostingTaskCache::postingDetailFromLocalRow(stored.toMap());
    // Comparing whole structs catches a field that is written but not read back, or the reverse.
    EXPECT_EQ(rebuilt.entries, task.entries);
    EXPECT_EQ(rebuilt.bankFlows, task.bankFlows);
    EXPECT_EQ(rebuilt.postingId, "P-J");
    EXPECT_EQ(rebuilt.status, 2);
    EXPECT_TRUE(rebuilt.openItems.empty());
}

TEST_F(PostingTaskCacheTest, StoredJsonIsReadLeniently)
{
    struct Case {
        QString json;
        size_t entries;
    };
    // A JSON object at the top level gives no entries even when it looks like one, since an array
    // is expected. Elements that are not objects are skipped, so the fifth case keeps one of
    // three.
    const Case cases[] = {
        {"", 0},
        {" [] ", 0},
        {"not json", 0},
        {R"({"class_id":"1001"})", 0},
        {R"([{"class_id":"1001"}, 5, "x"])", 1},
        {R"([{"class_id":"1001","class_side":"credit"}])", 0}, // a value of the wrong kind spoils the column only
    };
    for (const Case &c : cases)
        EXPECT_EQ(PostingJson::readEntries(c.json).size(), c.entries) << qPrintable(c.json);
    // A number is accepted where a line's amount is text and becomes "12.5"; absent keys leave the
    // fields at their defaults.
    const std::vector<PostingEntry> bare = PostingJson::readEntries(R"([{"class_id":"1001","amount":12.5}])");
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0], (PostingEntry{.classId = "1001", .amount = "12.5"}));

    // The opposite leniency for flows: the text "30" is read as a number and "1" as true. A
    // missing direction becomes 2 and a missing amount 0.
    const std::vector<BankFlowTxHint> flows =
        PostingJson::readBankFlows(R"([{"amount":"30","skip_posting":"1","need_accrue":false},{"direction":1}])");
    ASSERT_EQ(flows.size(), 2u);
    EXPECT_EQ(flows[0].direction, 2);
    EXPECT_EQ(flows[0].amount, 30);
    EXPECT_TRUE(flows[0].skipPosting);
    EXPECT_FALSE(flows[0].needAccrue);
    EXPECT_EQ(flows[1].amount, 0);

    // The entries column is cut short but the flows column is sound. The task must still be
    // listed, with its one flow and no entries.
    db->execute("INSERT INTO local_posting_tasks (posting_id, tax_id, status, entries_json, bank_flows_json, updated_at)"
                " VALUES ('P-BAD', ?, 1, '{', '[{\"amount\":7}]', 'x')", {taxId});
    const std::vector<PostingTaskDetail> listed = PostingTaskCache::listActiveLocalPostingTasks(*db, taxId);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].entries.empty());
    EXPECT_EQ(listed[0].bankFlows.size(), 1u);
}

TEST_F(PostingTaskCacheTest, CachingKeepsTheFileAndALiveVoucher)
{
    // Posting id, digest and request are all passed with padding and stored trimmed; the digest is
    // also lowercased, so that later lookups can compare it directly.
    PostingTaskCache::savePostingSourceFile(*db, "发票.pdf", "/att/发票.pdf", " P-C ", taxId, " ABCdef ", 7, 1, " 按月入账 ");
    EXPECT_EQ(row("P-C").text("user_ask"), "按月入账");
    EXPECT_EQ(row("P-C").text("file_hash"), "abcdef");
    // A row made before there is any result holds an empty array, which reads back as no entries.
    EXPECT_EQ(row("P-C").text("entries_json"), "[]");

    PostingTaskDetail task = doneTask("P-C", " " + taxId + " ", {line("5602", "", 0, "1")});
    task.id = 7;
    PostingTaskCache::cacheTask(*db, task, PostingTaskCache::taskJsonOf(task), "P-C", taxId, "2024-03");
    const SqlRow second = row("P-C");
    // The task itself carries no file, so these three values can only come from the row that was
    // there before the rewrite.
    EXPECT_EQ(second.text("source_file_path"), "/att/发票.pdf");
    EXPECT_EQ(second.text("source_file_name"), "发票.pdf");
    EXPECT_EQ(second.text("file_hash"), "abcdef");
    EXPECT_EQ(second.text("user_ask"), ""); // a whole-row rewrite
    EXPECT_EQ(second.text("period"), "2024-03");
    EXPECT_EQ(second.integer("remote_id"), 7);

    // A bound voucher stays bound while it is outside the recycle bin.
    LedgerFixture books(*db, taxId);
    const qint64 voucher = books.voucher("2024-03", "x", {dr("5602", "", "1"), cr("1001", "", "1")});
    // Bound by hand, since the task passed to cacheTask does not name a voucher: the id returned
    // next must have been read from the stored row.
    db->execute("UPDATE local_posting_tasks SET local_voucher_id = ? WHERE posting_id = 'P-C'", {voucher});
    EXPECT_EQ(PostingTaskCache::cacheTask(*db, task, PostingTaskCache::taskJsonOf(task), "P-C", taxId, "2024-03").voucherId, voucher);
    // Once the voucher is in the recycle bin, the next caching clears the binding in the row as
    // well as in the returned value, leaving the task free to be booked again.
    db->execute("UPDATE local_vouchers SET voided = 1, deleted_at = 'x' WHERE id = ?", {voucher});
    EXPECT_EQ(PostingTaskCache::cacheTask(*db, task, PostingTaskCache::taskJsonOf(task), "P-C", taxId, "2024-03").voucherId, std::nullopt);
    EXPECT_TRUE(row("P-C").isNull("local_voucher_id"));
    // A task without a voucher and an unknown task give the same answer, so callers cannot tell
    // them apart here.
    EXPECT_EQ(PostingTaskCache::localVoucherIdOf(*db, "P-C"), std::nullopt);
    EXPECT_EQ(PostingTaskCache::localVoucherIdOf(*db, "nothing"), std::nullopt);
}

TEST_F(PostingTaskCacheTest, RecordingTheSourceFileAgain)
{
    LedgerFixture books(*db, taxId);
    const qint64 voucher = books.voucher("2024-03", "x", {dr("5602", "", "1"), cr("1001", "", "1")});
    PostingTaskCache::savePostingSourceFile(*db, "a.pdf", "/att/a.pdf", "P-S", taxId, "h1", 3, 1);
    // Puts the row in the state the steps start from: failed, with an error message, and bound to
    // a voucher whose attachment should follow the file.
    db->execute("UPDATE local_posting_tasks SET local_voucher_id = ?, error_msg = '识别失败', status = 3 WHERE posting_id = 'P-S'",
                {voucher});
    struct Step {
        const char *name;
        QString path;
        std::optional<qint64> status;
        QString expected; // path name remote status error hash | voucher attachment
    };
    // The steps run on one row and build on each other: the third expects the path left by the
    // second. Each passes an empty digest and remote id 0, which must not overwrite h1 and 3. Only
    // the move to status 1 clears the error.
    const Step steps[] = {
        {"failed again keeps the error", "/att/b.pdf", 3, "/att/b.pdf b.pdf 3 3 识别失败 h1 | /att/b.pdf"},
        {"no status changes neither", "/att/c.pdf", std::nullopt, "/att/c.pdf c.pdf 3 3 识别失败 h1 | /att/c.pdf"},
        {"a retry without a file keeps the file", "", 1, "/att/c.pdf c.pdf 3 1  h1 | /att/c.pdf"},
    };
    for (const Step &step : steps) {
        const QString name = step.path.isEmpty() ? QString() : step.path.section('/', -1);
        PostingTaskCache::savePostingSourceFile(*db, name, step.path, "P-S", taxId, "", 0, step.status);
        const SqlRow stored = row("P-S");
        // The bound voucher's attachment is read too, because a new path has to reach it, while an
        // empty path must leave it alone.
        const QString attachment = db->scalar("SELECT attachment_path FROM local_vouchers WHERE id = ?", {voucher}).toString();
        EXPECT_EQ(QString(QStringList({stored.text("source_file_path"), stored.text("source_file_name"),
                                       stored.text("remote_id"), stored.text("status"), stored.text("error_msg"),
                                       stored.text("file_hash")})
                              .join(' ')
                          + " | " + attachment),
                  step.expected)
            << step.name;
    }
}

TEST_F(PostingTaskCacheTest, FileDigestsFindOnlyWaitingAndRunningTasks)
{
    PostingTaskCache::savePostingSourceFile(*db, "a.pdf", "/a.pdf", "P-1", taxId, "abc123", 0, 1);
    // The digest matches regardless of case and padding, but only within the same company; a blank
    // digest or tax id finds nothing.
    EXPECT_TRUE(PostingTaskCache::existsPostingFileHash(*db, "  ABC123 ", " " + taxId + " "));
    EXPECT_FALSE(PostingTaskCache::existsPostingFileHash(*db, "abc123", "OTHER"));
    EXPECT_FALSE(PostingTaskCache::existsPostingFileHash(*db, " ", taxId));
    EXPECT_FALSE(PostingTaskCache::existsPostingFileHash(*db, "abc123", " "));
    // A failed task does not block its file, so the same document can be submitted again.
    db->execute("UPDATE local_posting_tasks SET status = 3");
    EXPECT_FALSE(PostingTaskCache::existsPostingFileHash(*db, "abc123", taxId));
    // Taken out of the failed state first, so that the status 3 checked below is the work of the
    // marking call.
    db->execute("UPDATE local_posting_tasks SET status = 0");
    PostingTaskCache::markPostingTaskFailedLocally(*db, "上传失败：网络异常", " P-1 ");
    EXPECT_FALSE(PostingTaskCache::existsPostingFileHash(*db, "abc123", taxId));
    EXPECT_EQ(row("P-1").text("error_msg"), "上传失败：网络异常");
    EXPECT_EQ(row("P-1").integer("status"), 3);
    PostingTaskCache::markPostingTaskFailedLocally(*db, "x", "  "); // blank: nothing
    // Unlike marking as failed, this removes the row altogether.
    PostingTaskCache::discardLocalPostingTask(*db, " P-1 ");
    EXPECT_EQ(count("local_posting_tasks"), 0);
}

TEST_F(PostingTaskCacheTest, ListingActiveTasksDropsDoneOnesAndSummariesHoldTheirLimit)
{
    const auto add = [&](const QString &id, const QString &tax, int status, const QString &updated, const QString &summary = {}) {
        db->execute("INSERT INTO local_posting_tasks (posting_id, tax_id, status, summary, period, source_file_path,"
                    " updated_at) VALUES (?, ?, ?, ?, '2024-03', '/a.pdf', ?)",
                    {id, tax, status, summary, updated});
    };
    // The updated_at values are out of step with the order of insertion, so the listing has to
    // sort by them, newest first: A3 with "4" comes before A2 with "2".
    add("A1", taxId, 2, "1");
    add("A2", taxId, 0, "2");
    add("A3", taxId, 3, "4");
    add("B1", "OTHER", 2, "3");
    std::vector<QString> ids;
    // Listing also writes: it deletes the finished tasks of the company asked for, here A1.
    for (const PostingTaskDetail &task : PostingTaskCache::listActiveLocalPostingTasks(*db, " " + taxId))
        ids.push_back(task.postingId);
    EXPECT_EQ(ids, (std::vector<QString>{"A3", "A2"}));
    EXPECT_EQ(count("local_posting_tasks", "status = 2"), 1); // the other company's stays
    // Without a company the clean-up covers all of them, so B1 goes too.
    PostingTaskCache::listActiveLocalPostingTasks(*db, std::nullopt);
    EXPECT_EQ(count("local_posting_tasks", "status = 2"), 0);

    // Sixty rows exceed the cap of 50. The limit is held between 1 and 50: 0 gives one row and 80
    // gives fifty.
    for (int i = 0; i < 60; ++i)
        add(QStringLiteral("S%1").arg(i), taxId, 1, QStringLiteral("5-%1").arg(i, 2, 10, QChar('0')), "银行回单");
    add("S_%", taxId, 1, "6", "100%_对账");
    EXPECT_EQ(PostingTaskCache::listLocalPostingTaskSummaries(*db, "", 0, std::nullopt, std::nullopt, taxId).size(), 1u);
    EXPECT_EQ(PostingTaskCache::listLocalPostingTaskSummaries(*db, "", 80, std::nullopt, std::nullopt, taxId).size(), 50u);
    // Read as wildcards, "%_" would match the sixty other rows as well, and the result would fill
    // the limit instead of holding one row.
    const std::vector<QVariantMap> percent = PostingTaskCache::listLocalPostingTaskSummaries(*db, "%_", 50, "2024-03", 1, taxId);
    ASSERT_EQ(percent.size(), 1u); // "%" and "_" are matched as themselves
    // The summary tells whether there is a source file but does not give its path. The status must
    // be a qint64, as the maps are compared with their value types.
    EXPECT_EQ(percent[0], (QVariantMap{{"posting_id", "S_%"}, {"status", qint64(1)}, {"summary", "100%_对账"},
                                       {"error_msg", ""}, {"balanced", false}, {"period", "2024-03"},
                                       {"source_file_name", ""}, {"has_source_file", true}, {"updated_at", "6"}}));
    // The rows with 银行 in their summary are all in 2024-03, so the period filter alone empties
    // this result.
    EXPECT_EQ(PostingTaskCache::listLocalPostingTaskSummaries(*db, "银行", 50, " 2024-04 ", std::nullopt, taxId).size(), 0u);
}

} // namespace
