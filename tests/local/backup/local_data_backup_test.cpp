/*
 * Tests exporting local ledger books, with their stored attachments, to an .obak package and
 * restoring them from it. A typical test seeds books for the bound user, exports through
 * LocalDataBackup with a prepared answer from the save dialog, reads the package back as a map
 * from entry name to bytes, and checks it against its manifest, the database and the disk. Restore
 * tests may bind another user first, so stored paths have to move to a different attachments
 * folder. A second group drives BackupWork directly, with a pipe that holds a copy open while its
 * folder is inspected. The last group starts a restore, a clear or a purge from the exporter's
 * progress callback to check that the package still holds one consistent state.
 */
#include "backup_fixture.h"

#include "local/backup/backup_manifest.h"
#include "local/backup/backup_work.h"
#include "local/bank_flows/flow_bookings.h"
#include "local/ledger_files.h"
#include "util/error_wording.h"
#include "support/ledger_fixture.h"
#include "support/whole_file_calls_replaced.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These values serve both as tax ids in the rows and as folder names below the attachments root.
// Several SQL strings and case tables below repeat the first one as a literal, so a change here
// has to be made there too.
const QString companyA = QStringLiteral("91310000AAAA");
const QString companyB = QStringLiteral("91310000BBBB");

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A package without a manifest entry gives an empty object, so the checks on its fields fail
// instead of crashing.
QJsonObject manifestOf(const QMap<QString, QByteArray> &package)
{
    return QJsonDocument::fromJson(package.value("manifest.json")).object();
}

// Opens a connection of its own that closes on return, so a copied database can be counted without
// going through the ledger.
qint64 countIn(const QString &dbPath, const QString &sql)
{
    std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(dbPath);
    return db->scalar(sql).toLongLong();
}

// Seeding is left to the tests rather than done in SetUp, because some of them need books that
// have no companies or attachments.
class LocalDataBackupTest : public BackupTest {
protected:
    // Two companies with vouchers, a bank receipt and a voucher whose files are stored attachments
    // (one nested two folders down), a company row without a tax id, the shared chart, and a
    // password an older version left in its column.
    void seedBooks()
    {
        // The files are stored before the rows are written, because the rows have to name the
        // paths that the store hands back.
        AttachmentStore store;
        receiptA = store.archiveUnder("receipt-A", "bank_receipts_2024-03", "回单.pdf", companyA).path;
        voucherFileB = store.archiveUnder("voucher-B", "p-1", "发票.pdf", companyB).path;
        // This file is written straight to disk and no row names it. That is why the seeded books
        // have three files but two stored paths: the package counts 3 files, while a restore
        // remaps 2 paths.
        putFile(QDir(attachmentsRoot()).filePath(companyA + "/declare_2024-03_profit/deep/利润表.pdf"), "profit-A");
        // Local copies let the lambda capture the two paths by value instead of reaching into the
        // fixture through this.
        const QString receipt = receiptA, voucherFile = voucherFileB;
        await(ledger->withDb([receipt, voucherFile](SqliteDatabase &db) {
            for (const auto &[taxId, name] : {std::pair{companyA, QStringLiteral("甲公司")}, std::pair{companyB, QStringLiteral("乙公司")}}) {
                db.insert("local_companies", {{"tax_id", taxId}, {"company_name", name}, {"created_at", "t"}});
                LedgerFixture books(db, taxId);
                const qint64 voucher =
                    books.voucher("2024-03", "收款", {dr("1002", "银行存款", "100.00"), cr("6001", "主营业务收入", "100.00")});
                // Both companies get a booking that links a bank flow to a voucher, so a company
                // export has a foreign row to drop and one of its own to keep.
                BankFlows::recordBooking(db, books.flow({"2024-03-05", 1, 100}), voucher, std::nullopt, 100);
                books.subject("1002", 1, {"银行存款"});
            }
            // The row without a tax id belongs to neither company. It makes the total three, and
            // it is expected to survive a company export.
            db.insert("local_companies", {{"tax_id", QVariant()}, {"company_name", "无税号"}, {"created_at", "t"}});
            // The marker text is searched for later in the raw bytes of the packaged database, so
            // it must not occur anywhere else in the seeded data.
            db.execute("UPDATE local_companies SET tax_login_password = 'secret-pw' WHERE tax_id = ?", {companyA});
            db.insert("local_base_subjects", {{"class_id", "1001"}, {"class_level", 1}, {"class_name_one", "库存现金"}});
            db.insert("local_bank_receipts", {{"tax_id", companyA}, {"period", "2024-03"}, {"trade_date", "2024-03-01"},
                                              {"created_at", "t"}, {"file_path", receipt}});
            db.execute("UPDATE local_vouchers SET attachment_path = ? WHERE tax_id = ?", {voucherFile, companyB});
        }));
    }

    // Both paths are empty until seedBooks() has run.
    QString receiptA;
    QString voucherFileB;
};

TEST_F(LocalDataBackupTest, ManifestHasItsFixedFormGoldenFile)
{
    // Each value is fixed, including the time, so the output can be compared as text. The
    // quotation marks and the Chinese characters in the name and in one path bring JSON escaping
    // and UTF-8 into the comparison.
    BackupManifest manifest;
    manifest.createdAt = "2024-03-05T14:03:22.120";
    manifest.scope = "company";
    manifest.taxId = "91310000AAAA";
    manifest.companyName = "甲公司 \"总部\"";
    manifest.dbSha256 = QString(64, u'a');
    manifest.dbSize = 4096;
    manifest.files = {{"attachments/91310000AAAA/a.pdf", QString(64, u'b'), 10},
                      {"attachments/91310000AAAA/回单/b.pdf", QString(64, u'c'), 20}};
    const QByteArray golden = fileBytes(QStringLiteral(ORVANE_TESTS_SOURCE_DIR "/local/backup/golden_manifest.json"));
    // Stops at a golden file that is missing or empty, which would otherwise show up as a
    // confusing text difference.
    ASSERT_FALSE(golden.isEmpty());
    // Trimming applies to the golden file alone: it may end in a newline, but toJson() must not
    // add white space around its text.
    EXPECT_EQ(QString::fromUtf8(manifest.toJson()), QString::fromUtf8(golden).trimmed());
}

TEST_F(LocalDataBackupTest, AllCompaniesPackageRestoresIntoAnotherUsersBooks)
{
    seedBooks();
    LocalDataBackup backup(*ledger);
    std::vector<std::pair<qint64, qint64>> progress;
    backup.setProgress([&progress](qint64 done, qint64 total) { progress.emplace_back(done, total); });
    const QString package = exportPackage(backup);
    ASSERT_FALSE(package.isEmpty());
    // Lets progress calls that are still queued in the event loop arrive before the list is
    // examined.
    QCoreApplication::processEvents();
    ASSERT_FALSE(progress.empty());
    EXPECT_GT(progress.back().second, 0);
    EXPECT_EQ(progress.back().first, progress.back().second);
    // Pairs compare by the done value first and the total second, so done may not run backwards,
    // and where it repeats the total may not shrink.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(QFileInfo(package).fileName().startsWith("Orvane账套备份_全部_"));
    // The package holds complete books, so neither the group nor other users may have read
    // permission on it.
    EXPECT_EQ(QFileInfo(package).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const QMap<QString, QByteArray> entries = readPackage(package);
    const QJsonObject manifest = manifestOf(entries);
    // A company package has 13 keys, listed in the next test. Without taxId and companyName 11
    // remain.
    EXPECT_EQ(manifest.keys().size(), 11);
    EXPECT_EQ(manifest["scope"].toString(), "all");
    EXPECT_FALSE(manifest.contains("taxId"));
    EXPECT_EQ(manifest["dbSha256"].toString(), sha256Of(entries.value("orvane_ledger.db")));
    const QJsonArray files = manifest["files"].toArray();
    ASSERT_EQ(files.size(), 3);
    // Starts with the database size and adds each file's size in the loop. The manifest's
    // totalBytes must equal this sum, so it counts the database as well as the attachments.
    qint64 total = manifest["dbSize"].toInteger();
    QString previous;
    for (const QJsonValue &file : files) {
        const QString path = file["path"].toString();
        // The comparison is strict, which checks two rules at once: the paths are sorted and no
        // path is listed twice. The first one is compared with an empty string.
        EXPECT_LT(previous, path);
        previous = path;
        EXPECT_EQ(file["sha256"].toString(), sha256Of(entries.value(path))) << path.toStdString();
        total += file["size"].toInteger();
    }
    EXPECT_EQ(manifest["totalBytes"].toInteger(), total);
    EXPECT_EQ(manifest["fileCount"].toInt(), 3);

    // The staged copy holds no password text, even in freed pages.
    EXPECT_FALSE(entries.value("orvane_ledger.db").contains("secret-pw"));

    // Taken while the exporting user is still bound. After bindUser(7) the same call reads the new
    // user's folder, so the later comparison shows that the whole tree arrived there with its
    // names and contents unchanged.
    const QMap<QString, QByteArray> before = treeOf(attachmentsRoot());
    bindUser(7);
    // Clears the export's calls so that the next checks see the restore's progress alone.
    progress.clear();
    const LocalBackupRestoreResult result = await(backup.restoreBackup(package));
    QCoreApplication::processEvents();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_EQ(result.scope, "all");
    EXPECT_EQ(result.companyName, "");
    // The two are the receipt of the first company and the voucher file of the second. The profit
    // file is restored too, but no row holds a path to it.
    EXPECT_EQ(result.remappedPathCount, 2);
    EXPECT_EQ(treeOf(attachmentsRoot()), before);
    EXPECT_TRUE(ledger->initialized());
    const QString newReceipt = await(ledger->withDb(
        [](SqliteDatabase &db) { return db.scalar("SELECT file_path FROM local_bank_receipts").toString(); }));
    // The rewritten path has to be one that the attachment store accepts for the user now bound,
    // and reading it must give the original bytes. A path still pointing into the exporting user's
    // folder would not show a working restore.
    ASSERT_TRUE(AttachmentStore::storedFile(newReceipt).has_value()) << newReceipt.toStdString();
    EXPECT_EQ(fileBytes(newReceipt), "receipt-A");
    EXPECT_EQ(await(ledger->withDb([](SqliteDatabase &db) { return db.scalar("SELECT COUNT(*) FROM local_companies").toLongLong(); })), 3);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(LocalDataBackupTest, CompanyPackageKeepsOnlyThatCompanyAndItsRestoreLeavesOnlyIt)
{
    seedBooks();
    LocalDataBackup backup(*ledger);
    // The blanks around the name and the tax id are deliberate: the file name, the manifest fields
    // and the choice of rows must all come out as if they were not there.
    const QString package = exportPackage(backup, QStringLiteral(" 甲公司 "), " " + companyA + " ");
    EXPECT_TRUE(QFileInfo(package).fileName().startsWith("Orvane账套备份_甲公司_"));
    const QMap<QString, QByteArray> entries = readPackage(package);
    const QJsonObject manifest = manifestOf(entries);
    EXPECT_EQ(manifest.keys(), (QStringList{"attachmentsRoot", "companyName", "createdAt", "dbFile", "dbSha256", "dbSize",
                                            "fileCount", "files", "format", "scope", "taxId", "totalBytes", "version"}));
    EXPECT_EQ(manifest["taxId"].toString(), companyA);
    EXPECT_EQ(manifest["companyName"].toString(), "甲公司");
    for (const QString &name : entries.keys())
        EXPECT_TRUE(!name.startsWith("attachments/") || name.startsWith("attachments/" + companyA + "/")) << name.toStdString();
    // The receipt and the nested profit file belong to this company. The third seeded file is the
    // other company's voucher attachment.
    EXPECT_EQ(manifest["fileCount"].toInt(), 2);

    const QString copy = out.filePath("copy.db");
    // The packaged database is written out as a file of its own so that SQLite can open it, and
    // the live books stay untouched by the counts.
    putFile(copy, entries.value("orvane_ledger.db"));
    EXPECT_EQ(countIn(copy, "SELECT COUNT(*) FROM local_companies WHERE tax_id IS NOT NULL AND tax_id != '91310000AAAA'"), 0);
    // Rows that belong to no company stay in a company package, as does the shared chart counted
    // further down. A filter that kept nothing but the matching tax id would lose them.
    EXPECT_EQ(countIn(copy, "SELECT COUNT(*) FROM local_companies WHERE tax_id IS NULL"), 1);
    // Two vouchers were seeded, one for each company, so a count of one together with the tax id
    // checks shows that the other company's was removed.
    EXPECT_EQ(countIn(copy, "SELECT COUNT(*) FROM local_vouchers"), 1);
    EXPECT_EQ(countIn(copy, "SELECT COUNT(*) FROM local_voucher_entries WHERE tax_id != '91310000AAAA'"), 0);
    EXPECT_EQ(countIn(copy, "SELECT COUNT(*) FROM local_company_subjects"), 1);
    EXPECT_EQ(countIn(copy, "SELECT COUNT(*) FROM local_base_subjects"), 1);
    EXPECT_EQ(countIn(copy, "SELECT COUNT(*) FROM local_flow_bookings WHERE tax_id != '91310000AAAA'"), 0);
    EXPECT_EQ(countIn(copy, "SELECT COUNT(*) FROM local_flow_bookings"), 1);

    // The restore runs over the same user's books, which still hold both companies. It replaces
    // them rather than merging: afterwards the other company is gone from the database and from
    // the attachments folder.
    const LocalBackupRestoreResult result = await(backup.restoreBackup(package));
    EXPECT_EQ(result.scope, "company");
    EXPECT_EQ(result.companyName, "甲公司");
    EXPECT_EQ(await(ledger->withDb([](SqliteDatabase &db) {
                  return db.scalar("SELECT group_concat(tax_id) FROM local_companies WHERE tax_id IS NOT NULL").toString();
              })),
              companyA);
    EXPECT_FALSE(QFileInfo::exists(QDir(attachmentsRoot()).filePath(companyB)));
    EXPECT_EQ(fileBytes(QDir(attachmentsRoot()).filePath(companyA + "/declare_2024-03_profit/deep/利润表.pdf")), "profit-A");
}

TEST_F(LocalDataBackupTest, PackageWithoutAttachmentsHoldsTheDatabaseAndManifestOnly)
{
    // seedBooks() is not called, so there are no attachments to collect, either for the user as a
    // whole or for the company asked for.
    LocalDataBackup backup(*ledger);
    // A company without a folder of its own, and a user without any attachments folder.
    for (const std::optional<QString> &taxId : {std::optional<QString>(), std::optional<QString>(companyB)}) {
        const QMap<QString, QByteArray> entries = readPackage(exportPackage(backup, std::nullopt, taxId));
        EXPECT_EQ(entries.keys(), (QStringList{"manifest.json", "orvane_ledger.db"}));
        const QJsonObject manifest = manifestOf(entries);
        EXPECT_EQ(manifest["files"].toArray().size(), 0);
        EXPECT_EQ(manifest["fileCount"].toInt(), 0);
        // With no files to add, the total is the size of the database alone.
        EXPECT_EQ(manifest["totalBytes"].toInteger(), manifest["dbSize"].toInteger());
        // Looks at the raw text because the parsed form would not show the layout: an empty list
        // is written on one line.
        EXPECT_TRUE(entries.value("manifest.json").contains("\"files\": []"));
    }
}

TEST_F(LocalDataBackupTest, SavePathsAndProposedNames)
{
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 3, 22));
    EXPECT_EQ(LocalDataBackup::suggestedFileName({}, {}, at), "Orvane账套备份_全部_20240305_140322.obak");
    // A blank name falls back to the tax id, here trimmed from " 9131 " to 9131. With neither
    // given, as in the line before, the name says 全部.
    EXPECT_EQ(LocalDataBackup::suggestedFileName("  ", " 9131 ", at), "Orvane账套备份_9131_20240305_140322.obak");
    // The five characters of the pattern repeated 12 times give 60, which the stem cuts to 40. The
    // slash becomes an underscore, so the first six characters read 公司_分部公.
    const QString longName = QString("公司/分部").repeated(12); // 60 characters
    const QString stem = LocalDataBackup::safeFileStem(longName, "T");
    EXPECT_EQ(stem.size(), 40);
    EXPECT_FALSE(stem.contains('/'));
    EXPECT_EQ(stem.left(6), "公司_分部公");
    // The outer blanks are trimmed and the three characters left are replaced one by one. The
    // fallback "T" is not used, because the stem is not empty.
    EXPECT_EQ(LocalDataBackup::safeFileStem(" :*? ", "T"), "___");

    LocalDataBackup backup(*ledger);
    // A chosen name without the extension gets .obak added. One that already has it, in whatever
    // case, is kept as it is: KEEP.OBAK must not turn into KEEP.OBAK.obak.
    const struct {
        QString chosen;
        QString written;
    } cases[] = {
        {out.filePath("plain"), out.filePath("plain.obak")},
        {out.filePath("KEEP.OBAK"), out.filePath("KEEP.OBAK")},
    };
    for (const auto &c : cases) {
        dialogs.chosenSavePath = c.chosen;
        EXPECT_EQ(await(backup.exportBackup(std::nullopt, std::nullopt)).value_or(QString()), c.written);
        EXPECT_TRUE(QFileInfo(c.written).isFile());
    }
    EXPECT_EQ(dialogs.saveRequests.first().confirmText, "导出备份");
    EXPECT_EQ(dialogs.saveRequests.first().group.extensions, QStringList{"obak"});

    // A dismissed dialog may answer with no value or with an empty path, and both count as
    // cancelled. Adding the extension to an empty path would create a file called .obak in the
    // working directory, which is checked after the loop.
    for (const std::optional<QString> &none : {std::optional<QString>(), std::optional<QString>(QString())}) {
        dialogs.chosenSavePath = none;
        EXPECT_EQ(await(backup.exportBackup(std::nullopt, std::nullopt)), std::nullopt);
    }
    EXPECT_FALSE(QFileInfo::exists(".obak"));
    EXPECT_EQ(leftovers(), QStringList());
}

// A failed export keeps a file the user already had at the chosen path and leaves nothing behind;
// a table that an older file lacks is no failure.
TEST_F(LocalDataBackupTest, FailedExportLeavesTheChosenFileAsItWas)
{
    seedBooks();
    // The cases share one set of books and their setups add up, so the order matters: the one that
    // removes the database file has to come last. The trigger makes a company export fail when it
    // deletes the other company's vouchers.
    const struct {
        const char *setup;
        const char *taxId;
        QString error; // empty: the export succeeds
    } cases[] = {
        {"CREATE TABLE IF NOT EXISTS x(a); DROP TABLE local_declare_partners", "91310000AAAA", ""},
        {"CREATE TRIGGER refuse_delete BEFORE DELETE ON local_vouchers BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "91310000AAAA", "refused"},
        {"", nullptr, "本地账套库不存在，无法备份"},
    };
    LocalDataBackup backup(*ledger);
    for (const auto &c : cases) {
        const QString target = out.filePath("mine.obak");
        putFile(target, "the user's own file");
        dialogs.chosenSavePath = target;
        const QString setup = QString::fromUtf8(c.setup);
        if (setup.isEmpty())
            QFile::remove(ledger->databaseFilePath());
        else
            await(ledger->withDb([setup](SqliteDatabase &db) { db.exec(setup); }));
        const std::optional<QString> taxId = c.taxId ? std::optional<QString>(QString::fromUtf8(c.taxId)) : std::nullopt;
        const QString error = errorOf(backup.exportBackup(std::nullopt, taxId));
        EXPECT_TRUE(error.contains(c.error)) << c.setup << " -> " << error.toStdString();
        // The target held plain text before the export, so a manifest found there proves that it
        // was replaced. On failure the same text must still be there, byte for byte.
        if (c.error.isEmpty())
            EXPECT_TRUE(readPackage(target).contains("manifest.json")) << c.setup;
        else
            EXPECT_EQ(fileBytes(target), "the user's own file") << c.setup;
        EXPECT_EQ(leftovers(), QStringList()) << c.setup;
    }
}

// A package saved onto a symbolic link replaces the file the link names and keeps the link, as
// every other save does.
TEST_F(LocalDataBackupTest, AnExportOntoALinkReplacesTheLinkedFileAndKeepsTheLink)
{
    seedBooks();
    ASSERT_TRUE(QDir(out.path()).mkpath("elsewhere"));
    const QString linked = out.filePath("elsewhere/books.obak");
    putFile(linked, "the user's own file");
    const QString link = out.filePath("mine.obak");
    ASSERT_TRUE(QFile::link(linked, link));
    dialogs.chosenSavePath = link;
    LocalDataBackup backup(*ledger);
    EXPECT_EQ(errorOf(backup.exportBackup(std::nullopt, std::nullopt)), QString());
    // Three things are checked separately: the link is still a link, it still points at the same
    // file, and the package is found when that file is read under its own path.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), linked);
    EXPECT_TRUE(readPackage(linked).contains("manifest.json"));
    EXPECT_EQ(leftovers(), QStringList());
}

// A killed export or restore leaves its work files; the next one sweeps them, also while the books
// stayed open since.
TEST_F(LocalDataBackupTest, TheNextExportOrRestoreSweepsEarlierWorkFilesWhileTheBooksStayOpen)
{
    seedBooks();
    LocalDataBackup backup(*ledger);
    // Made before any stale file is planted, so the restoring round has a whole package to work
    // from.
    const QString package = exportPackage(backup);
    ASSERT_FALSE(package.isEmpty());
    const QString workFolder = BackupWork::workFolderFor(ledger->databaseFilePath());
    for (const bool restoring : {false, true}) {
        // A half-made package, and a copy of one beside its target on another disk with its record.
        putFile(QDir(workFolder).filePath("export_stale/package.obak"), "half a package");
        // The user's folder plays the other disk here. The record in the work folder holds the
        // full path of the copy in UTF-8, and it is the way a later run learns of a file lying
        // outside the work folder.
        const QString beside = out.filePath(".books.obak.stale.part");
        putFile(beside, "half a copy");
        putFile(QDir(workFolder).filePath("stale.beside"), beside.toUtf8());
        if (restoring)
            EXPECT_EQ(errorOf(backup.restoreBackup(package)), "");
        else
            EXPECT_FALSE(exportPackage(backup).isEmpty());
        // The books must be usable after either round, since the sweep ran without closing them
        // for good.
        EXPECT_TRUE(ledger->initialized()) << restoring;
        EXPECT_FALSE(QFileInfo::exists(beside)) << restoring;
        EXPECT_EQ(leftovers(), QStringList()) << restoring;
    }
}

// A package placed onto another disk from the work folder, read through a pipe: its copy waits
// until the test has looked, then gets the bytes written into the pipe.
class PlacingOntoAnotherDisk {
public:
    // The work object is captured by reference, so it must outlive this one: declare it first. The
    // thread is started in the constructor's body, when the members declared after it, such as the
    // error text, already exist.
    PlacingOntoAnotherDisk(const BackupWork &work, const QString &otherDisk)
        : target(QDir(otherDisk).filePath("books.obak")), _pipe(QDir(work.path()).filePath("package.obak"))
    {
        // Opening a pipe for reading blocks until a writer appears, and this is what holds the
        // copy still. If the pipe can't be made, no thread is started and ready stays false, so
        // callers check it first.
        ready = ::mkfifo(QFile::encodeName(_pipe).constData(), 0600) == 0;
        if (ready)
            _placing = std::thread([this, &work] {
                // An exception that leaves a thread function ends the process, so the error is
                // kept as text. finish() reads it after joining, which is why it needs no lock.
                try {
                    work.placeAt(_pipe, target);
                } catch (const UserError &error) {
                    _error = error.message();
                }
            });
    }
    ~PlacingOntoAnotherDisk()
    {
        // Covers a test that ended before finish(): destroying a std::thread that is still
        // joinable terminates the program.
        if (_placing.joinable())
            _placing.join();
    }

    // Without blocking: a copy that never began leaves the pipe without a reader.
    bool copyBegan()
    {
        // A non-blocking open for writing fails as long as the pipe has no reader. It is tried
        // again every 5 ms for up to 10 seconds, and the first success shows that the copy has
        // opened its source.
        QElapsedTimer waited;
        for (waited.start(); _writer < 0 && waited.elapsed() < 10000; QThread::msleep(5))
            _writer = ::open(QFile::encodeName(_pipe).constData(), O_WRONLY | O_NONBLOCK);
        return _writer >= 0;
    }

    // The package's bytes through the pipe; the placing's error, empty when it placed the package.
    QString finish(const QByteArray &bytes)
    {
        // Without a writer there is nothing to send. Closing the descriptor after the write gives
        // the copy its end of file, and without that the join below would wait on a reader that
        // still expects data.
        if (_writer >= 0) {
            // The descriptor is still non-blocking, so the bytes have to fit into the pipe's
            // buffer. A larger payload could be written in part, which this comparison would
            // report.
            EXPECT_EQ(::write(_writer, bytes.constData(), size_t(bytes.size())), bytes.size());
            ::close(_writer);
        }
        _placing.join();
        return _error;
    }

    bool ready = false;
    const QString target;

private:
    const QString _pipe;
    std::thread _placing;
    int _writer = -1;
    QString _error;
};

// On another disk the package is copied beside its target first; while that copy is being made
// under a name (the disk has no unnamed files), the work folder holds a record of its name for the
// sweep after a kill.
TEST_F(LocalDataBackupTest, ACopyBesideATargetOnAnotherDiskIsRecordedWhileItIsMade)
{
    // On Linux /dev/shm is normally a file system in memory and so a different device from the
    // work folder. Where the folder can't be made, or the device turns out to be the same, there
    // is no second disk to copy to and the test is skipped.
    QTemporaryDir otherDisk(QStringLiteral("/dev/shm/orvane_place_XXXXXX"));
    if (!otherDisk.isValid() || QStorageInfo(otherDisk.path()).device() == QStorageInfo(supportDir).device())
        GTEST_SKIP() << "no second disk";
    // Has to be in place before the placing thread starts and to last until it has ended, which
    // the order of these declarations ensures.
    const WholeFileCallsReplaced namedCopies(wholeFileCallsWithoutUnnamedFiles());
    const BackupWork work(ledger->databaseFilePath(), QStringLiteral("export_"));
    PlacingOntoAnotherDisk placing(work, otherDisk.path());
    ASSERT_TRUE(placing.ready);
    // The hidden filter is needed because the copy's name may begin with a dot, as in the sweep
    // test above.
    const auto besideTarget = [&otherDisk] {
        return QDir(otherDisk.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
    };
    QElapsedTimer waited;
    waited.start();
    // Nothing has opened the pipe for writing yet, so the copy can't finish while this waits for
    // its name to appear.
    while (besideTarget().isEmpty() && waited.elapsed() < 10000)
        QThread::msleep(5);
    const QStringList copies = besideTarget();
    EXPECT_EQ(copies.size(), 1);
    QStringList recorded;
    // Read as soon as the copy is seen, without waiting again: the record must already exist when
    // the name does, or a kill between the two would leave a copy that no sweep can find.
    const QDir workFolder(BackupWork::workFolderFor(ledger->databaseFilePath()));
    for (const QString &record : workFolder.entryList({"*.beside"}, QDir::Files | QDir::Hidden))
        recorded << QString::fromUtf8(fileBytes(workFolder.filePath(record)));
    EXPECT_EQ(recorded, QStringList{QDir(otherDisk.path()).filePath(copies.value(0))});

    EXPECT_TRUE(placing.copyBegan());
    EXPECT_EQ(placing.finish("the whole package"), QString());
    EXPECT_EQ(fileBytes(placing.target), "the whole package");
    EXPECT_EQ(besideTarget(), QStringList());
    // The record goes once the package is in place. One left behind would name a file that no
    // longer exists.
    EXPECT_EQ(workFolder.entryList({"*.beside"}, QDir::Files | QDir::Hidden), QStringList());
}

// Where the other disk has unnamed files, the copy has no name in the target's folder while it is
// being made: a kill then leaves nothing there.
TEST_F(LocalDataBackupTest, ACopyOntoAnotherDiskWithUnnamedFilesHasNoNameWhileItIsMade)
{
    QTemporaryDir otherDisk(QStringLiteral("/dev/shm/orvane_place_XXXXXX"));
    if (!otherDisk.isValid() || QStorageInfo(otherDisk.path()).device() == QStorageInfo(supportDir).device())
        GTEST_SKIP() << "no second disk";
    const BackupWork work(ledger->databaseFilePath(), QStringLiteral("export_"));
    PlacingOntoAnotherDisk placing(work, otherDisk.path());
    ASSERT_TRUE(placing.ready);
    // Lists every kind of entry, hidden ones included, so that a temporary file under whatever
    // name would show up.
    const auto inOtherDisk = [&otherDisk] {
        return QDir(otherDisk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    // The pipe has a reader once the copy has begun.
    EXPECT_TRUE(placing.copyBegan());
    EXPECT_EQ(inOtherDisk(), QStringList());
    EXPECT_EQ(placing.finish("the whole package"), QString());
    EXPECT_EQ(fileBytes(placing.target), "the whole package");
    EXPECT_EQ(inOtherDisk(), QStringList{"books.obak"});
}

// Books whose database takes a while to copy (some 20 MB), with stored receipts, and a package of
// other books (user 7's) to restore over them.
class ExportWhileTheBooksAreTakenTest : public BackupTest {
protected:
    void SetUp() override
    {
        // User 7's books become the foreign package. The user stays bound afterwards, so each test
        // binds one of its own before filling books. The fixed name other.obak keeps this package
        // apart from those exported later.
        BackupTest::SetUp();
        bindUser(7);
        fillBooks("91PKG", 2, false);
        LocalDataBackup backup(*ledger);
        otherBooks = exportPackage(backup);
        ASSERT_FALSE(otherBooks.isEmpty());
        ASSERT_TRUE(QFile::rename(otherBooks, out.filePath("other.obak")));
        otherBooks = out.filePath("other.obak");
    }

    void fillBooks(const QString &taxId, int files, bool large)
    {
        QStringList stored;
        // Each file is 200 KiB of a single letter, a different one per file, so the attachments
        // differ in content.
        for (int i = 0; i < files; ++i)
            stored << AttachmentStore().archiveUnder(QByteArray(200 * 1024, char('a' + i)), "bank_receipts/2024-03",
                                                     QStringLiteral("r%1.pdf").arg(i), taxId).path;
        await(ledger->withDb([taxId, stored, large](SqliteDatabase &db) {
            db.insert("local_companies", {{"tax_id", taxId}, {"company_name", taxId}, {"created_at", "t"}});
            for (const QString &path : stored)
                db.insert("local_bank_receipts", {{"tax_id", taxId}, {"period", "2024-03"}, {"trade_date", "2024-03-01"},
                                                  {"created_at", "t"}, {"file_path", path}});
            // 2000 rows of 10000 random bytes make about 20 MB. The size gives the export steps
            // between its start and its end, and the tests need such a step to start their second
            // operation.
            if (large)
                db.execute("CREATE TABLE ballast AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000)"
                           " SELECT randomblob(10000) AS b FROM n");
        }));
        // Moves the write-ahead log into the main database file, so that the ballast is in the
        // file itself before the export begins.
        await(ledger->checkpointWal());
    }

    // Every attachment path the package's database names is a file of the package, below the
    // exporting user's folder; returns the package's companies and its paths.
    std::pair<QStringList, QStringList> expectBelongingTogether(const QString &package, const std::string &label)
    {
        // The paths are compared with the attachments root of the user bound now, so call this
        // before binding anyone else. The extracted copy is removed first because the function may
        // run more than once in a test.
        const QMap<QString, QByteArray> entries = readPackage(package);
        const QString copy = temp.filePath("package-copy.db");
        QFile::remove(copy);
        putFile(copy, entries.value("orvane_ledger.db"));
        std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(copy);
        QStringList companies;
        for (const SqlRow &row : db->query("SELECT tax_id FROM local_companies ORDER BY tax_id"))
            companies << row.text("tax_id");
        QStringList paths;
        // Goes through the ledger's own list of columns that hold attachment paths, so a column
        // added there is checked here as well. Null and blank values are skipped, since they name
        // no file.
        for (const auto &[table, column] : LedgerFiles::attachmentPathColumns)
            for (const SqlRow &row : db->query(QStringLiteral("SELECT %1 AS p FROM %2 WHERE trim(coalesce(%1, '')) != ''")
                                                   .arg(QLatin1String(column), QLatin1String(table))))
                paths << row.text("p");
        for (const QString &path : std::as_const(paths)) {
            const QString entry = "attachments/" + QDir(attachmentsRoot()).relativeFilePath(path);
            EXPECT_TRUE(path.startsWith(attachmentsRoot() + '/') && entries.contains(entry))
                << label << ": " << path.toStdString() << " is not in the package";
        }
        QStringList listed;
        for (const QJsonValue &file : QJsonDocument::fromJson(entries.value("manifest.json"))["files"].toArray())
            listed << file["path"].toString();
        // The map's keys are already in order, so sorting the manifest's list is enough to compare
        // the two. Equality catches a listed file that was not packed as well as a packed one that
        // is not listed.
        QStringList packed = entries.keys().filter(QRegularExpression("^attachments/"));
        listed.sort();
        EXPECT_EQ(listed, packed) << label;
        return {companies, paths};
    }

    QString otherBooks;
};

// A restore or a clear asked for while an export copies waits for the export to end (or is
// refused with a message); the package holds the books as they were when the export began.
TEST_F(ExportWhileTheBooksAreTakenTest, ARestoreOrAClearAskedForMeanwhileWaitsForThePackage)
{
    using Act = std::function<QCoro::Task<>(LocalLedger *, QString otherBooks)>;
    // Each case has its own user, so the second does not start on what the first left behind.
    // After the restore the books hold the foreign company, after the clear none.
    const struct {
        const char *label;
        int uid;
        Act act;
        QStringList companiesAfter;
    } cases[] = {
        {"a restore", 5,
         [](LocalLedger *ledger, QString otherBooks) -> QCoro::Task<> {
             // The restorer lives in the coroutine's own frame, so it stays alive until the
             // restore it started has ended.
             LocalDataBackup restorer(*ledger);
             auto restoring = restorer.restoreBackup(otherBooks);
             co_await restoring;
         },
         {"91PKG"}},
        {"a clear", 6,
         [](LocalLedger *ledger, QString) -> QCoro::Task<> {
             auto clearing = ledger->clearAllLocalData();
             co_await clearing;
         },
         {}},
    };
    for (const auto &c : cases) {
        bindUser(c.uid);
        fillBooks("91OLD", 3, true);
        QStringList order;
        std::optional<QCoro::Task<>> second;
        LocalDataBackup exporter(*ledger);
        // Starts the second operation once, at the first report strictly between start and end.
        // The guard on second matters because later reports keep arriving while that operation is
        // pending.
        exporter.setProgress([&](qint64 done, qint64 total) {
            if (second || done == 0 || done >= total)
                return;
            // The lambda is a temporary that is gone before the coroutine ends, so it captures
            // nothing. What it needs is passed as parameters, which are kept in the coroutine's
            // frame. The order list is declared before the task and so outlives it.
            second.emplace([](Act act, LocalLedger *ledger, QString otherBooks, QStringList *order) -> QCoro::Task<> {
                try {
                    auto acting = act(ledger, otherBooks);
                    co_await acting;
                    *order << "second done";
                } catch (const std::exception &error) {
                    *order << "second refused: " + errorDisplayText(error);
                }
            }(c.act, ledger.get(), otherBooks, &order));
        });
        const QString package = exportPackage(exporter);
        order << "export done";
        // If no report fell between start and end, the case would prove nothing, so it stops here.
        ASSERT_TRUE(second) << c.label << ": asked for nothing while the export copied";
        await(std::move(*second));

        // Told success, the package is whole and of the books the export began with.
        ASSERT_FALSE(package.isEmpty()) << c.label;
        const auto [companies, paths] = expectBelongingTogether(package, c.label);
        EXPECT_EQ(companies, QStringList{"91OLD"}) << c.label;
        EXPECT_EQ(paths.size(), 3) << c.label;
        // The second waited for the export's end, or was refused with words of its own.
        ASSERT_EQ(order.size(), 2) << c.label;
        // A refusal is accepted when it comes before the export's end and carries a text after the
        // prefix. Otherwise the order must be "export done", then "second done"; the reverse would
        // mean that the books were changed during the copy.
        if (order[0].startsWith("second refused: ")) {
            EXPECT_GT(order[0].size(), QString("second refused: ").size()) << c.label;
        } else {
            EXPECT_EQ(order, QStringList({"export done", "second done"})) << c.label;
            EXPECT_EQ(await(ledger->withDb([](SqliteDatabase &db) {
                          QStringList ids;
                          for (const SqlRow &row : db.query("SELECT tax_id FROM local_companies ORDER BY tax_id"))
                              ids << row.text("tax_id");
                          return ids;
                      })),
                      c.companiesAfter)
                << c.label;
        }
        // And it restores whole.
        bindUser(8);
        // User 8 serves both rounds, so the second restore also goes over the books of the first.
        // Each of the three restored receipt paths must lead to a file on disk.
        LocalDataBackup restorer(*ledger);
        EXPECT_EQ(errorOf(restorer.restoreBackup(package)), "") << c.label;
        const QStringList restored = await(ledger->withDb([](SqliteDatabase &db) {
            QStringList found;
            for (const SqlRow &row : db.query("SELECT file_path FROM local_bank_receipts"))
                found << row.text("file_path");
            return found;
        }));
        EXPECT_EQ(restored.size(), 3) << c.label;
        for (const QString &path : restored)
            EXPECT_TRUE(QFileInfo(path).isFile()) << c.label << ": " << path.toStdString();
        EXPECT_EQ(leftovers(), QStringList()) << c.label;
    }
}

// A voucher purged while the export copies goes with its file: the package holds both or neither.
TEST_F(ExportWhileTheBooksAreTakenTest, AVoucherPurgedMeanwhileLeavesThePackageWhole)
{
    bindUser(5);
    fillBooks("91OLD", 3, true);
    const QString source = AttachmentStore().archiveUnder("voucher source", "p-9", "v.pdf", "91OLD").path;
    const qint64 voucherId = await(ledger->withDb([source](SqliteDatabase &db) {
        LedgerFixture books(db, "91OLD");
        const qint64 id = books.voucher("2024-03", "收款", {dr("1002", "银行存款", "100.00"), cr("6001", "主营业务收入", "100.00")});
        books.attach(id, source);
        return id;
    }));
    // Moved to the trash before the export begins, so the purge is the one change made while it
    // copies.
    await(ledger->moveVoucherToTrash("测试", voucherId));
    std::optional<QCoro::Task<>> purge;
    LocalDataBackup exporter(*ledger);
    // As in the test above, the purge is started once, from a report in the middle of the copy,
    // and awaited after the export has returned.
    exporter.setProgress([&](qint64 done, qint64 total) {
        if (!purge && done > 0 && done < total)
            purge.emplace(ledger->permanentlyDeleteVoucher("测试", voucherId));
    });
    const QString package = exportPackage(exporter);
    ASSERT_TRUE(purge);
    await(std::move(*purge));
    ASSERT_FALSE(package.isEmpty());
    const auto [companies, paths] = expectBelongingTogether(package, "a purge");
    EXPECT_EQ(companies, QStringList{"91OLD"});
    // The three receipts are there in either outcome. The voucher's file adds to them if the
    // package caught the state before the purge, and the helper has already checked that a path
    // and its file come together.
    EXPECT_GE(paths.size(), 3);
    // The purge itself must have gone through: the stored file is gone from the live books,
    // whichever state the package holds.
    EXPECT_FALSE(QFileInfo::exists(source));
}

} // namespace
