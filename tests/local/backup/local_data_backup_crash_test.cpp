#include "backup_fixture.h"

#include "local/backup/backup_work.h"
#include "local/backup/restore_swap.h"
#include "local/ledger_files.h"
#include "local/posting/posting_task_cache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int packageOwner = 7;
constexpr int booksOwner = 5;
constexpr int killedExitCode = 86;
// The child stops its writes with a size limit: the system's reason for them.
const QString sizeLimitReason = QString::fromLocal8Bit(std::strerror(EFBIG));

// What the books of one user are, as the next start of the program finds them.
struct CrashBooks {
    QString integrity;
    QStringList companies;
    QStringList storedPaths; // every attachment path the books hold
    QMap<QString, QByteArray> attachments;

    bool operator==(const CrashBooks &) const = default;
};

struct ChildRun {
    int exitCode = -1;
    bool killed = false;
    QString output;
    qint64 workMs = 0; // from the books being open to the end
};

using RestoreStep = LocalDataBackup::RestoreStep;

// The ways the program stores a file into the books: the file and then its record.
enum class StoredFile { synced, bankReceipt, voucherSource };

// Stores a file as the program does, on the UI thread; what refused it, empty when it was stored.
QCoro::Task<QString> storeAsTheProgramDoes(LocalLedger *ledger, StoredFile kind)
{
    const QByteArray bytes("stored meanwhile");
    try {
        switch (kind) {
        case StoredFile::synced: {
            // As the desktop sync stores a downloaded source file.
            auto storing = ledger->storePostingSourceFile(bytes, "synced.pdf", "P-SYNC", "91OLD", {}, 42);
            co_await storing;
            break;
        }
        case StoredFile::bankReceipt: {
            auto storing = ledger->storeBankReceipt(bytes, "receipt.pdf", "2024-03", "receipt.pdf", "91OLD");
            co_await storing;
            break;
        }
        case StoredFile::voucherSource: {
            // The task is in a voucher, which takes the file too.
            auto storing = ledger->storePostingSourceFile(bytes, "voucher.pdf", "P-OLD", "91OLD");
            co_await storing;
            break;
        }
        }
    } catch (const UserError &error) {
        co_return error.message();
    }
    co_return QString();
}

// The books without what the child stored as their next use; every such file it was told was
// stored is in them with its record, and no other.
CrashBooks withoutStoredNextUse(CrashBooks books, const ChildRun &run, const QString &attachmentsRoot, const std::string &label)
{
    QStringList told;
    for (const QString &line : run.output.split(u'\n'))
        if (line.startsWith(QLatin1String("stored: ")))
            told << line.mid(8);
    QStringList recorded;
    for (const QString &path : std::as_const(books.storedPaths))
        if (path.contains(QLatin1String("next-use")))
            recorded << path;
    QStringList files;
    for (const QString &file : books.attachments.keys())
        if (file.contains(QLatin1String("next-use")))
            files << QDir(attachmentsRoot).filePath(file);
    told.sort();
    files.sort();
    EXPECT_EQ(recorded, told) << label;
    EXPECT_EQ(files, told) << label;
    books.storedPaths.removeIf([](const QString &path) { return path.contains(QLatin1String("next-use")); });
    books.attachments.removeIf([](const auto &file) { return file.key().contains(QLatin1String("next-use")); });
    return books;
}

// The steps of replacing the books in the order the child passed them.
std::vector<RestoreStep> stepsOf(const QString &output)
{
    std::vector<RestoreStep> steps;
    for (const QString &line : output.split(u'\n'))
        if (line.startsWith(QLatin1String("step ")))
            steps.push_back(RestoreStep(line.mid(5).toInt()));
    return steps;
}

// The child's one "failed: " line; what it printed instead when it failed otherwise than once.
QString theOneFailure(const ChildRun &run)
{
    const QStringList failed = run.output.split(u'\n').filter(QRegularExpression("^failed: "));
    return failed.size() == 1 ? failed[0] : QStringLiteral("%1 failures in:\n").arg(failed.size()) + run.output;
}

// The child got to its end and heard no error.
bool toldSuccess(const ChildRun &run)
{
    return run.output.contains(QLatin1String("done\n")) && !run.output.contains(QLatin1String("failed: "));
}

// Which books a failed restore told the user are in place.
enum class ToldBooks { none, oldOpen, oldClosed, packagesClosed, closedUntilNextUse };

ToldBooks toldBooksOf(const QString &output)
{
    const struct {
        const char *words;
        ToldBooks told;
    } endings[] = {
        {"（本地账簿未作任何改动）", ToldBooks::oldOpen},
        {"（原有账簿已在原处，但暂时无法打开，下次使用时将自动打开）", ToldBooks::oldClosed},
        {"（已换为备份包中的账簿，原有账簿已删除；账簿暂时无法打开，下次使用时将自动打开）", ToldBooks::packagesClosed},
        {"（恢复中断，本地账簿暂时关闭，下次使用时将自动完成或撤销恢复后打开）", ToldBooks::closedUntilNextUse},
    };
    for (const QString &line : output.split(u'\n'))
        if (line.startsWith(QLatin1String("failed: ")))
            for (const auto &ending : endings)
                if (line.endsWith(QString::fromUtf8(ending.words)))
                    return ending.told;
    return ToldBooks::none;
}

// Books of user 5 with attachments and stored paths, and a package of other books made by user 7,
// whose stored paths point into user 7's folder. Each run starts from a copy of the same files.
class BackupCrashTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        bindUser(packageOwner);
        fillBooks("91PKG", "包内公司", 4);
        LocalDataBackup backup(*ledger);
        package = exportPackage(backup);
        ASSERT_FALSE(package.isEmpty());

        bindUser(booksOwner);
        fillBooks("91OLD", "现有公司", 3);
        await(ledger->withDb([](SqliteDatabase &db) {
            PostingTaskCache::savePostingSourceFile(db, "", "", "P-OLD", "91OLD", {}, 0, std::nullopt, {});
            db.execute("UPDATE local_posting_tasks SET local_voucher_id = (SELECT id FROM local_vouchers"
                       " WHERE tax_id = '91OLD' AND voucher_no = 1) WHERE posting_id = 'P-OLD'");
        }));
        await(ledger->checkpointWal());
        await(ledger->bindOwner(0));
        ASSERT_TRUE(pristine.isValid());
        copyTree(supportDir, pristine.path());
    }

    // A company, its receipts and vouchers with stored files of a few hundred kilobytes.
    void fillBooks(const QString &taxId, const QString &name, int files)
    {
        QStringList stored;
        for (int i = 0; i < files; ++i) {
            QByteArray bytes(300 * 1024, Qt::Uninitialized);
            QRandomGenerator(quint32(i + taxId.size())).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            bytes.prepend(taxId.toUtf8());
            stored << AttachmentStore().archiveUnder(bytes, QStringLiteral("m-%1").arg(i), QStringLiteral("r%1.pdf").arg(i), taxId).path;
        }
        await(ledger->withDb([taxId, name, stored](SqliteDatabase &db) {
            db.insert("local_companies", {{"tax_id", taxId}, {"company_name", name}, {"created_at", "t"}});
            for (int i = 0; i < stored.size(); ++i) {
                db.insert("local_bank_receipts", {{"tax_id", taxId}, {"period", "2024-03"}, {"trade_date", "2024-03-01"},
                                                  {"created_at", "t"}, {"file_path", stored[i]}});
                db.insert("local_vouchers", {{"tax_id", taxId}, {"period", "2024-03"}, {"voucher_no", i + 1},
                                             {"date_record", "2024-03-01"}, {"created_at", "t"},
                                             {"attachment_path", stored[i]}});
            }
        }));
    }

    static void copyTree(const QString &from, const QString &to)
    {
        QDir(to).removeRecursively();
        QDirIterator walk(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QDir().mkpath(to);
        while (walk.hasNext()) {
            const QString path = walk.next();
            const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
            if (walk.fileInfo().isDir())
                QDir().mkpath(target);
            else
                QFile::copy(path, target);
        }
    }

    void resetBooks() { copyTree(pristine.path(), supportDir); }

    // Runs the child; killAfterMs ends it that long after the books are open.
    ChildRun runChild(const QString &mode, const QString &path, const QProcessEnvironment &environment,
                      std::optional<int> killAfterMs = std::nullopt)
    {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvane_backup_child"),
                    {mode, QString::number(booksOwner), path, QCoreApplication::applicationName()});
        EXPECT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        while (!output.contains("started\n") && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        }
        QElapsedTimer work;
        work.start();
        if (killAfterMs) {
            QThread::msleep(ulong(*killAfterMs));
            child.kill();
        }
        EXPECT_TRUE(child.waitForFinished(120000));
        ChildRun run;
        run.workMs = work.elapsed();
        run.killed = child.exitStatus() == QProcess::CrashExit;
        run.exitCode = child.exitCode();
        run.output = QString::fromUtf8(output + child.readAllStandardOutput() + child.readAllStandardError());
        return run;
    }

    ChildRun restoreEndingAt(int killAt, int failAt = 0)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (killAt > 0)
            environment.insert(QStringLiteral("ORVANE_RESTORE_KILL_AT"), QString::number(killAt));
        if (failAt > 0)
            environment.insert(QStringLiteral("ORVANE_RESTORE_FAIL_AT"), QString::number(failAt));
        return runChild(QStringLiteral("restore"), package, environment);
    }

    // nextUseStores: the books' next use after the restore is a store, before and after the disk
    // has its room back.
    ChildRun restoreWithFullDiskAt(int step, bool killsInTheWrite, bool nextUseStores = false)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANE_RESTORE_FULL_AT"), QString::number(step));
        if (killsInTheWrite)
            environment.insert(QStringLiteral("ORVANE_RESTORE_FULL_KILLS"), QStringLiteral("1"));
        if (nextUseStores)
            environment.insert(QStringLiteral("ORVANE_NEXT_USE_STORES"), QStringLiteral("1"));
        return runChild(QStringLiteral("restore"), package, environment);
    }

    // A restore in this process whose step-th step starts act on the UI thread (as the start-up
    // gate asks for the books again on a change of sign-in, or a screen stores a file), while the
    // swap runs on its own. A step on the swap's thread waits a moment for act, as a slow disk
    // would. Whether the restore told success.
    using Act = std::function<QCoro::Task<>(LocalLedger *)>;
    bool restoreActingAt(int step, Act act)
    {
        bindUser(booksOwner);
        LocalDataBackup backup(*ledger);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        const auto start = [ledger = ledger.get(), ended, act] {
            [](LocalLedger *ledger, std::shared_ptr<std::atomic<bool>> ended, Act act) -> QCoro::Task<> {
                auto acting = act(ledger);
                co_await acting;
                *ended = true;
            }(ledger, ended, act);
        };
        std::atomic<int> passed{0};
        QThread *uiThread = QThread::currentThread();
        backup.setRestoreStepProbe([&passed, step, start, ended, uiThread](RestoreStep) {
            if (++passed != step)
                return;
            if (QThread::currentThread() == uiThread) {
                start();
                return;
            }
            QMetaObject::invokeMethod(qApp, start, Qt::QueuedConnection);
            QElapsedTimer waited;
            waited.start();
            while (!*ended && waited.elapsed() < 200)
                QThread::msleep(5);
        });
        const bool success = errorOf(backup.restoreBackup(package)).isEmpty();
        QElapsedTimer waited;
        waited.start();
        while (!*ended && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(*ended) << "what began at step " << step << " never ended";
        await(ledger->bindOwner(0));
        return success;
    }

    bool restoreBindingAt(int step)
    {
        return restoreActingAt(step, [](LocalLedger *ledger) -> QCoro::Task<> {
            try {
                co_await ledger->bindOwner(booksOwner);
            } catch (...) {
            }
        });
    }

    // Whether the restore told success; refused gets what refused the store.
    bool restoreStoringAt(int step, StoredFile kind, QString &refused)
    {
        auto told = std::make_shared<QString>();
        const bool success = restoreActingAt(step, [kind, told](LocalLedger *ledger) -> QCoro::Task<> {
            auto storing = storeAsTheProgramDoes(ledger, kind);
            *told = co_await storing;
        });
        refused = *told;
        return success;
    }

    // Opens the books as the next start of the program does, reads them and closes them again.
    CrashBooks openBooks()
    {
        bindUser(booksOwner);
        CrashBooks books;
        books.attachments = treeOf(attachmentsRoot());
        await(ledger->withDb([&books](SqliteDatabase &db) {
            books.integrity = db.scalar("PRAGMA integrity_check").toString();
            for (const SqlRow &row : db.query("SELECT tax_id FROM local_companies ORDER BY tax_id"))
                books.companies << row.text("tax_id");
            for (const auto &[table, column] : LedgerFiles::attachmentPathColumns)
                for (const SqlRow &row : db.query(QStringLiteral("SELECT %1 AS p FROM %2 WHERE trim(coalesce(%1, '')) != ''")
                                                      .arg(QLatin1String(column), QLatin1String(table))))
                    books.storedPaths << row.text("p");
            books.storedPaths.sort();
        }));
        await(ledger->bindOwner(0));
        return books;
    }

    QString package;
    QTemporaryDir pristine;
};

TEST_F(BackupCrashTest, ARestoreStoppedAtAnyStepIsWhollyUndoneOrWhollyDoneWhenTheBooksOpen)
{
    resetBooks();
    const CrashBooks old = openBooks();
    ASSERT_EQ(old.companies, QStringList{"91OLD"});
    ASSERT_EQ(old.attachments.size(), 3);

    resetBooks();
    const ChildRun whole = restoreEndingAt(0);
    ASSERT_EQ(whole.exitCode, 0) << whole.output.toStdString();
    ASSERT_TRUE(toldSuccess(whole)) << whole.output.toStdString();
    const CrashBooks restored = openBooks();
    ASSERT_EQ(restored.companies, QStringList{"91PKG"});
    ASSERT_EQ(restored.attachments.size(), 4);
    ASSERT_EQ(restored.storedPaths.size(), 8);
    for (const QString &path : restored.storedPaths)
        EXPECT_TRUE(path.startsWith(attachmentsRoot() + '/') && QFileInfo(path).isFile()) << path.toStdString();
    EXPECT_EQ(leftovers(), QStringList());

    // From the step after the restored database moved in, the books are the restored ones.
    const std::vector<RestoreStep> steps = stepsOf(whole.output);
    const auto snapshotTaken = std::find(steps.begin(), steps.end(), RestoreStep::snapshotTaken);
    ASSERT_NE(snapshotTaken, steps.end());
    const int databaseMoved = int(std::find(snapshotTaken, steps.end(), RestoreStep::fileMoved) - steps.begin()) + 1;
    ASSERT_LT(databaseMoved, int(steps.size()));
    ASSERT_EQ(steps[size_t(databaseMoved - 2)], RestoreStep::journalWritten);
    ASSERT_GT(std::count(steps.begin(), steps.end(), RestoreStep::fileMoved), 3) << "each move of the swap is a step";

    // A full disk from a step on: the user is told the cause and which books are in place, and the
    // books are read again, without a new sign-in, once the disk has room.
    const int firstJournal = int(std::find(steps.begin(), steps.end(), RestoreStep::journalWritten) - steps.begin()) + 1;
    const int lastJournal = int(std::find(steps.rbegin(), steps.rend(), RestoreStep::journalWritten).base() - steps.begin());
    const auto expectToldWhereTheBooksAre = [&](const ChildRun &run, int step, const std::string &label) {
        const std::string output = run.output.toStdString();
        const bool open = run.output.contains("books open\n");
        const ToldBooks told = toldBooksOf(run.output);
        if (step < firstJournal) {
            // Nothing moved: the old books, open again when they can be.
            EXPECT_EQ(told, open ? ToldBooks::oldOpen : ToldBooks::oldClosed) << label << output;
        } else if (step < lastJournal) {
            // Neither going back nor forward can be recorded: closed until the next use settles the swap.
            EXPECT_EQ(told, ToldBooks::closedUntilNextUse) << label << output;
            EXPECT_FALSE(open) << label;
        } else if (!toldSuccess(run)) {
            // The whole package is in place: settled forward, with nothing to record.
            EXPECT_EQ(told, ToldBooks::packagesClosed) << label << output;
            EXPECT_FALSE(open) << label;
        }
        if (toldSuccess(run)) {
            EXPECT_TRUE(open) << label << output;
        } else {
            EXPECT_TRUE(run.output.contains(sizeLimitReason)) << label << output;
        }
        EXPECT_FALSE(run.output.contains("journal's temporary file left")) << label << output;
        const QString read = step < databaseMoved - 1 ? "read: 91OLD\n" : "read: 91PKG\n";
        EXPECT_TRUE(run.output.contains(read)) << label << output;
    };

    enum class Stop { killed, diskFull, killedInAWrite, boundMeanwhile, storedMeanwhile, storedNext };
    const struct {
        Stop stop;
        const char *label;
        StoredFile stored = StoredFile::synced;
    } ways[] = {
        {Stop::killed, "killed"},
        {Stop::diskFull, "every write failing from"},
        {Stop::killedInAWrite, "killed in the first write from"},
        {Stop::boundMeanwhile, "the books bound again from another thread"},
        {Stop::storedMeanwhile, "a file stored as the desktop sync stores it", StoredFile::synced},
        {Stop::storedMeanwhile, "a bank receipt archived", StoredFile::bankReceipt},
        {Stop::storedMeanwhile, "a voucher's source file saved", StoredFile::voucherSource},
        {Stop::storedNext, "a store as the next use after every write failing from"},
    };
    for (const auto &way : ways) {
        for (int step = 1; step <= int(steps.size()); ++step) {
            const std::string label = std::string(way.label) + " at step " + std::to_string(step) + " ("
                                      + std::to_string(int(steps[size_t(step - 1)])) + ")";
            resetBooks();
            bool success = false;
            ChildRun storedNext;
            switch (way.stop) {
            case Stop::killed: {
                const ChildRun run = restoreEndingAt(step);
                ASSERT_EQ(run.exitCode, killedExitCode) << label << run.output.toStdString();
                break;
            }
            case Stop::diskFull: {
                const ChildRun run = restoreWithFullDiskAt(step, false);
                success = toldSuccess(run);
                expectToldWhereTheBooksAre(run, step, label);
                break;
            }
            case Stop::killedInAWrite:
                success = toldSuccess(restoreWithFullDiskAt(step, true));
                break;
            case Stop::boundMeanwhile:
                success = restoreBindingAt(step);
                break;
            case Stop::storedMeanwhile: {
                // Before the books are held the file and its record go into the old books, which
                // the package's then replace; once they are held nothing is stored.
                QString refused;
                success = restoreStoringAt(step, way.stored, refused);
                EXPECT_EQ(refused, step == 1 ? QString() : LocalLedger::attachmentsHeldText) << label;
                break;
            }
            case Stop::storedNext:
                storedNext = restoreWithFullDiskAt(step, false, true);
                success = toldSuccess(storedNext);
                // Once the disk has room the store settles what the restore left and goes in.
                EXPECT_TRUE(storedNext.output.contains("stored: ")) << label << storedNext.output.toStdString();
                break;
            }
            CrashBooks books = openBooks();
            if (way.stop == Stop::storedNext)
                books = withoutStoredNextUse(books, storedNext, attachmentsRoot(), label);
            EXPECT_EQ(books.integrity, "ok") << label;
            // A full disk stops the journal, not the rename that follows the journal's last write.
            const bool writesStop = way.stop == Stop::diskFull || way.stop == Stop::killedInAWrite || way.stop == Stop::storedNext;
            const bool meanwhile = way.stop == Stop::boundMeanwhile || way.stop == Stop::storedMeanwhile;
            const bool expectRestored = meanwhile || step >= databaseMoved - (writesStop ? 1 : 0);
            EXPECT_TRUE(books == (expectRestored ? restored : old))
                << label << ": companies " << books.companies.join(',').toStdString() << ", " << books.attachments.size()
                << " files, paths " << books.storedPaths.join(',').toStdString();
            if (success) {
                EXPECT_TRUE(books == restored) << label << ": told success";
            }
            if (meanwhile) {
                EXPECT_TRUE(success) << label;
            }
            EXPECT_EQ(leftovers(), QStringList()) << label;
        }
    }

    // The restore fails once the books are open again, so the old ones go back; a kill while they
    // do still ends with them.
    const int reopenedAt = int(std::find(steps.begin(), steps.end(), RestoreStep::reopened) - steps.begin()) + 1;
    for (int step = reopenedAt + 1; step < reopenedAt + 100; ++step) {
        resetBooks();
        const ChildRun run = restoreEndingAt(step, reopenedAt);
        const CrashBooks books = openBooks();
        EXPECT_TRUE(books == old) << "failed, then killed at step " << step;
        EXPECT_EQ(leftovers(), QStringList()) << step;
        if (run.exitCode == 0) {
            EXPECT_TRUE(run.output.contains("failed: 磁盘已满（本地账簿未作任何改动）")) << run.output.toStdString();
            EXPECT_GT(step, reopenedAt + 4) << "each file put back is a step";
            break;
        }
        ASSERT_EQ(run.exitCode, killedExitCode) << run.output.toStdString();
    }

    // And at random points of a whole restore.
    for (int round = 0; round < 5; ++round) {
        resetBooks();
        const int delay = int(QRandomGenerator::global()->bounded(quint32(qMax<qint64>(whole.workMs, 1))));
        const ChildRun run = runChild("restore", package, QProcessEnvironment::systemEnvironment(), delay);
        const CrashBooks books = openBooks();
        const std::string label = "killed after " + std::to_string(delay) + " ms";
        EXPECT_EQ(books.integrity, "ok") << label;
        EXPECT_TRUE(books == old || books == restored) << label;
        EXPECT_EQ(leftovers(), QStringList()) << label;
        if (!run.killed) {
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        }
    }
}

// The unpacking's own writes stopped by a size limit say so with the system's reason, in the words
// the swap uses, and leave the books as they were.
TEST_F(BackupCrashTest, AWriteStoppedWhileThePackageIsUnpackedIsToldWithItsReason)
{
    resetBooks();
    const CrashBooks old = openBooks();
    resetBooks();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_RESTORE_FULL_UNPACKING"), QStringLiteral("1"));
    const ChildRun run = runChild(QStringLiteral("restore"), package, environment);
    const std::string output = run.output.toStdString();
    ASSERT_EQ(run.exitCode, 0) << output;
    const QString failed = theOneFailure(run);
    EXPECT_TRUE(failed.startsWith("failed: 无法写入文件：") && failed.endsWith("（" + sizeLimitReason + "）")) << output;
    EXPECT_TRUE(stepsOf(run.output).empty()) << output;
    EXPECT_TRUE(run.output.contains("books open\n")) << output;
    EXPECT_TRUE(run.output.contains("read: 91OLD\n")) << output;
    EXPECT_TRUE(openBooks() == old);
    EXPECT_EQ(leftovers(), QStringList());
}

// The export stopped by a size limit, whichever of its copies the limit stops first (the attachments'
// or the database's when the books hold no files), says so with the package's name and the system's
// reason, in the words the restore uses, and leaves no package and no work files.
TEST_F(BackupCrashTest, AWriteStoppedWhileTheExportCopiesIsToldWithItsReason)
{
    for (const bool withAttachments : {true, false}) {
        SCOPED_TRACE(withAttachments ? "the attachments copied first" : "no attachments: the database copied first");
        resetBooks();
        if (!withAttachments) {
            ASSERT_TRUE(QDir(attachmentsRoot()).removeRecursively());
        }
        const CrashBooks old = openBooks();
        const QString target = out.filePath("books.obak");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVANE_EXPORT_FULL"), QStringLiteral("1"));
        const ChildRun run = runChild(QStringLiteral("export"), target, environment);
        const std::string output = run.output.toStdString();
        ASSERT_EQ(run.exitCode, 0) << output;
        EXPECT_EQ(theOneFailure(run), "failed: 无法写入文件：" + target + "（" + sizeLimitReason + "）") << output;
        EXPECT_TRUE(run.output.contains("books open\n")) << output;
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(openBooks() == old);
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// A file that the journal names and that went missing after a kill is never counted as moved:
// the settle puts the old books back while their snapshot is whole, and otherwise keeps every file
// and refuses to open the books.
TEST_F(BackupCrashTest, ASettleThatFindsAFileGoneKeepsTheOldBooksOrEveryFile)
{
    resetBooks();
    const CrashBooks old = openBooks();
    resetBooks();
    const std::vector<RestoreStep> steps = stepsOf(restoreEndingAt(0).output);
    const auto stepOf = [&steps](RestoreStep step) {
        return int(std::find(steps.begin(), steps.end(), step) - steps.begin()) + 1;
    };
    // Killed right after the journal named the database's move as next.
    ASSERT_EQ(steps[size_t(stepOf(RestoreStep::snapshotTaken))], RestoreStep::journalWritten);
    const QString liveDb = QDir(supportDir).filePath(LocalLedger::dbFileNameForUid(booksOwner));
    const auto staged = [&liveDb](const QString &name) {
        const QDir work(BackupWork::workFolderFor(liveDb));
        return work.filePath(work.entryList({"restore_*"}, QDir::Dirs | QDir::Hidden).value(0) + '/' + name);
    };
    const struct {
        const char *label;
        int killedAt;
        std::function<QString()> gone; // the file that goes missing
        bool opensOld;                 // else refused
    } cases[] = {
        {"the restored database before it moved in", stepOf(RestoreStep::snapshotTaken) + 1,
         [&] { return staged("orvane_ledger.db"); }, true},
        {"the restored attachments before they moved in", stepOf(RestoreStep::databaseReplaced),
         [&] { return staged("attachments"); }, false},
        {"the restored database after it moved in", stepOf(RestoreStep::attachmentsReplaced),
         [&] { return liveDb; }, false},
    };
    for (const auto &c : cases) {
        resetBooks();
        ASSERT_EQ(restoreEndingAt(c.killedAt).exitCode, killedExitCode) << c.label;
        const QString gone = c.gone();
        ASSERT_TRUE(QFileInfo(gone).isDir() ? QDir(gone).removeRecursively() : QFile::remove(gone)) << c.label;
        if (c.opensOld) {
            EXPECT_TRUE(openBooks() == old) << c.label;
            EXPECT_EQ(leftovers(), QStringList()) << c.label;
            continue;
        }
        // Every file but the lock, which the killed child left and the refused opening took over.
        const auto filesNow = [this] {
            QMap<QString, QByteArray> files = treeOf(supportDir);
            files.removeIf([](const auto &file) { return file.key().endsWith(".lock"); });
            return files;
        };
        const QMap<QString, QByteArray> files = filesNow();
        AttachmentStore::setCurrentOwnerUid(booksOwner);
        EXPECT_TRUE(errorOf(ledger->bindOwner(booksOwner)).startsWith("上次的备份恢复没有完成，且无法自动完成或撤销")) << c.label;
        EXPECT_FALSE(ledger->initialized()) << c.label;
        // A new restore is refused too, before its journal could write over this one.
        LocalDataBackup backup(*ledger);
        const QString refused = errorOf(backup.restoreBackup(package));
        EXPECT_TRUE(refused.startsWith("上次的备份恢复没有完成，且无法自动完成或撤销") && refused.endsWith("（本次恢复未进行）"))
            << c.label << refused.toStdString();
        await(ledger->bindOwner(0));
        QMap<QString, QByteArray> after = filesNow();
        // The refused restore's own unpacked copy waits beside the others for the swap to settle.
        after.removeIf([&files](const auto &file) {
            return !files.contains(file.key()) && file.key().startsWith(".backup_work_");
        });
        EXPECT_TRUE(after == files) << c.label;
        // The old books are whole in their snapshot.
        const QStringList snapshots = QDir(supportDir).entryList({".backup_rollback_*"}, QDir::Dirs | QDir::Hidden);
        ASSERT_EQ(snapshots.size(), 1) << c.label;
        EXPECT_EQ(treeOf(QDir(supportDir).filePath(snapshots[0] + "/attachments")), old.attachments) << c.label;
        EXPECT_TRUE(QFileInfo(QDir(supportDir).filePath(snapshots[0] + "/orvane_ledger.db")).isFile()) << c.label;
    }
}

// Something that came to the books' place after a kill (a folder an older build's store made
// before the books were settled) stands where the journal's next move goes, going back or going
// forward: the settle moves it aside into a folder of the books' own beside the work files, and
// the books open wholly old or wholly the package's.
TEST_F(BackupCrashTest, ASettleMovesAsideWhatCameToTheBooksPlaceAfterAKill)
{
    resetBooks();
    const CrashBooks old = openBooks();
    resetBooks();
    const ChildRun whole = restoreEndingAt(0);
    const CrashBooks restored = openBooks();
    const std::vector<RestoreStep> steps = stepsOf(whole.output);
    const auto snapshotTaken = std::find(steps.begin(), steps.end(), RestoreStep::snapshotTaken);
    ASSERT_NE(snapshotTaken, steps.end());
    const int databaseMoved = int(std::find(snapshotTaken, steps.end(), RestoreStep::fileMoved) - steps.begin()) + 1;
    const QString liveDb = QDir(supportDir).filePath(LocalLedger::dbFileNameForUid(booksOwner));
    AttachmentStore::setCurrentOwnerUid(booksOwner);
    const QString liveAttachments = attachmentsRoot();
    int intrudedSteps = 0;
    for (int step = 1; step <= int(steps.size()); ++step) {
        const std::string label = "killed at step " + std::to_string(step);
        resetBooks();
        ASSERT_EQ(restoreEndingAt(step).exitCode, killedExitCode) << label;
        QStringList intruders;
        if (!QFileInfo::exists(liveDb)) {
            putFile(liveDb, "intruder");
            intruders << QFileInfo(liveDb).fileName();
        }
        if (!QFileInfo::exists(liveAttachments)) {
            putFile(liveAttachments + "/91OLD/bank_receipts/2024-03/stored.pdf", "intruder");
            intruders << QFileInfo(liveAttachments).fileName();
        }
        const CrashBooks books = openBooks();
        EXPECT_EQ(books.integrity, "ok") << label;
        EXPECT_TRUE(books == (step >= databaseMoved ? restored : old)) << label;
        const QStringList setAside =
            QDir(supportDir).entryList({QFileInfo(RestoreSwap::setAsidePrefixFor(liveDb)).fileName() + '*'}, QDir::Dirs | QDir::Hidden);
        if (intruders.isEmpty()) {
            EXPECT_EQ(setAside, QStringList()) << label;
        } else {
            ++intrudedSteps;
            ASSERT_EQ(setAside.size(), 1) << label;
            const QDir folder(QDir(supportDir).filePath(setAside[0]));
            intruders.sort();
            EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name), intruders) << label;
            QDir(folder).removeRecursively();
        }
        EXPECT_EQ(leftovers(), QStringList()) << label;
    }
    EXPECT_GT(intrudedSteps, 3);
}

// On the books' own disk the package is renamed into place; on another (the shared-memory disk
// where there is one) it is copied beside the chosen path first, under a name that the next
// opening of the books removes when a kill left it.
TEST_F(BackupCrashTest, AKilledExportLeavesTheOldPackageOrTheWholeNewOneAndNoWorkFiles)
{
    resetBooks();
    QTemporaryDir otherDisk(QStringLiteral("/dev/shm/orvane_export_XXXXXX"));
    QStringList folders{out.filePath("chosen")};
    if (otherDisk.isValid() && QStorageInfo(otherDisk.path()).device() != QStorageInfo(supportDir).device())
        folders << otherDisk.path();
    for (const QString &folder : folders) {
        const bool sameDisk = folder == folders.first();
        QDir().mkpath(folder);
        const QString target = QDir(folder).filePath("books.obak");
        ASSERT_TRUE(QFile::copy(package, target));
        const QByteArray previous = fileBytes(target);
        const QStringList onlyTarget{"books.obak"};
        const auto besideTarget = [&folder] {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };

        const ChildRun whole = runChild("export", target, QProcessEnvironment::systemEnvironment());
        ASSERT_EQ(whole.exitCode, 0) << whole.output.toStdString();
        const QMap<QString, QByteArray> written = readPackage(target);
        ASSERT_EQ(QJsonDocument::fromJson(written.value("manifest.json"))["files"].toArray().size(), 3);
        EXPECT_EQ(besideTarget(), onlyTarget);
        ASSERT_TRUE(QFile::remove(target) && QFile::copy(package, target));

        for (int round = 0; round < 5; ++round) {
            const int delay = int(QRandomGenerator::global()->bounded(quint32(qMax<qint64>(whole.workMs, 1))));
            const std::string label = folder.toStdString() + ", killed after " + std::to_string(delay) + " ms";
            runChild("export", target, QProcessEnvironment::systemEnvironment(), delay);
            // The old package, or a whole new one whose database is what its manifest says.
            const QByteArray bytes = fileBytes(target);
            if (bytes != previous) {
                const QMap<QString, QByteArray> entries = readPackage(target);
                const QJsonObject manifest = QJsonDocument::fromJson(entries.value("manifest.json")).object();
                EXPECT_EQ(manifest["dbSha256"].toString(),
                          QCryptographicHash::hash(entries.value("orvane_ledger.db"), QCryptographicHash::Sha256).toHex())
                    << label;
                EXPECT_EQ(manifest["files"].toArray().size(), 3) << label;
            }
            if (sameDisk) {
                EXPECT_EQ(besideTarget(), onlyTarget) << label;
            }
            EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
                << label;
            // Whatever the export left goes when the books open next.
            openBooks();
            EXPECT_EQ(besideTarget(), onlyTarget) << label;
            EXPECT_EQ(leftovers(), QStringList()) << label;
            if (bytes != previous) {
                ASSERT_TRUE(QFile::remove(target) && QFile::copy(package, target));
            }
        }
    }
}

} // namespace
