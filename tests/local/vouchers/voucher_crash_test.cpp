/*
 * Kills a separate writer process at a random moment while it saves vouchers, then checks that the
 * ledger holds only whole ones. runAndKill collects the ids the writer prints, one per line, and
 * the test repeats this four times on the same file before comparing the stored vouchers, lines
 * and audit rows with those ids.
 */
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"
#include "util/user_error.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

constexpr int linesPerVoucher = 40;

// Starts the writer, lets it commit a few vouchers, then kills it (SIGKILL) while it saves the
// next one. Returns the ids the writer reported as committed.
QList<qint64> runAndKill(const QString &path, int committedBeforeKill)
{
    QProcess writer;
    writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvane_voucher_writer"),
                 {path, QString::number(linesPerVoucher)});
    EXPECT_TRUE(writer.waitForStarted(10000));
    QList<qint64> ids;
    // Holds the bytes after the last newline, because a read can end in the middle of an id. With
    // "12\n1" the loop takes 12 and keeps "1" until the rest arrives.
    QByteArray pending;
    // The state is checked as well, so a writer that ends by itself does not keep the loop
    // running. The exit status below then tells that case from a kill.
    while (ids.size() < committedBeforeKill && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(100);
        pending += writer.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            ids << pending.left(end).toLongLong();
            pending.remove(0, end + 1);
        }
    }
    // Waits 0 to 2999 microseconds, so the kill falls at a different point of the writer's work
    // from run to run.
    QThread::usleep(QRandomGenerator::global()->bounded(3000));
    writer.kill();
    writer.waitForFinished(10000);
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit) << writer.readAllStandardError().toStdString();
    return ids;
}

TEST(VoucherCrashTest, KilledWriterLeavesOnlyWholeVouchers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ledger.db"));
    openLedgerDatabase(path); // created at the current version before the writers race for it

    QList<qint64> committed;
    // Each round waits for 3 to 12 reported vouchers, and a later round continues on the file the
    // killed writer left.
    for (int round = 0; round < 4; ++round)
        committed += runAndKill(path, 3 + QRandomGenerator::global()->bounded(10));
    ASSERT_FALSE(committed.isEmpty());

    const auto db = openLedgerDatabase(path);
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const std::vector<LocalVoucher> vouchers = Vouchers::listVouchers(*db, QStringLiteral("CRASH"));
    // More may be stored than reported, since the kill can fall after a commit but before its id
    // has been read here.
    EXPECT_GE(vouchers.size(), size_t(committed.size())) << "a reported voucher was lost";
    QSet<qint64> stored;
    // The list puts the highest number first, so with 20 vouchers the loop expects 20 down to 1.
    qint64 expectedNo = qint64(vouchers.size());
    for (const LocalVoucher &voucher : vouchers) {
        stored.insert(voucher.id);
        EXPECT_EQ(voucher.voucherNo, expectedNo--) << "numbers run without gaps or repeats";
        // This has to stop the test on a wrong size, because back() on the next line may not be
        // called on an empty vector.
        ASSERT_EQ(voucher.entries.size(), size_t(linesPerVoucher)) << "voucher " << voucher.id;
        EXPECT_EQ(voucher.entries.back().lineNo, linesPerVoucher);
        EXPECT_NO_THROW(Vouchers::assertBalanced(voucher.entries)) << "voucher " << voucher.id;
    }
    for (const qint64 id : committed)
        EXPECT_TRUE(stored.contains(id)) << "committed voucher " << id << " is missing";
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM local_voucher_entries WHERE voucher_id NOT IN "
                                        "(SELECT id FROM local_vouchers)")).toLongLong(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM local_audit_logs WHERE action = 'voucher_create'")).toLongLong(),
              qint64(vouchers.size()))
        << "every voucher has its audit row and no row outlives its voucher";

    // The file takes new vouchers after the crashes, numbered on from the last whole one.
    const qint64 id = Vouchers::createManualVoucher(
        *db, "2024-03-20", {{.classId = "5602", .classSide = 0, .amount = "5"}, {.classId = "1001", .classSide = 1, .amount = "5"}},
        "", "2024-03", "", QStringLiteral("CRASH"));
    EXPECT_EQ(Vouchers::getVoucherById(*db, id)->voucherNo, qint64(vouchers.size()) + 1);
}

} // namespace
