#include "local/local_ledger.h"

#include "local/backup/backup_work.h"
#include "local/backup/restore_swap.h"
#include "local/books_hold.h"
#include "local/db/ledger_schema.h"
#include "local/ledger_files.h"
#include "local/reads/month_reads.h"
#include "util/async_latch.h"
#include "util/system_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <optional>
#include <utility>


namespace {

// A restore killed or failed part-way is finished or undone before anything reads the books, or
// takes their missing file for a new user's; then what backups left beside them goes.
void ledgerSettleLeftovers(const QString &path)
{
    RestoreSwap::settle(path);
    BackupWork::sweep(path);
}

// What settles and undos of restores of the books at path moved out of their way.
void ledgerRemoveSetAside(const QString &path)
{
    const QFileInfo prefix(RestoreSwap::setAsidePrefixFor(path));
    const QDir folder = prefix.absoluteDir();
    for (const QString &name : folder.entryList({prefix.fileName() + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!QDir(folder.filePath(name)).removeRecursively())
            throw UserError(QStringLiteral("无法删除恢复时移开的文件：") + folder.filePath(name));
}

} // namespace

LocalLedger::LocalLedger(QString supportDirectory)
    : _supportDirectory(supportDirectory.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                            : std::move(supportDirectory)),
      _monthReads(std::make_unique<MonthReads>())
{
}

LocalLedger::~LocalLedger() = default;

void LocalLedger::holdOwnerLock()
{
    if (_ownerLock && _lockedUid == _ownerUid)
        return;
    releaseOwnerLock();
    QDir().mkpath(_supportDirectory);
    auto lock = std::make_unique<QLockFile>(databaseFilePath() + QStringLiteral(".lock"));
    // Held for as long as the books are bound, so age never makes it stale; a lock left by a
    // process that died is still taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        const int lockErrno = errno;
        if (lock->error() == QLockFile::LockFailedError)
            throw UserError(ownerLockedText);
        if (lock->error() == QLockFile::PermissionError || SystemErrorText::isPermission(lockErrno))
            throw UserError(QStringLiteral("无法锁定本地账簿，请检查应用数据文件夹的权限"));
        // A full disk or another failure of the lock file: never a matter of rights.
        throw UserError(QStringLiteral("无法锁定本地账簿（")
                        + SystemErrorText::ofFailedCall(lockErrno, QStringLiteral("锁文件无法写入")) + QStringLiteral("）"));
    }
    _ownerLock = std::move(lock);
    _lockedUid = _ownerUid;
}

void LocalLedger::releaseOwnerLock()
{
    _ownerLock.reset();
    _lockedUid = 0;
}

SqliteDatabase &LocalLedger::openDatabase()
{
    if (!_db && !_openAtNextUse.isEmpty()) {
        ledgerSettleLeftovers(_openAtNextUse);
        _db = openLedgerDatabase(_openAtNextUse);
        _openAtNextUse.clear();
        _initialized = true;
    }
    if (!_db)
        throw LedgerStateError(ledgerNotOpenMessage());
    return *_db;
}

QString LocalLedger::dbFileNameForUid(int uid)
{
    return LedgerFiles::dbFileNameForUid(uid);
}

QString LocalLedger::attachmentsDirNameForUid(int uid)
{
    return LedgerFiles::attachmentsDirNameForUid(uid);
}

QString LocalLedger::databaseFilePath() const
{
    return QDir(_supportDirectory).filePath(dbFileNameForUid(_ownerUid));
}

QCoro::Task<void> LocalLedger::bindOwner(int uid)
{
    const BooksHold hold = co_await holdBooks();
    co_await switchOwner(uid < 1 ? 0 : uid);
}

QCoro::Task<BooksHold> LocalLedger::holdBooks()
{
    std::shared_ptr<AsyncLatch> previous = _pendingBind;
    auto mine = std::make_shared<AsyncLatch>();
    _pendingBind = mine;
    BooksHold hold(mine, &_pendingBind);
    // Whatever the one before ended with, this one does its own work.
    if (previous)
        co_await *previous;
    // No store into the attachments begins once a hold is asked for; the ones begun before end
    // with their records in the books this hold gets.
    std::optional<AsyncLatch> writesDone;
    if (const AttachmentWrite writes = _attachmentWrites.lock())
        writesDone = writes->done();
    if (writesDone)
        co_await *writesDone;
    co_return hold;
}

QCoro::Task<AttachmentWrite> LocalLedger::beginAttachmentWrite()
{
    if (booksHeld())
        throw UserError(attachmentsHeldText);
    // Counted before the settle: a hold asked for meanwhile waits for this store.
    AttachmentWrite writes = leaseWrites();
    auto settling = withDb([](SqliteDatabase &) {});
    co_await settling;
    co_return writes;
}

AttachmentWrite LocalLedger::beginWriteAfterCall(OpenBooks began)
{
    // The books are open and unchanged since `began`, so there is nothing to settle first.
    if (booksHeld() || openBooks() != began)
        throw BooksSwitchedError(booksSwitchedText);
    return leaseWrites();
}

AttachmentWrite LocalLedger::leaseWrites()
{
    AttachmentWrite writes = _attachmentWrites.lock();
    if (!writes) {
        writes = std::make_shared<AttachmentWrites>();
        _attachmentWrites = writes;
    }
    return writes;
}

QCoro::Task<void> LocalLedger::switchOwner(int uid)
{
    if (_initialized && _ownerUid == uid)
        co_return;
    co_await closeDatabase();
    _ownerUid = uid;
    if (uid < 1) {
        releaseOwnerLock();
        co_return;
    }
    holdOwnerLock();
    const QString supportDirectory = _supportDirectory;
    const QString path = databaseFilePath();
    auto claim = _worker.run([supportDirectory, uid, path] {
        QDir().mkpath(supportDirectory);
        ledgerSettleLeftovers(path);
        LedgerFiles::claimLegacyIfNeeded(supportDirectory, uid);
    });
    co_await claim;
    co_await init();
}

QCoro::Task<void> LocalLedger::init()
{
    if (_initialized)
        co_return;
    if (_ownerUid < 1)
        throw LedgerStateError(QStringLiteral("LocalLedger.bindOwner(uid) must be called before init"));
    holdOwnerLock();
    const QString path = databaseFilePath();
    const QString supportDirectory = _supportDirectory;
    auto opening = _worker.run([this, path, supportDirectory] {
        if (_db)
            return;
        QDir().mkpath(supportDirectory);
        _db = openLedgerDatabase(path);
    });
    co_await opening;
    _initialized = true;
}

QCoro::Task<void> LocalLedger::closeDatabase()
{
    _initialized = false;
    ++_closings;
    _storedPasswords.clear();
    auto closing = _worker.run([this] {
        _monthReads->clear();
        _db.reset();
        _openAtNextUse.clear();
        // An opening at the next use may have come between the flag above and this.
        _initialized = false;
    });
    co_await closing;
}

QCoro::Task<void> LocalLedger::reopenDatabase()
{
    co_await init();
}

QCoro::Task<void> LocalLedger::openAtNextUse()
{
    if (_ownerUid < 1)
        co_return;
    auto marking = _worker.run([this, path = databaseFilePath()] {
        if (!_db)
            _openAtNextUse = path;
    });
    co_await marking;
}

QCoro::Task<void> LocalLedger::checkpointWal()
{
    auto checkpoint = _worker.run([this] {
        if (!_db)
            return;
        try {
            _db->scalar(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
        } catch (...) {
        }
    });
    co_await checkpoint;
}

QCoro::Task<void> LocalLedger::clearAllLocalData()
{
    // The books and the attachments folder of the user bound now; a switch asked for before this
    // runs first, and one asked for meanwhile would open the file while it is being deleted.
    const auto owners = [this] { return std::pair(_ownerUid, AttachmentStore::currentOwnerUid()); };
    const std::pair asked = owners();
    const BooksHold hold = co_await holdBooks();
    if (_ownerUid < 1)
        throw LedgerStateError(QStringLiteral("未绑定登录账号，无法清空本地数据"));
    // The attachments folder in use belongs to the bound user, or to nobody before a first sign-in.
    if (owners() != asked || (asked.second >= 1 && asked.second != asked.first))
        throw UserError(accountSwitchedClearText);
    holdOwnerLock();

    // A broken file must still be clearable: the companies are read only when it opens.
    auto readCompanies = _worker.run([this] {
        QStringList ids;
        try {
            for (const SqlRow &row : openDatabase().query(QStringLiteral("SELECT tax_id FROM local_companies")))
                ids << row.text(QStringLiteral("tax_id"));
        } catch (const std::exception &) {
        }
        return ids;
    });
    const QStringList taxIds = co_await readCompanies;
    if (_credentialsEraser) {
        auto erasing = _credentialsEraser(_ownerUid, taxIds);
        co_await erasing;
    }

    const QString path = databaseFilePath();
    co_await closeDatabase();
    auto deleting = _worker.run([path] {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            const QString file = path + QLatin1String(suffix);
            if (QFile::exists(file) && !QFile::remove(file))
                throw UserError(QStringLiteral("无法删除本地账簿文件，请关闭占用该文件的程序后重试"));
        }
    });
    std::exception_ptr failure;
    try {
        co_await deleting;
        co_await init();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Whatever is left of the books opens at their next use, not only after a new sign-in.
        co_await openAtNextUse();
        std::rethrow_exception(failure);
    }
    // After the books, which then name none of its files.
    auto clearingAttachments = _worker.run([path] {
        AttachmentStore().clearAll();
        ledgerRemoveSetAside(path);
    });
    co_await clearingAttachments;
}
