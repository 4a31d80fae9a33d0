#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/posting/posting_import.h"
#include "local/posting/posting_task_cache.h"
#include "local/trash/voucher_trash.h"

#include "support/posting_crash_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Starts the importer, lets it finish a few tasks, then kills it (SIGKILL) in the middle of the
// next. Returns the posting ids it reported as imported.
QStringList importAndKill(const QString &path, const QString &prefix, int importedBeforeKill)
{
    QProcess importer;
    importer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvane_posting_importer"), {path, prefix});
    EXPECT_TRUE(importer.waitForStarted(10000));
    QStringList ids;
    QByteArray pending;
    while (ids.size() < importedBeforeKill && importer.state() == QProcess::Running) {
        importer.waitForReadyRead(100);
        pending += importer.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            ids << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
    }
    QThread::usleep(QRandomGenerator::global()->bounded(5000));
    importer.kill();
    importer.waitForFinished(10000);
    EXPECT_EQ(importer.exitStatus(), QProcess::CrashExit) << importer.readAllStandardError().toStdString();
    return ids;
}

qint64 countOf(SqliteDatabase &db, const QString &sql, const QString &postingId)
{
    return db.scalar(sql, {postingId}).toLongLong();
}

TEST(PostingImportCrashTest, AKilledImportLeavesEveryTaskWholeOrAbsent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ledger.db"));
    openLedgerDatabase(path); // created at the current version before the importers start

    QStringList reported;
    QStringList prefixes;
    for (int round = 0; round < 4; ++round) {
        prefixes << QStringLiteral("R%1-").arg(round);
        reported += importAndKill(path, prefixes.last(), 2 + QRandomGenerator::global()->bounded(6));
    }
    ASSERT_FALSE(reported.isEmpty());

    const auto db = openLedgerDatabase(path);
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Every task that reached the books at all: its vouchers, lines, flows and items, all of them.
    QStringList stored;
    for (const SqlRow &row : db->query(QStringLiteral("SELECT DISTINCT source_posting_id AS id FROM local_bank_flows"
                                                      " UNION SELECT DISTINCT source_posting_id FROM local_open_items"
                                                      " UNION SELECT DISTINCT posting_id FROM local_vouchers"
                                                      " WHERE posting_id NOT LIKE '%#%' AND posting_id != ''")))
        stored << row.text(QStringLiteral("id"));
    for (const QString &id : reported)
        EXPECT_TRUE(stored.contains(id)) << "reported task " << id.toStdString() << " is missing";
    const auto vouchersOf = QStringLiteral("SELECT COUNT(*) FROM local_vouchers WHERE substr(posting_id, 1, length(?1) + 1) = ?1 || '#'");
    for (const QString &id : stored) {
        EXPECT_EQ(countOf(*db, vouchersOf, id), 3) << id.toStdString();
        EXPECT_EQ(countOf(*db, QStringLiteral("SELECT COUNT(*) FROM local_voucher_entries e JOIN local_vouchers v"
                                              " ON v.id = e.voucher_id WHERE substr(v.posting_id, 1, length(?1) + 1) = ?1 || '#'"),
                          id),
                  6)
            << id.toStdString();
        EXPECT_EQ(countOf(*db, QStringLiteral("SELECT COUNT(*) FROM local_bank_flows WHERE source_posting_id = ?"), id), 3)
            << id.toStdString();
        EXPECT_EQ(countOf(*db, QStringLiteral("SELECT COUNT(*) FROM local_open_items WHERE source_posting_id = ?"), id), 2)
            << id.toStdString();
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM local_voucher_entries WHERE voucher_id NOT IN"
                                        " (SELECT id FROM local_vouchers)")).toLongLong(), 0);

    // Importing every task again, those the kills cut short included, leaves one set per task.
    QStringList everyTask;
    for (const QString &prefix : prefixes) {
        for (int i = 0; i < 12; ++i)
            everyTask << prefix + QString::number(i);
    }
    for (const QString &id : everyTask)
        PostingImport::syncPostingTask(*db, postingCrashTask(id), std::nullopt, QStringLiteral("2024-03"));
    for (const QString &id : everyTask) {
        EXPECT_EQ(countOf(*db, vouchersOf, id), 3) << id.toStdString();
        EXPECT_EQ(countOf(*db, QStringLiteral("SELECT COUNT(*) FROM local_bank_flows WHERE source_posting_id = ?"), id), 3)
            << id.toStdString();
        EXPECT_EQ(countOf(*db, QStringLiteral("SELECT COUNT(*) FROM local_open_items WHERE source_posting_id = ?"), id), 2)
            << id.toStdString();
    }
    // The bank subject the vouchers used reached the chart, also for a task killed before it did.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM local_company_subjects WHERE class_id = '1002001'")).toLongLong(), 1);
}

// Everything an import leaves, as text: vouchers with their lines, flows with their links, open
// items with what is left of them, bank subjects and fixed assets; no timestamps, no row ids.
QStringList booksText(SqliteDatabase &db)
{
    QStringList texts;
    for (const SqlRow &voucher : db.query(QStringLiteral("SELECT * FROM local_vouchers ORDER BY id"))) {
        QStringList lines;
        for (const SqlRow &row : db.query(QStringLiteral("SELECT * FROM local_voucher_entries WHERE voucher_id = ? ORDER BY line_no"),
                                          {voucher.integer(QStringLiteral("id"))}))
            lines << row.text(QStringLiteral("class_id")) + QLatin1Char(' ') + row.text(QStringLiteral("class_side"))
                         + QLatin1Char(' ') + row.text(QStringLiteral("amount"));
        texts << QStringLiteral("voucher %1 %2 %3 %4 | %5")
                     .arg(voucher.text(QStringLiteral("voucher_no")), voucher.text(QStringLiteral("date_record")),
                          voucher.text(QStringLiteral("posting_id")), voucher.text(QStringLiteral("resume")), lines.join(QStringLiteral("; ")));
    }
    for (const SqlRow &row : db.query(QStringLiteral("SELECT f.amount, f.resume, f.source_posting_id, v.voucher_no FROM local_bank_flows f"
                                                     " LEFT JOIN local_vouchers v ON v.id = f.voucher_id ORDER BY f.id")))
        texts << QStringLiteral("flow %1 %2 %3 -> %4")
                     .arg(row.text(QStringLiteral("amount")), row.text(QStringLiteral("resume")),
                          row.text(QStringLiteral("source_posting_id")), row.text(QStringLiteral("voucher_no")));
    for (const SqlRow &row : db.query(QStringLiteral("SELECT item_type, amount, remaining, status, source_posting_id"
                                                     " FROM local_open_items ORDER BY id")))
        texts << QStringLiteral("item %1 %2 %3 %4 %5")
                     .arg(row.text(QStringLiteral("item_type")), row.text(QStringLiteral("amount")), row.text(QStringLiteral("remaining")),
                          row.text(QStringLiteral("status")),
                          row.text(QStringLiteral("source_posting_id")).startsWith(QStringLiteral("accrue_")) ? QStringLiteral("accrued")
                                                                                                               : row.text(QStringLiteral("source_posting_id")));
    for (const SqlRow &row : db.query(QStringLiteral("SELECT class_id, class_name_two FROM local_company_subjects ORDER BY class_id")))
        texts << QStringLiteral("subject %1 %2").arg(row.text(QStringLiteral("class_id")), row.text(QStringLiteral("class_name_two")));
    for (const SqlRow &row : db.query(QStringLiteral("SELECT name, original_value FROM local_fixed_assets ORDER BY id")))
        texts << QStringLiteral("asset %1 %2").arg(row.text(QStringLiteral("name")), row.text(QStringLiteral("original_value")));
    return texts;
}

// Runs the importer on one task of the kind, killed right after its commit number `commits`.
// True when it was killed, false when the import ended first.
bool importKilledAfterCommit(const QString &path, const QString &kind, int commits)
{
    QProcess importer;
    importer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvane_posting_importer"),
                   {path, QStringLiteral("P-1"), kind, QString::number(commits)});
    EXPECT_TRUE(importer.waitForFinished(30000));
    if (importer.exitStatus() == QProcess::NormalExit) {
        EXPECT_EQ(importer.readAllStandardOutput(), QByteArray("done\n")) << importer.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

ImportPostingResult syncKind(SqliteDatabase &db, const QString &kind)
{
    return *PostingImport::syncPostingTask(db, postingCrashTaskOfKind(kind, QStringLiteral("P-1")), std::nullopt,
                                           QStringLiteral("2024-03"));
}

// Whatever a task carries (lines, flows, open items or all of them), synced twice, or imported
// again after the import was killed right after any one of its transactions, it leaves one set of
// records: the books equal those of one import that ran to its end, write-offs included.
TEST(PostingImportCrashTest, ATaskKilledAfterAnyOfItsTransactionsIsBookedOnceWhenImportedAgain)
{
    for (const QString kind : {"lines", "flows", "items", "all"}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("once.db"));
        QStringList once;
        {
            const auto db = openLedgerDatabase(path);
            syncKind(*db, kind);
            once = booksText(*db);
            syncKind(*db, kind);
            EXPECT_EQ(booksText(*db), once) << kind.toStdString() << ": synced twice";
        }
        ASSERT_GT(once.size(), 1) << kind.toStdString();

        int kills = 0;
        for (int commits = 1; commits < 40; ++commits) {
            const QString killed = dir.filePath(QStringLiteral("killed-%1.db").arg(commits));
            openLedgerDatabase(killed); // created at the current version before the importer starts
            if (!importKilledAfterCommit(killed, kind, commits))
                break;
            ++kills;
            const auto db = openLedgerDatabase(killed);
            EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            syncKind(*db, kind);
            EXPECT_EQ(booksText(*db), once) << kind.toStdString() << ": killed after commit " << commits;
            syncKind(*db, kind);
            EXPECT_EQ(booksText(*db), once) << kind.toStdString() << ": killed after commit " << commits << ", synced twice";
        }
        EXPECT_GE(kills, 2) << kind.toStdString();
    }
}

// The task's vouchers moved to the recycle bin, or deleted for good, after its flows were written
// off; then the task imported again and killed right after any one of its transactions. At every
// kill its statement lines are in the books once, and its live vouchers are none (the booked line
// still with its old voucher) or the whole new set (the booked line with its new voucher); the
// import done once more leaves the books of a re-import that ran to its end.
TEST(PostingImportCrashTest, AReimportKilledAfterAnyOfItsTransactionsBooksTheTaskOnce)
{
    const QString live = QStringLiteral(" (v.deleted_at IS NULL OR v.deleted_at = '')");
    const QString ownVouchers = QStringLiteral(" v.posting_id IN ('P-1#A', 'P-1#B', 'P-1#BF1')");
    const auto liveVouchersOfTheTask = [&](SqliteDatabase &db) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_vouchers v WHERE") + ownVouchers + QStringLiteral(" AND") + live)
            .toLongLong();
    };
    for (const bool deletedForGood : {false, true}) {
        const std::string state = deletedForGood ? "deleted for good" : "in the bin";
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("base.db"));
        {
            const auto db = openLedgerDatabase(base);
            syncKind(*db, QStringLiteral("all"));
            for (const SqlRow &row : db->query(QStringLiteral("SELECT id FROM local_vouchers v WHERE") + ownVouchers)) {
                VoucherTrash::moveToTrash(*db, QStringLiteral("会计"), row.integer(QStringLiteral("id")));
                if (deletedForGood)
                    VoucherTrash::purge(*db, QStringLiteral("会计"), row.integer(QStringLiteral("id")));
            }
        }
        ASSERT_FALSE(QFile::exists(base + QStringLiteral("-wal"))); // the file alone holds the books
        QStringList once;
        {
            const QString whole = dir.filePath(QStringLiteral("whole.db"));
            ASSERT_TRUE(QFile::copy(base, whole));
            const auto db = openLedgerDatabase(whole);
            syncKind(*db, QStringLiteral("all"));
            once = booksText(*db);
            EXPECT_EQ(liveVouchersOfTheTask(*db), 3) << state;
        }

        int kills = 0;
        for (int commits = 1; commits < 40; ++commits) {
            const QString killed = dir.filePath(QStringLiteral("killed-%1.db").arg(commits));
            ASSERT_TRUE(QFile::copy(base, killed));
            if (!importKilledAfterCommit(killed, QStringLiteral("all"), commits))
                break;
            ++kills;
            const auto db = openLedgerDatabase(killed);
            EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM local_bank_flows")).toLongLong(), 3)
                << state << ", killed after commit " << commits;
            const qint64 liveVouchers = liveVouchersOfTheTask(*db);
            const qint64 flowsWithLiveVouchers =
                db->scalar(QStringLiteral("SELECT COUNT(*) FROM local_bank_flows f JOIN local_vouchers v ON v.id = f.voucher_id WHERE")
                           + live)
                    .toLongLong();
            EXPECT_EQ(QString(QString::number(liveVouchers) + QLatin1Char('/') + QString::number(flowsWithLiveVouchers)),
                      liveVouchers == 0 ? QStringLiteral("0/2") : QStringLiteral("3/3"))
                << state << ", killed after commit " << commits;
            syncKind(*db, QStringLiteral("all"));
            EXPECT_EQ(booksText(*db), once) << state << ", killed after commit " << commits;
        }
        EXPECT_GE(kills, 2) << state;
    }
}

// A task the posting screen keeps waiting in its cache, imported and killed right after any one of
// its transactions: the cache row goes in the same transaction as the records come, so at every kill
// the task either still waits, untouched and with nothing of it in the books, or is gone from the
// cache with its records in the books; never waiting beside them, nor marked done without them.
TEST(PostingImportCrashTest, TheCachedTaskLeavesTheCacheInTheTransactionOfItsRecords)
{
    const QString taxId = postingCrashTask(QStringLiteral("P-1")).taxId;
    const QString recordsOfTheTask =
        QStringLiteral("SELECT (SELECT COUNT(*) FROM local_vouchers WHERE posting_id = 'P-1' OR posting_id LIKE 'P-1#%')"
                       " + (SELECT COUNT(*) FROM local_bank_flows WHERE source_posting_id = 'P-1')"
                       " + (SELECT COUNT(*) FROM local_opening_balances WHERE source_posting_id = 'P-1')");
    for (const QString kind : {"lines", "flows", "opening", "all"}) {
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("base.db"));
        {
            const auto db = openLedgerDatabase(base);
            PostingTaskCache::savePostingSourceFile(*db, QStringLiteral("P-1.pdf"), QString(), QStringLiteral("P-1"), taxId,
                                                    QString(), 0, 1);
        }
        int kills = 0;
        for (int commits = 1; commits < 40; ++commits) {
            const QString killed = dir.filePath(QStringLiteral("killed-%1.db").arg(commits));
            ASSERT_TRUE(QFile::copy(base, killed));
            if (!importKilledAfterCommit(killed, kind, commits))
                break;
            ++kills;
            const auto db = openLedgerDatabase(killed);
            const std::optional<SqlRow> row =
                db->queryOne(QStringLiteral("SELECT status, local_voucher_id FROM local_posting_tasks WHERE posting_id = 'P-1'"));
            const qint64 records = db->scalar(recordsOfTheTask).toLongLong();
            EXPECT_EQ(row.has_value(), records == 0) << kind.toStdString() << ", killed after commit " << commits;
            if (row) {
                EXPECT_EQ(row->integer(QStringLiteral("status")), 1) << kind.toStdString() << ", killed after commit " << commits;
                EXPECT_TRUE(row->isNull(QStringLiteral("local_voucher_id")));
            }
            syncKind(*db, kind);
            EXPECT_FALSE(db->queryOne(QStringLiteral("SELECT 1 FROM local_posting_tasks WHERE posting_id = 'P-1'")));
            EXPECT_GT(db->scalar(recordsOfTheTask).toLongLong(), 0);
        }
        EXPECT_GE(kills, 1) << kind.toStdString();
    }
}

// Killed after the import's records were committed and before the automatic write-off settled any
// flow, the import done again writes the flows off and says so.
TEST(PostingImportCrashTest, AWriteOffCutShortByAKillRunsWhenTheTaskIsImportedAgain)
{
    for (const QString kind : {"flows", "all"}) {
        QTemporaryDir dir;
        int killsBeforeTheWriteOff = 0;
        for (int commits = 1; commits < 40; ++commits) {
            const QString path = dir.filePath(QStringLiteral("killed-%1.db").arg(commits));
            openLedgerDatabase(path);
            if (!importKilledAfterCommit(path, kind, commits))
                break;
            const auto db = openLedgerDatabase(path);
            const qint64 flows = db->scalar(QStringLiteral("SELECT COUNT(*) FROM local_bank_flows")).toLongLong();
            const qint64 waiting = db->scalar(QStringLiteral("SELECT COUNT(*) FROM local_bank_flows WHERE voucher_id IS NULL")).toLongLong();
            if (flows == 0 || waiting < 2)
                continue; // before the records, or the write-off had begun
            ++killsBeforeTheWriteOff;
            const ImportPostingResult again = syncKind(*db, kind);
            EXPECT_TRUE(again.message.contains(QStringLiteral("，已自动核销 2 笔")))
                << kind.toStdString() << " after commit " << commits << ": " << again.message.toStdString();
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM local_bank_flows WHERE voucher_id IS NULL")).toLongLong(), 0)
                << kind.toStdString() << " after commit " << commits;
        }
        EXPECT_GE(killsBeforeTheWriteOff, 1) << kind.toStdString();
    }
}

} // namespace
