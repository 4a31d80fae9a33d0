/*
 * Keeps local_posting_tasks, the local table of posting tasks, in step with uploads, fetched tasks
 * and imports. An upload inserts a row or updates chosen columns of it, while a fetched task
 * rewrites the row as a whole, first cached and then bound to its voucher. Because that rewrite
 * covers the file and voucher columns too, their stored values are read first and handed back in.
 * The digest is brought to one form on its way in and out, so that comparisons hold. The listings
 * turn rows back into tasks or into plain maps.
 */
#include "local/posting/posting_task_cache.h"

#include "local/db/sql_like.h"
#include "local/db/sqlite_database.h"
#include "local/posting/posting_json.h"
#include "util/local_timestamp.h"

#include <algorithm>

namespace PostingTaskCache {

namespace {

// Digests go through here before they are stored by an upload, returned or compared, so " AB12 "
// and "ab12" count as the same file.
QString normalizedHash(const QString &hash)
{
    return hash.trimmed().toLower();
}

// False both for a voucher with a deletion time and for an id that has no row at all, so callers
// treat a vanished voucher like one in the bin. A deletion time counts as unset when it is NULL or
// an empty string.
bool voucherOutsideBin(SqliteDatabase &db, qint64 voucherId)
{
    return db.queryOne(QStringLiteral("SELECT 1 FROM local_vouchers WHERE id = ? AND (deleted_at IS NULL OR deleted_at = '')"),
                       {voucherId})
        .has_value();
}

// Writes with replace on conflict, so every value to be kept must be passed in, the file columns
// included. The voucher comes from its own parameter and not from file.voucherId, which lets an
// import bind another voucher while keeping the same file.
void writeRow(SqliteDatabase &db, const PostingTaskDetail &task, const TaskJson &json, const QString &postingId,
              const QString &taxId, const QString &bookPeriod, const std::optional<qint64> &voucherId,
              const CachedFile &file)
{
    db.insert(QStringLiteral("local_posting_tasks"),
              {
                  {QStringLiteral("posting_id"), postingId},
                  {QStringLiteral("remote_id"), task.id},
                  {QStringLiteral("tax_id"), taxId},
                  {QStringLiteral("status"), task.status},
                  {QStringLiteral("summary"), task.summary},
                  {QStringLiteral("error_msg"), task.errorMsg},
                  {QStringLiteral("balanced"), task.balanced ? 1 : 0},
                  {QStringLiteral("entries_json"), json.entries},
                  {QStringLiteral("bank_flows_json"), json.bankFlows},
                  {QStringLiteral("period"), bookPeriod},
                  {QStringLiteral("local_voucher_id"), voucherId ? QVariant(*voucherId) : QVariant()},
                  {QStringLiteral("source_file_path"), file.path},
                  {QStringLiteral("source_file_name"), file.name},
                  {QStringLiteral("file_hash"), file.hash},
                  {QStringLiteral("updated_at"), localTimestampNow()},
              },
              SqlConflict::replace);
}

} // namespace

TaskJson taskJsonOf(const PostingTaskDetail &task)
{
    return {PostingJson::entriesJson(task.entries), PostingJson::bankFlowsJson(task.bankFlows)};
}

// For example, an empty postingId with id 42 gives "42", and with id 0 gives an empty string,
// which callers have to treat as no key.
QString postingIdOf(const PostingTaskDetail &task)
{
    if (!task.postingId.isEmpty())
        return task.postingId;
    return task.id >= 1 ? QString::number(task.id) : QString();
}

CachedFile readCachedFile(SqliteDatabase &db, const QString &postingId)
{
    const std::optional<SqlRow> row = db.queryOne(
        QStringLiteral("SELECT local_voucher_id, source_file_path, source_file_name, file_hash"
                       " FROM local_posting_tasks WHERE posting_id = ?"),
        {postingId});
    // An unknown task gives no voucher and empty texts, the same as a row where nothing was filled
    // in, so callers cannot tell the two apart from the result.
    if (!row)
        return {};
    return {row->optionalInteger(QStringLiteral("local_voucher_id")), row->text(QStringLiteral("source_file_path")),
            row->text(QStringLiteral("source_file_name")), normalizedHash(row->text(QStringLiteral("file_hash")))};
}

CachedFile liveCachedFile(SqliteDatabase &db, const QString &postingId)
{
    CachedFile file = readCachedFile(db, postingId);
    // Only positive ids are looked up. A stored 0 passes through unchanged, so a task whose import
    // made no voucher does not turn into an unbound one. The reset changes the returned copy
    // alone; the row keeps the old id until it is next rewritten.
    if (file.voucherId && *file.voucherId > 0 && !voucherOutsideBin(db, *file.voucherId))
        file.voucherId.reset();
    return file;
}

CachedFile cacheTask(SqliteDatabase &db, const PostingTaskDetail &task, const TaskJson &json, const QString &postingId,
                     const QString &taxId, const QString &bookPeriod)
{
    // This read must come before the write, which replaces the very columns it fetches. The
    // returned value is meant to be handed on to bindTaskToVoucher, which then needs no second
    // read.
    const CachedFile file = liveCachedFile(db, postingId);
    writeRow(db, task, json, postingId, taxId, bookPeriod, file.voucherId, file);
    return file;
}

// Binds to voucherId whatever file.voucherId says; only the path, name and digest are taken from
// file. Passing 0 stores 0 and not NULL.
void bindTaskToVoucher(SqliteDatabase &db, const PostingTaskDetail &task, const TaskJson &json, const QString &postingId,
                       const QString &taxId, const QString &bookPeriod, qint64 voucherId, const CachedFile &file)
{
    writeRow(db, task, json, postingId, taxId, bookPeriod, voucherId, file);
}

void savePostingSourceFile(SqliteDatabase &db, const QString &fileName, const QString &filePath,
                           const QString &postingId, const QString &taxId, const QString &fileHash, qint64 remoteId,
                           std::optional<qint64> status, const QString &userAsk)
{
    // The trimmed id is used for the lookup, the insert and the update alike. A blank one is
    // ignored, since it names no task.
    const QString id = postingId.trimmed();
    if (id.isEmpty())
        return;
    const QString hash = normalizedHash(fileHash);
    const QString ask = userAsk.trimmed();
    const std::optional<SqlRow> row = db.queryOne(
        QStringLiteral("SELECT remote_id, local_voucher_id, source_file_path, source_file_name"
                       " FROM local_posting_tasks WHERE posting_id = ?"),
        {id});
    const QString now = localTimestampNow();
    // First sight of the task: without a given status it starts at 0, and the texts and entries
    // start empty until a fetched task rewrites the row.
    if (!row) {
        db.insert(QStringLiteral("local_posting_tasks"), {
            {QStringLiteral("posting_id"), id},
            {QStringLiteral("remote_id"), remoteId},
            {QStringLiteral("tax_id"), taxId.trimmed()},
            {QStringLiteral("status"), status.value_or(0)},
            {QStringLiteral("summary"), QString()},
            {QStringLiteral("error_msg"), QString()},
            {QStringLiteral("balanced"), 0},
            {QStringLiteral("entries_json"), QStringLiteral("[]")},
            {QStringLiteral("period"), QString()},
            {QStringLiteral("source_file_path"), filePath},
            {QStringLiteral("source_file_name"), fileName},
            {QStringLiteral("file_hash"), hash},
            {QStringLiteral("user_ask"), ask},
            {QStringLiteral("updated_at"), now},
        });
        return;
    }

    // A retry sends no file: the archived copy and the voucher's attachment stay.
    const bool newFile = !filePath.isEmpty();
    const QString path = newFile ? filePath : row->text(QStringLiteral("source_file_path"));
    const QString name = newFile ? fileName : row->text(QStringLiteral("source_file_name"));
    // A remote id below 1 means none was given, so the stored one survives, as with the default of
    // 0.
    const qint64 remote = remoteId >= 1 ? remoteId : row->integer(QStringLiteral("remote_id"));
    // The statement grows with the values at hand, and each added placeholder needs its value
    // appended at the same step, as they are matched by position. The company is not among the
    // updated columns.
    QString sql = QStringLiteral("UPDATE local_posting_tasks SET source_file_path = ?, source_file_name = ?, remote_id = ?");
    QVariantList params{path, name, remote};
    if (status) {
        sql += QStringLiteral(", status = ?");
        params << *status;
        // Leaving the failed state clears the old error text. With status 3, or with no status
        // given, the stored text remains.
        if (*status != 3)
            sql += QStringLiteral(", error_msg = ''");
    }
    // An empty digest or request text leaves the stored one alone, so a call without them cannot
    // wipe what an earlier upload recorded.
    if (!hash.isEmpty()) {
        sql += QStringLiteral(", file_hash = ?");
        params << hash;
    }
    if (!ask.isEmpty()) {
        sql += QStringLiteral(", user_ask = ?");
        params << ask;
    }
    sql += QStringLiteral(", updated_at = ? WHERE posting_id = ?");
    params << now << id;
    db.execute(sql, params);

    const qint64 voucherId = row->integer(QStringLiteral("local_voucher_id"));
    // Ids below 1 stand for no voucher, so there is no attachment to change. The id comes from the
    // row read before the update, which does not touch that column.
    if (voucherId >= 1 && newFile)
        db.execute(QStringLiteral("UPDATE local_vouchers SET attachment_path = ?, attachment_name = ? WHERE id = ?"),
                   {filePath, fileName, voucherId});
}

// Sets the failed status and empties the digest, so a later savePostingSourceFile call without a
// digest leaves the row matching no file in existsPostingFileHash. An id without a row changes
// nothing.
void markPostingTaskFailedLocally(SqliteDatabase &db, const QString &errorText, const QString &postingId)
{
    const QString id = postingId.trimmed();
    if (id.isEmpty())
        return;
    db.execute(QStringLiteral("UPDATE local_posting_tasks SET status = 3, error_msg = ?, file_hash = '', updated_at = ?"
                              " WHERE posting_id = ?"),
               {errorText, localTimestampNow(), id});
}

bool existsPostingFileHash(SqliteDatabase &db, const QString &fileHash, const QString &taxId)
{
    const QString tax = taxId.trimmed();
    const QString hash = normalizedHash(fileHash);
    // A file without a digest, or without a company, is never reported as a duplicate.
    if (tax.isEmpty() || hash.isEmpty())
        return false;
    // Only status 0 and 1 count, so a file whose task is done (2) or failed (3) may be sent again.
    // The stored side is trimmed and lower-cased in SQL as well, because the fetched-task rewrite
    // stores the digest it is given as it stands.
    return db.queryOne(QStringLiteral("SELECT 1 FROM local_posting_tasks WHERE tax_id = ? AND status IN (0, 1)"
                                      " AND trim(file_hash) != '' AND lower(trim(file_hash)) = ? LIMIT 1"),
                       {tax, hash})
        .has_value();
}

// Returns the stored id as it is, without the recycle bin check of liveCachedFile. No result means
// either no row or an unbound one, and 0 can come back for an import that made no voucher.
std::optional<qint64> localVoucherIdOf(SqliteDatabase &db, const QString &postingId)
{
    const std::optional<SqlRow> row =
        db.queryOne(QStringLiteral("SELECT local_voucher_id FROM local_posting_tasks WHERE posting_id = ?"), {postingId});
    return row ? row->optionalInteger(QStringLiteral("local_voucher_id")) : std::nullopt;
}

void discardLocalPostingTask(SqliteDatabase &db, const QString &postingId)
{
    const QString id = postingId.trimmed();
    if (id.isEmpty())
        return;
    db.execute(QStringLiteral("DELETE FROM local_posting_tasks WHERE posting_id = ?"), {id});
}

std::vector<PostingTaskDetail> listActiveLocalPostingTasks(SqliteDatabase &db, const std::optional<QString> &taxId)
{
    const QString tax = taxId.value_or(QString()).trimmed();
    // The delete and the select share this condition and its parameters, so both cover the same
    // company. A missing or blank tax id drops the condition, and with it the limit to one
    // company.
    const QString companyCondition = tax.isEmpty() ? QString() : QStringLiteral(" AND tax_id = ?");
    const QVariantList params = tax.isEmpty() ? QVariantList{} : QVariantList{tax};
    // Listing therefore also writes: done rows are gone from the table afterwards, not merely left
    // out of the result.
    db.execute(QStringLiteral("DELETE FROM local_posting_tasks WHERE status = 2") + companyCondition, params);
    std::vector<PostingTaskDetail> tasks;
    for (const SqlRow &row : db.query(QStringLiteral("SELECT * FROM local_posting_tasks WHERE status IN (0, 1, 3)")
                                          + companyCondition + QStringLiteral(" ORDER BY updated_at DESC"),
                                      params))
        tasks.push_back(postingDetailFromLocalRow(row.toMap()));
    return tasks;
}

std::vector<QVariantMap> listLocalPostingTaskSummaries(SqliteDatabase &db, const QString &keyword, int limit,
                                                       const std::optional<QString> &period,
                                                       const std::optional<qint64> &status, const QString &taxId)
{
    // The company condition always applies here. A blank tax id matches rows with an empty tax_id,
    // unlike listActiveLocalPostingTasks, where it means all companies.
    QString sql = QStringLiteral("SELECT * FROM local_posting_tasks WHERE tax_id = ?");
    QVariantList params{taxId.trimmed()};
    const QString month = period.value_or(QString()).trimmed();
    if (!month.isEmpty()) {
        sql += QStringLiteral(" AND period = ?");
        params << month;
    }
    if (status) {
        sql += QStringLiteral(" AND status = ?");
        params << *status;
    }
    const QString word = keyword.trimmed();
    if (!word.isEmpty()) {
        // One keyword is tried against four columns, hence the same pattern four times below. The
        // brackets keep the OR terms from escaping the company, period and status conditions.
        sql += QStringLiteral(" AND (summary LIKE ? ESCAPE '\\' OR error_msg LIKE ? ESCAPE '\\'"
                              " OR source_file_name LIKE ? ESCAPE '\\' OR posting_id LIKE ? ESCAPE '\\')");
        const QString pattern = sql_like::contains(word);
        params << pattern << pattern << pattern << pattern;
    }
    sql += QStringLiteral(" ORDER BY updated_at DESC LIMIT ?");
    // A limit of 0 or less gives one row and 500 gives 50, so a negative number never reaches
    // SQLite, which would read it as no limit.
    params << std::clamp(limit, 1, 50);

    std::vector<QVariantMap> rows;
    for (const SqlRow &row : db.query(sql, params)) {
        rows.push_back({
            {QStringLiteral("posting_id"), row.text(QStringLiteral("posting_id"))},
            {QStringLiteral("status"), row.integer(QStringLiteral("status"))},
            {QStringLiteral("summary"), row.text(QStringLiteral("summary"))},
            {QStringLiteral("error_msg"), row.text(QStringLiteral("error_msg"))},
            {QStringLiteral("balanced"), row.integer(QStringLiteral("balanced")) == 1},
            {QStringLiteral("period"), row.text(QStringLiteral("period"))},
            {QStringLiteral("source_file_name"), row.text(QStringLiteral("source_file_name"))},
            {QStringLiteral("has_source_file"), !row.text(QStringLiteral("source_file_path")).trimmed().isEmpty()},
            {QStringLiteral("updated_at"), row.text(QStringLiteral("updated_at"))},
        });
    }
    return rows;
}

PostingTaskDetail postingDetailFromLocalRow(const QVariantMap &row)
{
    // A missing column and a NULL both read as an empty string, so a partial row still gives a
    // usable task.
    const auto text = [&](const char *column) {
        const QVariant value = row.value(QString::fromLatin1(column));
        return value.isValid() && !value.isNull() ? value.toString() : QString();
    };
    // Missing or non-numeric values read as 0. For remote_id that means no numeric id, and for
    // status it means waiting.
    const auto integer = [&](const char *column) {
        bool ok = false;
        const qint64 value = row.value(QString::fromLatin1(column)).toLongLong(&ok);
        return ok ? value : 0;
    };
    PostingTaskDetail task;
    task.id = integer("remote_id");
    task.postingId = text("posting_id");
    task.taxId = text("tax_id");
    task.status = integer("status");
    task.balanced = integer("balanced") == 1;
    task.errorMsg = text("error_msg");
    task.summary = text("summary");
    task.entries = PostingJson::readEntries(text("entries_json"));
    task.bankFlows = PostingJson::readBankFlows(text("bank_flows_json"));
    return task;
}

} // namespace PostingTaskCache
