// Exports or restores a backup package over the books of one user and prints "done" once that
// returned, so that the backup crash tests can end it at any point. Each step of replacing the
// books is printed as "step N" (N: the RestoreStep) as it passes. ORVANE_RESTORE_KILL_AT=N ends
// the process (_exit, as a kill would) at the Nth step; with ORVANE_RESTORE_FAIL_AT=F the Fth step
// fails first, so the steps that put the old books back count on from there.
// ORVANE_RESTORE_FULL_AT=N makes every write to a file fail from the Nth step on, as a full disk
// would (renames still work); with ORVANE_RESTORE_FULL_KILLS=1 the first such write ends the
// process instead, half done. ORVANE_RESTORE_FULL_UNPACKING=1 makes every write fail from the
// restore's start, while the package is unpacked; ORVANE_EXPORT_FULL=1 makes every write fail from
// the export's start, the books' own file settled before, so that the first write to fail is the
// copy of an attachment. After a restore the child says whether the journal's temporary file was
// left, gives the disk its room back and reads the books once more as "read: <tax ids>". With
// ORVANE_NEXT_USE_STORES=1 the next use of the books is a bank receipt archived, once before the
// disk has its room back and once after ("stored: <path>" or "store failed: <message>"), as the
// program stores one.
#include "local/attachment_store.h"
#include "local/backup/local_data_backup.h"
#include "local/local_ledger.h"
#include "util/error_wording.h"
#include "util/file_size_signal.h"

#include "support/async.h"
#include "support/fake_local_file_dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int killedExitCode = 86;

int stepFromEnvironment(const char *name)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : 0;
}

// No file of this process grows from here on: a write fails with EFBIG or, with the system's
// default for the signal put back, ends the process.
void fillDisk(bool kills)
{
    if (kills)
        std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void giveDiskRoomBack()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A receipt archived into the books in place, without binding them again.
void storeReceipt(LocalLedger &ledger)
{
    try {
        const qint64 id = await(ledger.storeBankReceipt("next use", QStringLiteral("next-use.pdf"), QStringLiteral("2024-03"),
                                                        QString(), QStringLiteral("91OLD")));
        const std::optional<LocalBankReceipt> receipt = await(ledger.getBankReceipt(id));
        std::printf("stored: %s\n", receipt ? receipt->filePath.toUtf8().constData() : "");
    } catch (const std::exception &error) {
        std::printf("store failed: %s\n", errorDisplayText(error).toUtf8().constData());
    }
}

// The next use of the books, without binding them again.
void readBooks(LocalLedger &ledger)
{
    try {
        const QStringList taxIds = await(ledger.withDb([](SqliteDatabase &db) {
            QStringList ids;
            for (const SqlRow &row : db.query(QStringLiteral("SELECT tax_id FROM local_companies ORDER BY tax_id")))
                ids << row.text(QStringLiteral("tax_id"));
            return ids;
        }));
        std::printf("read: %s\n", taxIds.join(u',').toUtf8().constData());
    } catch (const std::exception &error) {
        std::printf("read failed: %s\n", errorDisplayText(error).toUtf8().constData());
    }
}

} // namespace

int main(int argc, char **argv)
{
    ignoreFileSizeSignal(); // as the program does from its start
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <export|restore> <uid> <package> <application name>\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const int uid = std::atoi(argv[2]);
    const QString package = QString::fromLocal8Bit(argv[3]);
    // The application data folder of the test that started it.
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[4]));

    FakeLocalFileDialogs dialogs;
    dialogs.chosenSavePath = package;
    AttachmentStore::setCurrentOwnerUid(uid);
    LocalLedger ledger(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    LocalDataBackup backup(ledger);
    const int failAt = stepFromEnvironment("ORVANE_RESTORE_FAIL_AT");
    const int killAt = stepFromEnvironment("ORVANE_RESTORE_KILL_AT");
    const int fullAt = stepFromEnvironment("ORVANE_RESTORE_FULL_AT");
    const bool fullKills = stepFromEnvironment("ORVANE_RESTORE_FULL_KILLS") == 1;
    int passed = 0;
    backup.setRestoreStepProbe([&passed, failAt, killAt, fullAt, fullKills](LocalDataBackup::RestoreStep step) {
        ++passed;
        std::printf("step %d\n", int(step));
        std::fflush(stdout);
        if (passed == killAt)
            ::_exit(killedExitCode);
        if (passed == fullAt)
            fillDisk(fullKills);
        if (passed == failAt)
            throw UserError(QStringLiteral("磁盘已满"));
    });
    try {
        await(ledger.bindOwner(uid));
        std::printf("started\n");
        std::fflush(stdout);
        if (mode == QLatin1String("export")) {
            if (stepFromEnvironment("ORVANE_EXPORT_FULL") == 1) {
                await(ledger.checkpointWal());
                fillDisk(false);
            }
            await(backup.exportBackup(std::nullopt, std::nullopt));
        } else {
            if (stepFromEnvironment("ORVANE_RESTORE_FULL_UNPACKING") == 1)
                fillDisk(false);
            await(backup.restoreBackup(package));
        }
    } catch (const UserError &error) {
        std::printf("failed: %s\n", error.message().toUtf8().constData());
    }
    std::printf("books %s\n", ledger.initialized() ? "open" : "closed");
    if (mode == QLatin1String("restore")) {
        if (QFileInfo::exists(RestoreSwap::journalPathFor(ledger.databaseFilePath()) + QStringLiteral(".tmp")))
            std::printf("journal's temporary file left\n");
        const bool nextUseStores = stepFromEnvironment("ORVANE_NEXT_USE_STORES") == 1;
        if (nextUseStores)
            storeReceipt(ledger);
        giveDiskRoomBack();
        if (nextUseStores)
            storeReceipt(ledger);
        readBooks(ledger);
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
