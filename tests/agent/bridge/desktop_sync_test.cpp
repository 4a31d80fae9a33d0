/*
 * Queues finished postings on the test server and checks what the bridge's sync pass makes of
 * them: vouchers in the ledger, source files in the owner's attachment folder, and
 * acknowledgements that take an item off the server's pending list. The helpers build the server's
 * JSON and read vouchers and files back, so each test compares both sides. A tick runs the sync
 * pass first, then the relayed requests, then the job listing, and the tests wait for one of the
 * later calls to know that a pass has ended. Attachments go to a temporary data folder that lasts
 * for one test.
 */
#include "desktop_bridge_fixture.h"

#include "local/attachment_store.h"
#include "local/books_hold.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>

namespace {

using Call = AgentDeskServer::Call;

class DesktopSyncTest : public DesktopBridgeTest {
protected:
    // The data folder is redirected before the bridge starts, so that no attachment lands in the
    // real one. The owner uid must match the user 7 the base fixture bound the ledger to. The
    // server's company list names only taxX, a company the ledger does not know yet.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        AttachmentStore::setCurrentOwnerUid(7);
        desk.setCompanies(QJsonArray{QJsonObject{{"company_name", "温州丙有限公司"}, {"tax_id", taxX}}});
    }

    // The owner uid and the environment variable belong to the whole process, so they are put back
    // for the tests that run after this one.
    void TearDown() override
    {
        AttachmentStore::setCurrentOwnerUid(0);
        qputenv("XDG_DATA_HOME", previousDataHome);
    }

    static constexpr const char *taxX = "91330300SYNCNEW0X";

    // A balanced posting of 30: class_side 0 is the debit line on 6602, class_side 1 the credit
    // line on 1002. The default status 2 is imported, while status 1 leaves the item pending.
    static QJsonObject task(const QString &postingId, const QString &taxId, int status = 2)
    {
        return {{"id", 500}, {"posting_id", postingId}, {"tax_id", taxId}, {"status", status}, {"balanced", true},
                {"entries", QJsonArray{QJsonObject{{"class_id", "6602"}, {"class_name", "管理费用"}, {"class_side", 0},
                                                   {"amount", "30"}, {"resume", "办公费"}},
                                       QJsonObject{{"class_id", "1002"}, {"class_name", "银行存款"}, {"class_side", 1},
                                                   {"amount", "30"}, {"resume", "办公费"}}}}};
    }

    // The envelope around a posting. has_file is true even without an upload id, so whether a
    // download is tried depends on upload_id alone: a blank one fetches nothing.
    static QJsonObject item(const QString &syncId, const QString &postingId, const QJsonObject &posting,
                            const QString &period = QStringLiteral("2024-03"), const QString &uploadId = {},
                            const QString &fileName = {}, const QString &taxId = taxA)
    {
        return {{"sync_id", syncId},       {"tax_id", taxId},         {"period", period},
                {"posting_id", postingId}, {"upload_id", uploadId},   {"has_file", true},
                {"file_name", fileName},   {"posting", posting}};
    }

    // "period attachment" of each voucher of the posting, the attachment relative to the owner's folder.
    QStringList vouchersOf(const QString &postingId)
    {
        auto reading = ledger.withDb([postingId](SqliteDatabase &db) {
            return db.query(QStringLiteral("SELECT period, attachment_path FROM local_vouchers WHERE posting_id = ? ORDER BY id"),
                            {postingId});
        });
        // Both sides are made canonical so that a symbolic link in the temporary path cannot turn
        // the relative path into one full of parent steps. A canonical path is empty for a file
        // that does not exist, so a path in the result also proves that the file is on disk.
        const QString root = QDir(AttachmentStore::rootPathForOwner()).canonicalPath();
        QStringList texts;
        for (const SqlRow &row : await(std::move(reading))) {
            const QString path = row.text(QStringLiteral("attachment_path"));
            const QString inside = path.isEmpty() ? QString() : QDir(root).relativeFilePath(QFileInfo(path).canonicalFilePath());
            // Without an attachment the text would end in a space; trimming leaves just the
            // period, such as "2024-03".
            texts << QString(row.text(QStringLiteral("period")) + u' ' + inside).trimmed();
        }
        return texts;
    }

    QStringList storedFiles() const
    {
        QStringList files;
        QDirIterator it(AttachmentStore::rootPathForOwner(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(AttachmentStore::rootPathForOwner()).relativeFilePath(it.next());
        // Directory iteration has no fixed order, so the list is sorted before it is compared.
        files.sort();
        return files;
    }

    void runUntilAcked(int acks)
    {
        bridge->start();
        // At least this many, since more may land during the wait; callers check the exact outcome
        // through the server's pending list.
        ASSERT_TRUE(runUntil([&] { return desk.count(Call::ack) >= acks; }));
        settle();
    }

    QTemporaryDir home;
    QByteArray previousDataHome;
};

TEST_F(DesktopSyncTest, FinishedPostingsAreImportedWithTheirFilesAndAcknowledged)
{
    // Differs from the 2024-03 of the items, so the result shows which period was used. Only S4,
    // whose own period is blank, falls back to the session's and is booked in 2024-05.
    session.setPeriod(QStringLiteral("2024-05"));
    desk.addSync(item("S1", "P1", task("P1", taxA, 1)));
    desk.addSync(item("S2", "P2", task("P2", taxA), "2024-03", "  ", "none.pdf"));
    // The server has no content for this upload: the download fails, yet the posting is imported
    // without an attachment and acknowledged.
    desk.addSync(item("S3", "P3", task("P3", taxA), "2024-03", "U-missing", "lost.pdf"));
    desk.addSync(item("S4", "P4", task("P4", taxA), "  "));
    // The blanks around the tax id must be trimmed, otherwise the new company would not be found
    // under taxX below.
    desk.addSync(item("S5", "P5", task("P5", taxX), "2024-03", {}, {}, QStringLiteral("  ") + taxX + " "));
    // From here to S9 the file name tries to leave the posting's folder. What is stored is the
    // last path component with a backslash turned into an underscore, and ".." becomes
    // attachment.bin.
    desk.addSync(item("S6", "P6", task("P6", taxA), "2024-03", "U6", "../../x.pdf"), "six");
    desk.addSync(item("S7", "P7", task("P7", taxA), "2024-03", "U7", ".."), "seven");
    desk.addSync(item("S8", "P8", task("P8", taxA), "2024-03", "U8", "/etc/passwd"), "eight");
    desk.addSync(item("S9", "P9", task("P9", taxA), "2024-03", "U9", "a\\b"), "nine");
    desk.addSync(item("S10", "P10", task("P10", "  "), "2024-03", "U10", "blank.pdf", QStringLiteral("  ")), "ten");
    // Nine of the ten items: S2 to S10. The refused S10 is acknowledged too, so it is not listed
    // again, while the unfinished S1 gets no acknowledgement.
    runUntilAcked(9);

    EXPECT_EQ(desk.pendingSyncs(), QStringList{"S1"});
    EXPECT_EQ(desk.count(Call::download), 5); // U-missing and U6 to U9
    struct Expected {
        const char *postingId;
        QStringList vouchers;
    };
    const QString a = QString::fromLatin1(taxA);
    const Expected expected[] = {
        {"P1", {}},
        {"P2", {"2024-03"}},
        {"P3", {"2024-03"}},
        {"P4", {"2024-05"}},
        {"P5", {"2024-03"}},
        {"P6", {"2024-03 " + a + "/P6/x.pdf"}},
        {"P7", {"2024-03 " + a + "/P7/attachment.bin"}},
        {"P8", {"2024-03 " + a + "/P8/passwd"}},
        {"P9", {"2024-03 " + a + "/P9/a_b"}},
        {"P10", {}}, // no company: refused, its file not fetched
    };
    for (const Expected &e : expected)
        EXPECT_EQ(vouchersOf(e.postingId), e.vouchers) << e.postingId;
    // One file each for P6 to P9; the failed download of U-missing leaves nothing behind.
    EXPECT_EQ(storedFiles().size(), 4) << storedFiles().join(' ').toStdString();

    // The new company is known by the server's name.
    const std::optional<QVariantMap> added = await(ledger.getLocalCompany(taxX));
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->value("company_name").toString(), "温州丙有限公司");
}

TEST_F(DesktopSyncTest, AFailedImportStaysPendingUntilItSucceeds)
{
    desk.addSync(item("S1", "P1", task("P1", taxA)));
    // Planted after the books are open: every voucher insert now fails.
    auto planting = ledger.withDb([](SqliteDatabase &db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_vouchers BEFORE INSERT ON local_vouchers "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    await(std::move(planting));
    bridge->start();
    // The job listing comes after the sync pass in a tick, so its arrival shows both that the pass
    // is over and that the failed import did not stop the tick.
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::syncs) == 1 && desk.count(Call::list) == 1; }));
    settle();
    EXPECT_EQ(desk.count(Call::ack), 0);
    EXPECT_EQ(desk.pendingSyncs(), QStringList{"S1"});
    EXPECT_TRUE(vouchersOf("P1").isEmpty());

    auto lifting = ledger.withDb([](SqliteDatabase &db) { db.execute(QStringLiteral("DROP TRIGGER refuse_vouchers")); });
    await(std::move(lifting));
    // Nothing is queued again: the server still lists S1, and the next tick's pass is enough to
    // retry it.
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::ack) == 1; }));
    EXPECT_TRUE(desk.pendingSyncs().isEmpty());
    EXPECT_EQ(vouchersOf("P1"), QStringList{"2024-03"});
}

TEST_F(DesktopSyncTest, AFailedAcknowledgementImportsNothingTwiceAndStoresOneFile)
{
    desk.addSync(item("S1", "P1", task("P1", taxA), "2024-03", "U1", "bill.pdf"), "bill");
    desk.setFailing(Call::ack);
    bridge->start();
    // The refused call counts as well, so the import is already done here and only the
    // acknowledgement is missing.
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::ack) == 1; }));
    settle();
    EXPECT_EQ(desk.pendingSyncs(), QStringList{"S1"});

    desk.setFailing(Call::ack, false);
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::ack) == 2; }));
    settle();
    EXPECT_TRUE(desk.pendingSyncs().isEmpty());
    EXPECT_EQ(vouchersOf("P1"), QStringList{"2024-03 " + QString::fromLatin1(taxA) + "/P1/bill.pdf"});
    EXPECT_EQ(storedFiles(), QStringList{QString::fromLatin1(taxA) + "/P1/bill.pdf"});
    // The second pass finds the posting already in the books before it fetches anything, so it
    // acknowledges without another download.
    EXPECT_EQ(desk.count(Call::download), 1);
}

// While a restore or a clear holds the books the bridge neither imports nor runs jobs; the first
// tick after the hold does both.
TEST_F(DesktopSyncTest, NothingIsImportedNorRunWhileTheBooksAreHeld)
{
    desk.addSync(item("S1", "P1", task("P1", taxA), "2024-03", "U1", "bill.pdf"), "bill");
    std::optional<BooksHold> hold = await(ledger.holdBooks());
    bridge->start();
    // The relayed requests are still polled under the hold, which makes them the sign that a tick
    // took place. The sync list is not even asked for.
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::relays) >= 1; }));
    settle();
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::relays) >= 2; }));
    settle();
    EXPECT_EQ(desk.count(Call::syncs), 0);
    EXPECT_EQ(desk.count(Call::list), 0);
    EXPECT_TRUE(storedFiles().isEmpty());

    hold.reset();
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::ack) == 1 && desk.count(Call::list) >= 1; }));
    EXPECT_EQ(vouchersOf("P1"), QStringList{"2024-03 " + QString::fromLatin1(taxA) + "/P1/bill.pdf"});
}

// The books become held (a restore or a clear begins), or other books are opened, while a posting's
// file is fetched: neither the file nor the posting goes into any books, and the item is not
// acknowledged, so the server lists it again.
TEST_F(DesktopSyncTest, APostingWhoseBooksChangedWhileItsFileWasFetchedIsNeitherImportedNorAcknowledged)
{
    desk.addSync(item("S1", "P1", task("P1", taxA), "2024-03", "U1", "bill.pdf"), "bill");
    // Keeps the download open long enough for the hold, and later the change of owner, to take
    // effect before the file arrives.
    desk.setDelay(Call::download, std::chrono::milliseconds(1000));
    bridge->start();
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::download) == 1; }));
    std::optional<BooksHold> hold = await(ledger.holdBooks());
    // The relayed requests are polled once the sync pass has ended.
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::relays) == 1; }));
    EXPECT_EQ(desk.count(Call::ack), 0);
    EXPECT_EQ(desk.pendingSyncs(), QStringList{"S1"});
    EXPECT_TRUE(storedFiles().isEmpty()) << storedFiles().join(' ').toStdString();
    hold.reset();
    EXPECT_TRUE(vouchersOf("P1").isEmpty());

    // Another user's books opened meanwhile.
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::download) == 2; }));
    await(ledger.bindOwner(8));
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::relays) == 2; }));
    EXPECT_EQ(desk.count(Call::ack), 0);
    EXPECT_TRUE(storedFiles().isEmpty()) << storedFiles().join(' ').toStdString();
    // Reads the books of user 8, now open; after the rebinding below the same query reads those of
    // user 7. The posting must be in neither.
    EXPECT_TRUE(vouchersOf("P1").isEmpty());
    await(ledger.bindOwner(7));
    EXPECT_TRUE(vouchersOf("P1").isEmpty());

    // Left alone, the next pass imports it with its file.
    desk.setDelay(Call::download, std::chrono::milliseconds(0));
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::ack) == 1; }));
    EXPECT_EQ(vouchersOf("P1"), QStringList{"2024-03 " + QString::fromLatin1(taxA) + "/P1/bill.pdf"});
}

// A posting whose voucher was deleted for good, its stored source file with it, comes again: its bank
// flow stayed in the books, yet the posting is booked again and its file fetched once more.
TEST_F(DesktopSyncTest, APostingSyncedAgainAfterItsVoucherWasDeletedForGoodGetsItsFileAgain)
{
    QJsonObject posting = task("P1", taxA);
    // The bank flow is the part that outlives the voucher. If a leftover flow counted as proof of
    // an earlier import, the posting would be skipped when it comes again.
    posting["bank_flows"] = QJsonArray{QJsonObject{{"trade_date", "2024-03-05"}, {"amount", 30}, {"resume", "办公费"}}};
    desk.addSync(item("S1", "P1", posting, "2024-03", "U1", "bill.pdf"), "bill");
    runUntilAcked(1);
    const QString stored = "2024-03 " + QString::fromLatin1(taxA) + "/P1/bill.pdf";
    ASSERT_EQ(vouchersOf("P1"), QStringList{stored});
    auto reading = ledger.withDb([](SqliteDatabase &db) {
        return db.scalar(QStringLiteral("SELECT id FROM local_vouchers WHERE posting_id = 'P1'")).toLongLong();
    });
    const qint64 voucherId = await(std::move(reading));
    await(ledger.moveVoucherToTrash(QStringLiteral("会计"), voucherId));
    // Deleting for good takes the voucher out of the trash and removes its stored file, which the
    // next assertion confirms.
    await(ledger.permanentlyDeleteVoucher(QStringLiteral("会计"), voucherId));
    ASSERT_TRUE(storedFiles().isEmpty());

    // A new sync id for the same posting and upload. The bridge is still running from
    // runUntilAcked(), so one more tick picks it up.
    desk.addSync(item("S2", "P1", posting, "2024-03", "U1", "bill.pdf"));
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::ack) == 2; }));
    settle();
    EXPECT_EQ(desk.count(Call::download), 2);
    EXPECT_EQ(vouchersOf("P1"), QStringList{stored});
    EXPECT_EQ(storedFiles(), QStringList{QString::fromLatin1(taxA) + "/P1/bill.pdf"});
    auto flows = ledger.withDb([](SqliteDatabase &db) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_bank_flows")).toLongLong();
    });
    // The flow kept from the first import is recognised, so booking the posting again does not add
    // a second one.
    EXPECT_EQ(await(std::move(flows)), 1);
}

} // namespace
