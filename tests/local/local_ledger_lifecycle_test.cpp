#include "local/books_hold.h"
#include "local/db/ledger_file_check.h"
#include "local/db/ledger_schema.h"
#include "local/db/sqlite_database.h"
#include "local/ledger_files.h"
#include "local/local_ledger.h"
#include "support/async.h"
#include "support/file_size_limit.h"
#include "support/qt_printers.h"
#include "util/user_error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include <unistd.h>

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

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Every file of the user's books (the database and its companions) with the digest of its
// content; the lock file aside.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> state;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith("orvane_ledger_u") && !name.endsWith(".lock"))
            state.insert(name, digestOf(QDir(folder).filePath(name)));
    return state;
}

// Makes a file or folder unwritable until destroyed: as root only the immutable flag stops a write.
class UnwritableGuard {
public:
    explicit UnwritableGuard(QString path) : _path(std::move(path))
    {
        if (::geteuid() == 0)
            _done = QProcess::execute("chattr", {"+i", _path}) == 0;
        else
            _done = QFile::setPermissions(_path, QFileInfo(_path).isDir() ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
    }
    ~UnwritableGuard()
    {
        if (!_done)
            return;
        if (::geteuid() == 0)
            QProcess::execute("chattr", {"-i", _path});
        else
            QFile::setPermissions(_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool done() const { return _done; }

private:
    QString _path;
    bool _done = false;
};

enum class FileTwist { none, unwritableFile, unwritableFolder, notADatabase };

// A ledger file as the given version left it, in the default rollback-journal mode, then changed.
void makeLedgerFile(const QString &path, int version, const char *change)
{
    auto db = SqliteDatabase::open(path);
    // A negative version is written over a whole file of this program's tables.
    const int steps = version < 0 ? LedgerSchema::currentVersion : std::min(version, LedgerSchema::currentVersion);
    for (int step = 1; step <= steps; ++step)
        LedgerSchema::runStep(*db, step);
    if (steps > 0)
        db->execute("INSERT INTO local_companies (tax_id, company_name, created_at) VALUES ('KEEP', 'k', 't')");
    if (*change)
        db->exec(QString::fromUtf8(change));
    db->setUserVersion(version);
}

// The stored attachment paths of the open books pointed below root; the rows changed.
int remapStoredPaths(LocalLedger &ledger, const QString &root)
{
    return await(ledger.withDb([root](SqliteDatabase &db) { return LedgerFiles::remapStoredAttachmentPaths(db, root); }));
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

// Only a refusal for want of rights points at permissions: an owner's lock or an owner's record that
// fails otherwise says what failed, with the system's reason.
TEST_F(LocalLedgerLifecycleTest, TheOwnersFilesPointAtPermissionsOnlyForWantOfRights)
{
    const auto worded = [](const char *what, int code) {
        return QStringLiteral("%1（%2）").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(code)));
    };

    // No file may grow: the lock file cannot be written.
    const LimitedRun limited = runUnderFileSizeLimit(0, [this] {
        LocalLedger ledger(dir.path());
        return errorOf(ledger.bindOwner(8));
    });
    ASSERT_TRUE(limited.finished);
    EXPECT_EQ(limited.output, worded("无法锁定本地账簿", EFBIG));

    // A folder holds the record's name: the record cannot be put in place.
    makeLegacyWithWalOnlyRow();
    QDir(dir.path()).mkdir("orvane_ledger_legacy_owner.txt");
    {
        LocalLedger ledger(dir.path());
        EXPECT_EQ(errorOf(ledger.bindOwner(8)), worded("无法记录旧版本地账簿的归属", EISDIR));
    }

    // The folder refuses every new file.
    QTemporaryDir closed;
    const UnwritableGuard guard(closed.path());
    if (!guard.done())
        GTEST_SKIP() << "cannot make a folder unwritable here";
    LocalLedger ledger(closed.path());
    EXPECT_EQ(errorOf(ledger.bindOwner(8)), QStringLiteral("无法锁定本地账簿，请检查应用数据文件夹的权限"));
}

// Books that cannot be opened for another reason than rights (their folder gone, a folder in the
// file's place) say that the file could not be opened and nothing of permissions: from the open of
// the books, and from binding the user's books, which ends there.
TEST_F(LocalLedgerLifecycleTest, BooksThatCannotBeOpenedForAnotherReasonSayNothingOfRights)
{
    const auto openingError = [](const QString &file) {
        try {
            openLedgerDatabase(file);
        } catch (const UserError &error) {
            return error.message();
        }
        return QString();
    };
    const QString missingFolder = path("gone");
    const QString folderInItsPlace = path("orvane_ledger_u4.db");
    ASSERT_TRUE(QDir().mkpath(folderInItsPlace));
    const struct {
        const char *name;
        std::function<QString()> open;
    } cases[] = {
        {"the books' folder missing", [&] { return openingError(QDir(missingFolder).filePath("orvane_ledger_u4.db")); }},
        {"a folder in the file's place", [&] { return openingError(folderInItsPlace); }},
        {"a folder in the place of the user's file", [&] {
             LocalLedger ledger(dir.path());
             const QString error = errorOf(ledger.bindOwner(4));
             EXPECT_FALSE(ledger.initialized());
             return error;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = c.open();
        EXPECT_TRUE(error.startsWith(LedgerFileCheck::openFailedText)) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("权限"))) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(missingFolder));
        EXPECT_TRUE(QFileInfo(folderInItsPlace).isDir());
        EXPECT_TRUE(QDir(folderInItsPlace).isEmpty());
    }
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
    EXPECT_EQ(await(ledger.withDb([](SqliteDatabase &db) { return db.userVersion(); })), LedgerSchema::currentVersion);
}

// A switch to another user asked for while the books are being cleared (the start-up gate binds
// on a change of sign-in) waits for the clear, which thus never deletes the other user's books.
TEST_F(LocalLedgerLifecycleTest, ASwitchAskedForDuringAClearWaitsForIt)
{
    LocalLedger ledger(dir.path());
    await(ledger.bindOwner(3));
    await(addCompany(ledger, "T-OTHER"));
    await(ledger.bindOwner(2));
    await(addCompany(ledger, "T-CLEAR"));
    std::optional<QCoro::Task<void>> toThree;
    ledger.setCredentialsEraser([&ledger, &toThree](int, QStringList) -> QCoro::Task<void> {
        toThree.emplace(ledger.bindOwner(3));
        // A round trip to the worker, in which a switch that does not wait would close the books.
        auto roundTrip = ledger.checkpointWal();
        co_await roundTrip;
    });
    await(ledger.clearAllLocalData());
    ASSERT_TRUE(toThree);
    await(std::move(*toThree));
    EXPECT_EQ(ledger.ownerUid(), 3);
    EXPECT_EQ(await(companyCount(ledger)), 1);
    await(ledger.bindOwner(2));
    EXPECT_EQ(await(companyCount(ledger)), 0);
}

// A hold released while a later one still waits leaves that one the last: one asked for next
// waits for it. And a hold waits for the stores into the attachments begun before it, while none
// begins once one is asked for.
TEST_F(LocalLedgerLifecycleTest, HoldsWaitInTurnAndForTheAttachmentWritesBegunBefore)
{
    LocalLedger ledger(dir.path());
    await(ledger.bindOwner(5));
    const auto refusal = [&ledger] { return errorOf(ledger.beginAttachmentWrite()); };
    QStringList order;
    AttachmentWrite writing = await(ledger.beginAttachmentWrite());
    auto held = [](LocalLedger &ledger, QStringList &order) -> QCoro::Task<> {
        BooksHold first = co_await ledger.holdBooks();
        order << "first " + QString::number(ledger.ownerUid());
        first.release();
        // Asked while the switch to 7 still waits for the first.
        auto asking = ledger.holdBooks();
        const BooksHold third = co_await asking;
        order << "third " + QString::number(ledger.ownerUid());
    }(ledger, order);
    auto toSeven = ledger.bindOwner(7);
    EXPECT_EQ(refusal(), LocalLedger::attachmentsHeldText);
    QCoreApplication::processEvents();
    EXPECT_EQ(order, QStringList()) << "a hold waits for the stores begun before it";
    writing.reset();
    await(std::move(held));
    await(std::move(toSeven));
    EXPECT_EQ(order, QStringList({"first 5", "third 7"}));
    EXPECT_FALSE(ledger.booksHeld());
    EXPECT_EQ(refusal(), QString());
}

TEST_F(LocalLedgerLifecycleTest, StoredAttachmentPathsFollowARestoredRoot)
{
    const struct {
        const char *stored;
        const char *remapped; // "" for none
    } cases[] = {
        {"C:\\Users\\x\\Attachments\\T1\\a.pdf", "/new/root/T1/a.pdf"},
        {"/old/attachments/", "/new/root"},
        {"/old/attachments_u3/T1/a.pdf", "/new/root/T1/a.pdf"},
        {"/old/ATTACHMENTS_U12/T1/a.pdf", "/new/root/T1/a.pdf"},
        {"/old/attachments_ux/T1/a.pdf", ""},
        {"   ", ""},
        {"/old/attachments//T1//b.pdf", "/new/root/T1/b.pdf"},
    };
    for (const auto &c : cases) {
        const auto result = LedgerFiles::remapAttachmentsPath(QString::fromUtf8(c.stored), "/new/root");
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
    EXPECT_EQ(remapStoredPaths(ledger, "  /new/root "), 1);
    EXPECT_EQ(await(ledger.withDb([](SqliteDatabase &db) { return db.scalar("SELECT pdf_path FROM local_invoices").toString(); })),
              "/new/root/T/i.pdf");
}

// The remap reads the books a batch at a time; every row ends as remapping each row on its own
// gives, across batch boundaries and for every kind of value a column may hold.
TEST_F(LocalLedgerLifecycleTest, RemappingStoredPathsMatchesRemappingEachRow)
{
    const QVariantList values = {QVariant(), "", "   ", "/old/attachments/T/a.pdf", " /old/attachments_u3/T/b.pdf ",
                                 "C:\\x\\Attachments\\T\\c.pdf", "/elsewhere/d.pdf", "/new/root/T/e.pdf",
                                 "/old/attachments/", "relative.pdf", qint64(42), "/old/attachments//T//f.pdf"};
    LocalLedger ledger(dir.path());
    await(ledger.bindOwner(1));
    const auto contents = [&ledger] {
        return await(ledger.withDb([](SqliteDatabase &db) {
            QStringList rows;
            for (const auto &[table, column] : LedgerFiles::attachmentPathColumns)
                for (const SqlRow &row : db.query(QStringLiteral("SELECT rowid AS k, %1 AS v FROM %2 ORDER BY rowid")
                                                      .arg(QLatin1String(column), QLatin1String(table))))
                    rows << QStringLiteral("%1/%2/%3").arg(QLatin1String(table), row.text("k"), row.text("v"));
            return rows;
        }));
    };
    // Each row as the remap of one row at a time left it, and how many it changed.
    int expectedChanges = 0;
    QStringList expected;
    await(ledger.withDb([&](SqliteDatabase &db) {
        for (int i = 0; i < 1300; ++i) {
            const QVariant value = values[i % values.size()];
            db.insert("local_vouchers", {{"tax_id", "T"}, {"period", "2024-01"}, {"voucher_no", i}, {"date_record", "2024-01-01"},
                                         {"created_at", "t"}, {"attachment_path", value}});
            if (i % 7 == 0)
                db.insert("local_invoices", {{"tax_id", "T"}, {"direction", 1}, {"period", "2024-01"}, {"invoice_date", "2024-01-01"},
                                             {"invoice_no", QString::number(i)}, {"created_at", "t"}, {"pdf_path", value}});
            if (i % 5 == 0)
                db.insert("local_bank_receipts", {{"tax_id", "T"}, {"period", "2024-01"}, {"trade_date", "2024-01-01"},
                                                  {"created_at", "t"}, {"file_path", value}});
        }
        db.execute("DELETE FROM local_vouchers WHERE voucher_no % 11 = 3"); // gaps in the row ids
    }));
    for (const QString &row : contents()) {
        const qsizetype cut = row.indexOf('/', row.indexOf('/') + 1);
        const QString value = row.mid(cut + 1).trimmed();
        const std::optional<QString> remapped = value.isEmpty() ? std::nullopt : LedgerFiles::remapAttachmentsPath(value, "/new/root");
        if (remapped && *remapped != value) {
            expected << row.left(cut + 1) + *remapped;
            ++expectedChanges;
        } else {
            expected << row;
        }
    }
    EXPECT_EQ(remapStoredPaths(ledger, "/new/root"), expectedChanges);
    EXPECT_EQ(contents(), expected);
    EXPECT_GT(expectedChanges, 600);
}

TEST_F(LocalLedgerLifecycleTest, HostileFilesAreRefusedAndKeepEveryByte)
{
    const QString file = path("orvane_ledger_u4.db");
    const struct {
        const char *name;
        int version;
        const char *change; // SQL run on the file after its steps; "" for none
        QString refusal; // the message begins with it; empty: the file opens
        FileTwist twist = FileTwist::none;
    } cases[] = {
        {"planted trigger", 20, "CREATE TRIGGER wipe AFTER INSERT ON local_vouchers BEGIN DELETE FROM local_companies; END",
         LedgerFileCheck::foreignObjectsText},
        {"planted view", 20, "CREATE VIEW peek AS SELECT * FROM local_companies", LedgerFileCheck::foreignObjectsText},
        {"trigger in an older file", 12, "CREATE TRIGGER t BEFORE DELETE ON local_todos BEGIN SELECT 1; END",
         LedgerFileCheck::foreignObjectsText},
        {"trigger in a newer file", 23, "CREATE TRIGGER t BEFORE DELETE ON local_todos BEGIN SELECT 1; END",
         LedgerFileCheck::foreignObjectsText},
        {"negative version", -1, "", LedgerFileCheck::notOurBooksText},
        {"far negative version", -2147483647, "", LedgerFileCheck::notOurBooksText},
        {"another program's tables at version 0", 0, "CREATE TABLE customers (id INTEGER, name TEXT)",
         LedgerFileCheck::notOurBooksText},
        {"a table its version must have is gone", 20, "DROP TABLE local_invoices", LedgerFileCheck::missingTablesText},
        {"an older file without a table of its version", 12, "DROP TABLE local_base_subjects",
         LedgerFileCheck::missingTablesText},
        {"no database at all", 0, "", LedgerFileCheck::damagedText, FileTwist::notADatabase},
        {"read-only file", 20, "", LedgerFileCheck::readOnlyText, FileTwist::unwritableFile},
        {"read-only folder", 20, "", QStringLiteral("无法锁定本地账簿，请检查应用数据文件夹的权限"), FileTwist::unwritableFolder},
        // Controls: the same path opens its own kind of file.
        {"an older file of this program", 12, "", QString()},
        {"a newer file with tables of its own", 23, "CREATE TABLE local_future (x TEXT)", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        if (c.twist == FileTwist::notADatabase) {
            writeFile(file, QByteArray("these are not the books ").repeated(200));
        } else {
            makeLedgerFile(file, c.version, c.change);
        }
        const QMap<QString, QByteArray> before = folderState(dir.path());
        std::optional<UnwritableGuard> unwritable;
        if (c.twist == FileTwist::unwritableFile)
            unwritable.emplace(file);
        if (c.twist == FileTwist::unwritableFolder)
            unwritable.emplace(dir.path());
        if (unwritable && !unwritable->done()) {
            ADD_FAILURE() << "cannot make it unwritable here";
            continue;
        }

        LocalLedger ledger(dir.path());
        const QString error = errorOf(ledger.bindOwner(4));
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(await(ledger.withDb([](SqliteDatabase &db) {
                          return db.scalar("SELECT company_name FROM local_companies WHERE tax_id = 'KEEP'").toString();
                      })),
                      "k");
            continue;
        }
        EXPECT_TRUE(error.startsWith(c.refusal)) << error.toStdString();
        EXPECT_FALSE(ledger.initialized());
        EXPECT_EQ(errorOf(companyCount(ledger)), QStringLiteral("LocalLedger 未初始化"));
        unwritable.reset();
        EXPECT_EQ(folderState(dir.path()), before);
    }
}

// The child of the tests below: a second instance of the program on the books of the folder, where
// the first holds the books of one user (none when the held uid is 0) and not those of another.
TEST(LedgerSecondInstance, IsRefusedAndTouchesNothing)
{
    const QString folder = qEnvironmentVariable("ORVANE_SECOND_INSTANCE_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as the child of the second-instance tests of LocalLedgerLifecycleTest";
    const int held = qEnvironmentVariableIntValue("ORVANE_SECOND_INSTANCE_HELD_UID");
    const int free = qEnvironmentVariableIntValue("ORVANE_SECOND_INSTANCE_FREE_UID");
    ASSERT_GT(free, 0);
    LocalLedger second(folder);
    if (held > 0) {
        EXPECT_EQ(errorOf(second.bindOwner(held)), LocalLedger::ownerLockedText);
        EXPECT_FALSE(second.initialized());
        EXPECT_EQ(errorOf(second.clearAllLocalData()), LocalLedger::ownerLockedText);
        EXPECT_EQ(errorOf(second.reopenDatabase()), LocalLedger::ownerLockedText);
    }
    // Another user's books are free.
    EXPECT_EQ(errorOf(second.bindOwner(free)), QString());
    EXPECT_TRUE(second.initialized());
}

namespace {

// Runs the child above on the folder and expects it to pass.
void expectSecondInstance(const QString &folder, int heldUid, int freeUid)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANE_SECOND_INSTANCE_DIR", folder);
    environment.insert("ORVANE_SECOND_INSTANCE_HELD_UID", QString::number(heldUid));
    environment.insert("ORVANE_SECOND_INSTANCE_FREE_UID", QString::number(freeUid));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LedgerSecondInstance.IsRefusedAndTouchesNothing"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << "held " << heldUid << ", free " << freeUid << "\n" << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace

TEST_F(LocalLedgerLifecycleTest, ASecondProcessIsRefusedWhileTheFirstHoldsTheBooks)
{
    {
        LocalLedger first(dir.path());
        await(first.bindOwner(5));
        await(addCompany(first, "BEFORE"));
        await(first.checkpointWal());
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

        expectSecondInstance(dir.path(), 5, 6);

        await(addCompany(first, "AFTER"));
        EXPECT_EQ(await(companyCount(first)), 2);
        QStringList filesAfter = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        filesAfter.removeIf([](const QString &name) { return name.startsWith("orvane_ledger_u6."); });
        EXPECT_EQ(filesAfter, filesBefore);
    }
    // Once the first is gone its lock goes with it, and both saves are in the file.
    LocalLedger next(dir.path());
    await(next.bindOwner(5));
    EXPECT_EQ(await(companyCount(next)), 2);
}

// A change of user within one process hands the lock on: the new user's books are held, the former
// user's are free for their own next process, and between a sign-out and the next sign-in nobody's
// are held.
TEST_F(LocalLedgerLifecycleTest, AChangeOfUserMovesTheLockToTheNewUsersBooks)
{
    {
        LocalLedger first(dir.path());
        await(first.bindOwner(5));
        await(first.bindOwner(0));
        expectSecondInstance(dir.path(), 0, 5);
        await(first.bindOwner(6));
        expectSecondInstance(dir.path(), 6, 5);
        EXPECT_EQ(await(companyCount(first)), 0);
    }
    LocalLedger first(dir.path());
    await(first.bindOwner(5));
    await(first.bindOwner(6));
    expectSecondInstance(dir.path(), 6, 5);
}
