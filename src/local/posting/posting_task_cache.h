#pragma once

#include "models/posting_task.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

class SqliteDatabase;

// The desktop's copy of every posting task it has seen (local_posting_tasks), kept from upload to
// import: status and texts for the posting screen, the archived source file, the digest that keeps
// a file from being uploaded twice, and the voucher a task went into. Plain synchronous code.
namespace PostingTaskCache {

// The task's posting id, else the decimal text of its numeric id ("" when that is below 1).
QString postingIdOf(const PostingTaskDetail &task);

// What a task's row holds of the import: the voucher (none when not bound), the source file and
// the file's digest (trimmed and lower-cased).
struct CachedFile {
    std::optional<qint64> voucherId;
    QString path;
    QString name;
    QString hash;
};
CachedFile readCachedFile(SqliteDatabase &db, const QString &postingId);

// The task's lines and flows as its row stores them. An import rewrites the row twice (cached, then
// bound to its voucher): the texts are made once for both.
struct TaskJson {
    QString entries;
    QString bankFlows;
};
TaskJson taskJsonOf(const PostingTaskDetail &task);

// What the row holds, its voucher only while that is outside the recycle bin.
CachedFile liveCachedFile(SqliteDatabase &db, const QString &postingId);
// Caches a fetched task: the whole row rewritten from the task (and its texts) for the book period,
// keeping the stored file columns and the voucher while it is outside the recycle bin. Returns what
// the row now holds.
CachedFile cacheTask(SqliteDatabase &db, const PostingTaskDetail &task, const TaskJson &json, const QString &postingId,
                     const QString &taxId, const QString &bookPeriod);
// The same rewrite, bound to the given voucher (0 for an import that made none).
void bindTaskToVoucher(SqliteDatabase &db, const PostingTaskDetail &task, const TaskJson &json, const QString &postingId,
                       const QString &taxId, const QString &bookPeriod, qint64 voucherId, const CachedFile &file);

// Records an uploaded file. An empty path keeps the stored file (and leaves the voucher's
// attachment alone); a bound voucher takes a new file as its attachment.
void savePostingSourceFile(SqliteDatabase &db, const QString &fileName, const QString &filePath,
                           const QString &postingId, const QString &taxId, const QString &fileHash = {},
                           qint64 remoteId = 0, std::optional<qint64> status = std::nullopt, const QString &userAsk = {});
void markPostingTaskFailedLocally(SqliteDatabase &db, const QString &errorText, const QString &postingId);
// Whether the company has a waiting or running task of a file with this digest.
bool existsPostingFileHash(SqliteDatabase &db, const QString &fileHash, const QString &taxId);
std::optional<qint64> localVoucherIdOf(SqliteDatabase &db, const QString &postingId);
void discardLocalPostingTask(SqliteDatabase &db, const QString &postingId);
// Deletes the done rows (of the company, or of all when the tax id is blank), then lists the
// waiting, running and failed ones, newest first.
std::vector<PostingTaskDetail> listActiveLocalPostingTasks(SqliteDatabase &db, const std::optional<QString> &taxId);
// Rows for the agent's query: posting_id, status, summary, error_msg, balanced, period,
// source_file_name, has_source_file, updated_at. The limit is held to 1..50.
std::vector<QVariantMap> listLocalPostingTaskSummaries(SqliteDatabase &db, const QString &keyword, int limit,
                                                       const std::optional<QString> &period,
                                                       const std::optional<qint64> &status, const QString &taxId);
// A task rebuilt from its row (column → value); the cache keeps no document kind and no
// open-item or fixed-asset hints.
PostingTaskDetail postingDetailFromLocalRow(const QVariantMap &row);

} // namespace PostingTaskCache
