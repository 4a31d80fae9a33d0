#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/posting/posting_import.h"

#include "support/posting_crash_task.h"

#include <QCoreApplication>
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

} // namespace
