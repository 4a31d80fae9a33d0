#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/local_ledger.h"
#include "support/async.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeLegacyFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QCoro::Task<qint64> companyCount(LocalLedger &ledger)
{
    return ledger.withDb([](SqliteDatabase &db) { return db.scalar("SELECT count(*) FROM local_companies").toLongLong(); });
}

QCoro::Task<void> addCompany(LocalLedger &ledger, QString taxId)
{
    return ledger.withDb([taxId](SqliteDatabase &db) {
        db.insert("local_companies", {{"tax_id", taxId}, {"company_name", "c"}, {"created_at", "t"}});
    });
}

} // namespace

class LocalLedgerLifecycleTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // The legacy shared file with a committed row that lives only in its write-ahead log, as a
    // process that was never checkpointed leaves it.
    void makeLegacyWithWalOnlyRow()
    {
        QTemporaryDir scratch;
        auto writer = openLedgerDatabase(scratch.filePath("w.db"));
        writer->exec("PRAGMA wal_autocheckpoint = 0");
        writer->execute("INSERT INTO local_companies (tax_id, company_name, created_at) VALUES ('LEGACY', 'old', 't')");
        for (const char *suffix : {"", "-wal", "-shm"})
            ASSERT_TRUE(QFile::copy(scratch.filePath(QStringLiteral("w.db") + suffix), path(QStringLiteral("orvane_ledger.db") + suffix)));
    }

    QTemporaryDir dir;
};

TEST_F(LocalLedgerLifecycleTest, EveryCallFailsWhileNoDatabaseIsOpen)
{
    LocalLedger ledger(dir.path());
    EXPECT_EQ(errorOf(companyCount(ledger)), QStringLiteral("LocalLedger 未初始化"));
    EXPECT_EQ(errorOf(ledger.init()), "LocalLedger.bindOwner(uid) must be called before init");
    EXPECT_EQ(errorOf(ledger.clearAllLocalData()), QStringLiteral("未绑定登录账号，无法清空本地数据"));
    await(ledger.checkpointWal()); // never fails

    await(ledger.bindOwner(5));
    EXPECT_EQ(await(companyCount(ledger)), 0);
    await(ledger.bindOwner(-3));
    EXPECT_FALSE(ledger.initialized());
    EXPECT_EQ(ledger.ownerUid(), 0);
    EXPECT_EQ(errorOf(companyCount(ledger)), QStringLiteral("LocalLedger 未初始化"));
}

TEST_F(LocalLedgerLifecycleTest, SwitchesRunInCallOrderAndEachUserHasOwnFile)
{
    LocalLedger ledger(dir.path());
    await(ledger.bindOwner(5));
    await(addCompany(ledger, "OF5"));
    await(ledger.bindOwner(5)); // already open: nothing happens
    EXPECT_EQ(await(companyCount(ledger)), 1);

    auto toFive = ledger.bindOwner(5);
    auto toSeven = ledger.bindOwner(7);
    await(std::move(toFive));
    await(std::move(toSeven));
    EXPECT_EQ(ledger.ownerUid(), 7);
    EXPECT_EQ(await(companyCount(ledger)), 0);
    EXPECT_TRUE(QFile::exists(path("orvane_ledger_u5.db")));
    EXPECT_TRUE(QFile::exists(path("orvane_ledger_u7.db")));
    EXPECT_EQ(ledger.databaseFilePath(), path("orvane_ledger_u7.db"));
}

TEST_F(LocalLedgerLifecycleTest, LegacyFileGoesToItsFirstOwnerWithItsLogIntact)
{
    makeLegacyWithWalOnlyRow();
    QDir(dir.path()).mkdir("attachments");
    writeLegacyFile(path("attachments/a.pdf"), "pdf");

    LocalLedger ledger(dir.path());
    await(ledger.bindOwner(8));
    EXPECT_EQ(await(ledger.withDb([](SqliteDatabase &db) {
                  return db.scalar("SELECT company_name FROM local_companies WHERE tax_id = 'LEGACY'").toString();
              })),
              "old");
    EXPECT_FALSE(QFile::exists(path("orvane_ledger.db")));
    EXPECT_EQ(readFile(path("orvane_ledger_legacy_owner.txt")), "8");
    EXPECT_EQ(readFile(path("attachments_u8/a.pdf")), "pdf");

    // Another user finds nothing to claim and gets an empty file of their own.
    makeLegacyWithWalOnlyRow();
    await(ledger.bindOwner(9));
    EXPECT_EQ(await(companyCount(ledger)), 0);
    EXPECT_TRUE(QFile::exists(path("orvane_ledger.db")));
    EXPECT_EQ(readFile(path("orvane_ledger_legacy_owner.txt")), "8");
}

TEST_F(LocalLedgerLifecycleTest, FailedHandOverLeavesTheLegacyFileWhole)
{
    makeLegacyWithWalOnlyRow();
    // The log cannot move: something else already holds its target name.
    QDir(dir.path()).mkdir("orvane_ledger_u8.db-wal");
    writeLegacyFile(path("orvane_ledger_u8.db-wal/blocker"), "x");

    LocalLedger ledger(dir.path());
    EXPECT_FALSE(errorOf(ledger.bindOwner(8)).isEmpty());
    EXPECT_FALSE(ledger.initialized());
    EXPECT_FALSE(QFile::exists(path("orvane_ledger_u8.db")));
    auto legacy = openLedgerDatabase(path("orvane_ledger.db"));
    EXPECT_EQ(legacy->scalar("SELECT count(*) FROM local_companies").toLongLong(), 1);
}

TEST_F(LocalLedgerLifecycleTest, MarkerRulesForOwnFilesAndUnreadableMarkers)
{
    // A marker that is no number counts as missing.
    makeLegacyWithWalOnlyRow();
    writeLegacyFile(path("orvane_ledger_legacy_owner.txt"), "not a uid");
    LocalLedger ledger(dir.path());
    await(ledger.bindOwner(3));
    EXPECT_EQ(await(companyCount(ledger)), 1);
    EXPECT_EQ(readFile(path("orvane_ledger_legacy_owner.txt")), "3");

    // A user with a file of their own leaves the legacy database alone but takes the attachments.
    QTemporaryDir other;
    QDir(other.path()).mkdir("attachments");
    { openLedgerDatabase(QDir(other.path()).filePath("orvane_ledger_u4.db")); }
    { openLedgerDatabase(QDir(other.path()).filePath("orvane_ledger.db")); }
    LocalLedger second(other.path());
    await(second.bindOwner(4));
    EXPECT_TRUE(QFile::exists(QDir(other.path()).filePath("orvane_ledger.db")));
    EXPECT_TRUE(QDir(QDir(other.path()).filePath("attachments_u4")).exists());
    EXPECT_EQ(readFile(QDir(other.path()).filePath("orvane_ledger_legacy_owner.txt")), "4");
}

TEST_F(LocalLedgerLifecycleTest, FailedMigrationLeavesTheLedgerClosedAndTriesAgainLater)
{
    {
        auto old = SqliteDatabase::open(path("orvane_ledger_u6.db"));
        for (int step = 1; step <= 5; ++step)
            LedgerSchema::runStep(*old, step);
        old->exec("ALTER TABLE local_companies ADD COLUMN tax_login_password TEXT DEFAULT ''");
        old->setUserVersion(5);
    }
    LocalLedger ledger(dir.path());
    EXPECT_FALSE(errorOf(ledger.bindOwner(6)).isEmpty());
    EXPECT_FALSE(ledger.initialized());
    EXPECT_EQ(ledger.ownerUid(), 6);
    EXPECT_EQ(errorOf(companyCount(ledger)), QStringLiteral("LocalLedger 未初始化"));
    EXPECT_EQ(SqliteDatabase::open(path("orvane_ledger_u6.db"))->userVersion(), 5);
}

TEST_F(LocalLedgerLifecycleTest, ClearDeletesTheBooksAndOpensAnEmptyFile)
{
    LocalLedger ledger(dir.path());
    QStringList erased;
    ledger.setCredentialsEraser([&erased](int uid, QStringList taxIds) -> QCoro::Task<void> {
        erased = taxIds;
        erased.prepend(QString::number(uid));
        co_return;
    });
    await(ledger.bindOwner(2));
    await(addCompany(ledger, "T-CLEAR"));
    await(ledger.clearAllLocalData());
    EXPECT_TRUE(ledger.initialized());
    EXPECT_EQ(await(companyCount(ledger)), 0);
    EXPECT_EQ(erased, QStringList({"2", "T-CLEAR"}));
    EXPECT_EQ(await(ledger.withDb([](SqliteDatabase &db) { return db.userVersion(); })), 20);
}

TEST_F(LocalLedgerLifecycleTest, StoredAttachmentPathsFollowARestoredRoot)
{
    const struct {
        const char *stored;
        const char *remapped; // "" for none
    } cases[] = {
        {"C:\\Users\\x\\Attachments\\T1\\a.pdf", "/new/root/T1/a.pdf"},
        {"/old/attachments/", "/new/root"},
        {"/old/attachments_u3/T1/a.pdf", ""},
        {"   ", ""},
        {"/old/attachments//T1//b.pdf", "/new/root/T1/b.pdf"},
    };
    for (const auto &c : cases) {
        const auto result = LocalLedger::remapAttachmentsPath(QString::fromUtf8(c.stored), "/new/root");
        EXPECT_EQ(result.value_or(QString()), QString::fromUtf8(c.remapped)) << c.stored;
    }

    LocalLedger ledger(dir.path());
    await(ledger.bindOwner(1));
    await(ledger.withDb([](SqliteDatabase &db) {
        db.execute("INSERT INTO local_invoices (tax_id, direction, period, invoice_date, invoice_no, created_at, pdf_path) "
                   "VALUES ('T', 1, '2024-01', '2024-01-01', 'N', 't', '/old/attachments/T/i.pdf')");
        db.execute("INSERT INTO local_bank_receipts (tax_id, period, trade_date, created_at, file_path) "
                   "VALUES ('T', '2024-01', '2024-01-01', 't', '/elsewhere/r.pdf')");
    }));
    EXPECT_EQ(await(ledger.remapAttachmentAbsolutePaths("  /new/root ")), 1);
    EXPECT_EQ(await(ledger.withDb([](SqliteDatabase &db) { return db.scalar("SELECT pdf_path FROM local_invoices").toString(); })),
              "/new/root/T/i.pdf");
}
