/*
 * Connects posting tasks with the local books. PostingTaskCache keeps source files and task state,
 * PostingImport turns tasks into vouchers, and free functions handle opening balances. Several
 * methods check for blank ids first and answer with nothing, false or 0 without asking for the
 * database. Storing a source file archives the bytes before recording them, and takes the file
 * away again if recording fails.
 */
#include "local/local_ledger.h"

#include "local/books/opening_balances.h"
#include "local/posting/posting_import.h"
#include "local/posting/posting_task_cache.h"
#include "util/period_util.h"

QCoro::Task<void> LocalLedger::savePostingSourceFile(QString fileName, QString filePath, QString postingId, QString taxId,
                                                     QString fileHash, qint64 remoteId, std::optional<qint64> status,
                                                     QString userAsk)
{
    // A blank posting id makes the call a silent no-op. Having this co_return makes the method a
    // coroutine, so it must co_await the withDb task below and cannot simply return it.
    if (postingId.trimmed().isEmpty())
        co_return;
    auto task = withDb([=](SqliteDatabase &db) {
        PostingTaskCache::savePostingSourceFile(db, fileName, filePath, postingId, taxId, fileHash, remoteId, status, userAsk);
    });
    co_await task;
}

// Archives the bytes, then records the resulting name and path through savePostingSourceFile. The
// file comes first because the record needs the path that archiving yields.
QCoro::Task<ArchivedAttachment> LocalLedger::storePostingSourceFile(QByteArray bytes, QString fileName,
                                                                   QString postingId, QString taxId, QString fileHash,
                                                                   qint64 remoteId, std::optional<qint64> status,
                                                                   QString userAsk)
{
    auto beginning = beginAttachmentWrite();
    // Never read again, but kept as a named variable so that it lives until the coroutine ends and
    // spans both the archiving and the recording.
    const AttachmentWrite writing = co_await beginning;
    const AttachmentStore store;
    const ArchivedAttachment stored = store.archive(bytes, fileName, postingId, taxId);
    try {
        // The name and path come from the archive result, not from the fileName argument, so the
        // record matches what was stored.
        auto saving = savePostingSourceFile(stored.fileName, stored.path, postingId, taxId, fileHash, remoteId, status,
                                            userAsk);
        co_await saving;
    } catch (...) {
        // Without this, a failed record would leave an archived file that no row points to. The
        // call is synchronous, as a catch handler cannot co_await, and the original exception then
        // goes on to the caller.
        store.discardUnrecorded(stored.path);
        throw;
    }
    co_return stored;
}

QCoro::Task<void> LocalLedger::markPostingTaskFailedLocally(QString errorText, QString postingId)
{
    if (postingId.trimmed().isEmpty())
        co_return;
    auto task = withDb([=](SqliteDatabase &db) { PostingTaskCache::markPostingTaskFailedLocally(db, errorText, postingId); });
    co_await task;
}

QCoro::Task<bool> LocalLedger::existsPostingFileHash(QString fileHash, QString taxId)
{
    // Without a hash or a company there is nothing to compare, so the answer is false and the file
    // does not count as already known.
    if (fileHash.trimmed().isEmpty() || taxId.trimmed().isEmpty())
        co_return false;
    auto task = withDb([=](SqliteDatabase &db) { return PostingTaskCache::existsPostingFileHash(db, fileHash, taxId); });
    co_return co_await task;
}

QCoro::Task<std::optional<qint64>> LocalLedger::localVoucherIdOf(QString postingId)
{
    return withDb([=](SqliteDatabase &db) { return PostingTaskCache::localVoucherIdOf(db, postingId); });
}

QCoro::Task<void> LocalLedger::discardLocalPostingTask(QString postingId)
{
    // A blank id ends here, so the discard is never attempted without a task to name.
    if (postingId.trimmed().isEmpty())
        co_return;
    auto task = withDb([=](SqliteDatabase &db) { PostingTaskCache::discardLocalPostingTask(db, postingId); });
    co_await task;
}

QCoro::Task<std::vector<PostingTaskDetail>> LocalLedger::listActiveLocalPostingTasks(std::optional<QString> taxId)
{
    return withDb([=](SqliteDatabase &db) { return PostingTaskCache::listActiveLocalPostingTasks(db, taxId); });
}

QCoro::Task<std::vector<QVariantMap>> LocalLedger::listLocalPostingTaskSummaries(QString keyword, int limit,
                                                                                 std::optional<QString> period,
                                                                                 std::optional<qint64> status,
                                                                                 QString taxId)
{
    return withDb([=](SqliteDatabase &db) {
        return PostingTaskCache::listLocalPostingTaskSummaries(db, keyword, limit, period, status, taxId);
    });
}

// A plain conversion of a row the caller already has; it needs neither the database nor a
// co_await.
PostingTaskDetail LocalLedger::postingDetailFromLocalRow(const QVariantMap &row)
{
    return PostingTaskCache::postingDetailFromLocalRow(row);
}

// Answers in three ways: nullopt when the task cannot be identified, a failed result with a
// message when the company is missing, and otherwise whatever PostingImport returns.
QCoro::Task<std::optional<ImportPostingResult>> LocalLedger::syncPostingTask(PostingTaskDetail task,
                                                                             std::optional<QString> companyName,
                                                                             QString requestedPeriod)
{
    // A task without any id, or without a company, is answered before the books are needed.
    if (task.postingId.isEmpty() && task.id < 1)
        co_return std::nullopt;
    if (task.taxId.trimmed().isEmpty())
        co_return ImportPostingResult{false, 0, PostingTaskCache::postingIdOf(task), PostingImport::missingTaxIdMessage(), 1};
    // The task is moved only now, because the checks above still read its ids and tax id.
    auto work = withDb([task = std::move(task), companyName, requestedPeriod](SqliteDatabase &db) {
        return PostingImport::syncPostingTask(db, task, companyName, requestedPeriod);
    });
    co_return co_await work;
}

// Makes none of the checks syncPostingTask does; the task goes to PostingImport as it is.
QCoro::Task<ImportPostingResult> LocalLedger::materializeVoucherFromPosting(PostingTaskDetail task, QString requestedPeriod)
{
    return withDb([task = std::move(task), requestedPeriod](SqliteDatabase &db) {
        return PostingImport::materializeVoucherFromPosting(db, task, requestedPeriod);
    });
}

QCoro::Task<int> LocalLedger::replaceOpeningBalancesFromPosting(QString asOfPeriod, PostingTaskDetail task, QString taxId)
{
    // A blank company or period returns 0 and leaves the existing opening balances alone.
    if (taxId.trimmed().isEmpty() || asOfPeriod.trimmed().isEmpty())
        co_return 0;
    auto work = withDb([asOfPeriod, task = std::move(task), taxId](SqliteDatabase &db) {
        // The :: reaches the free function; the bare name would find this member, whose parameters
        // do not include a database.
        return ::replaceOpeningBalancesFromPosting(db, asOfPeriod, task, taxId);
    });
    co_return co_await work;
}

QCoro::Task<bool> LocalLedger::canImportOpeningBalance(QString taxId)
{
    if (taxId.trimmed().isEmpty())
        co_return false;
    auto work = withDb([taxId](SqliteDatabase &db) { return ::canImportOpeningBalance(db, taxId); });
    co_return co_await work;
}

// The period and class filters stay optional all the way down, so an unset filter is distinct from
// an empty string.
QCoro::Task<std::vector<QVariantMap>> LocalLedger::listOpeningBalanceSummaries(std::optional<QString> asOfPeriod,
                                                                               std::optional<QString> classId,
                                                                               QString keyword, int limit, QString taxId)
{
    return withDb([=](SqliteDatabase &db) {
        return ::listOpeningBalanceSummaries(db, asOfPeriod, classId, keyword, limit, taxId);
    });
}
