/*
 * Brings a finished posting task into the local books as vouchers, bank flows and open items, or
 * as opening balances. A task passes through identity and status checks, then one transaction that
 * either finds an earlier import or writes the new records, then follow-up steps after the commit.
 * The follow-ups add bank subjects, register fixed assets and write off waiting flows; their
 * failures leave the committed vouchers in place. The cached task row links a posting to its
 * voucher and is either bound to it or deleted, depending on the entry point.
 */
#include "local/posting/posting_import.h"

#include "local/bank_flows/auto_write_off.h"
#include "local/books/opening_balances.h"
#include "local/companies/company_rows.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/posting/posting_assets.h"
#include "local/posting/posting_records.h"
#include "local/posting/posting_side_records.h"
#include "local/posting/posting_task_cache.h"
#include "local/vouchers/voucher_dates.h"
#include "local/vouchers/voucher_reads.h"
#include "util/local_timestamp.h"
#include "util/user_error.h"
#include "util/period_util.h"
#include "util/error_wording.h"

// One import's fixed inputs.
struct PostingImport::Import {
    // Held by reference, so the task has to outlive the Import built from it.
    const PostingTaskDetail &task;
    QString postingId;
    QString taxId;
    QString bookPeriod;
    // Used for a voucher group that has no date of its own.
    QString taskDate;
    QString taskSummary;
    bool writeOffWanted = false; // a flow of the task waits to be written off
    // The row's texts for the binding; none when the row goes as the call ends (a fetched task
    // imported at once): the transaction then deletes it instead of binding it.
    std::optional<PostingTaskCache::TaskJson> json;
};

// Separates two cases in which nothing was created: with foundEarlierImport set the posting itself
// was already in the books and the follow-up steps still run; without it the file belongs to
// another task and they do not.
struct PostingImport::TransactionOutcome {
    ImportPostingResult result;
    bool foundEarlierImport = false; // the task had gone into the books before
};

// Gathers what the transaction and the follow-up steps share. The date is the first usable one
// among the entries, else the last day of the book period. A flow counts as waiting when its
// amount is above zero and it is marked skipPosting.
PostingImport::Import PostingImport::importOf(const PostingTaskDetail &task, const QString &postingId,
                                              const QString &taxId, const QString &bookPeriod,
                                              std::optional<PostingTaskCache::TaskJson> json)
{
    const bool writeOffWanted = std::any_of(task.bankFlows.begin(), task.bankFlows.end(), [](const BankFlowTxHint &hint) {
        return hint.amount > 0 && hint.skipPosting;
    });
    return {task,           postingId, taxId, bookPeriod, dateFromEntries(task).value_or(VoucherDates::periodEndDate(bookPeriod)),
            taskSummary(task), writeOffWanted, std::move(json)};
}

// Entry point that caches or imports a fetched task. A task that did not succeed is only cached;
// one that succeeded leaves no cached row behind, whether it was imported, found already imported
// or had nothing to import. Returns nullopt only for a task that cannot be identified.
std::optional<ImportPostingResult> PostingImport::syncPostingTask(SqliteDatabase &db, const PostingTaskDetail &task,
                                                                  const std::optional<QString> &companyName,
                                                                  const QString &requestedPeriod)
{
    // Without a posting id or a positive task id there is no key under which to cache the task or
    // find it again.
    if (task.postingId.isEmpty() && task.id < 1)
        return std::nullopt;
    const QString postingId = PostingTaskCache::postingIdOf(task);
    const QString taxId = task.taxId.trimmed();
    if (taxId.isEmpty())
        return ImportPostingResult{false, 0, postingId, missingTaxIdMessage(), 1};

    // The user's own server queue names the company, so a company new to this desktop is added.
    const QString name = companyName.value_or(QString()).trimmed();
    // Only an unknown company is added, so a name already stored for the tax id is not overwritten
    // here.
    if (!name.isEmpty() && !CompanyRows::find(db, taxId))
        CompanyRows::upsert(db, CompanyUpsert{.companyName = name, .taxId = taxId}, std::nullopt);

    const QString bookPeriod = resolveBookPeriod(requestedPeriod, task);
    // Covers two cases: status 2 with neither entries nor flows, whose row is dropped again, and
    // any other status, whose row stays as a cache of the state. The voucher id is read from the
    // result of cacheTask, so dropping the row afterwards does not lose it.
    if (!isImportable(task)) {
        const PostingTaskCache::CachedFile cached =
            PostingTaskCache::cacheTask(db, task, PostingTaskCache::taskJsonOf(task), postingId, taxId, bookPeriod);
        if (task.status == 2)
            PostingTaskCache::discardLocalPostingTask(db, postingId);
        return ImportPostingResult{false, cached.voucherId.value_or(0), postingId,
                                   task.status == 2 ? QStringLiteral("成功但无分录/待核销流水")
                                                    : QStringLiteral("任务未成功，仅缓存状态"),
                                   1};
    }

    // A task to import leaves no row once this call ends, so its row is read, not rewritten first:
    // the import's own transaction deletes it (the texts of a large task would be written, and
    // their pages cleared, twice for nothing).
    const PostingTaskCache::CachedFile cached = PostingTaskCache::liveCachedFile(db, postingId);
    // The posting already has a voucher: no voucher is created, only the attachment and the open
    // items are brought up to date, in one transaction.
    if (cached.voucherId && *cached.voucherId > 0) {
        const qint64 voucherId = *cached.voucherId;
        const int added = inTransaction(db, [&] {
            // An empty path is skipped, as it would blank the attachment the voucher may already
            // have.
            if (!cached.path.isEmpty())
                db.execute(QStringLiteral("UPDATE local_vouchers SET attachment_path = ?, attachment_name = ? WHERE id = ?"),
                           {cached.path, cached.name, voucherId});
            return PostingSideRecords::upsertOpenItemsFromPosting(db, task, postingId, taxId, bookPeriod, voucherId);
        });
        // No row texts are needed, because the follow-up steps do not bind. The false keeps asset
        // registration out of the message while still running it.
        const QString completed =
            completeAfterCommit(db, importOf(task, postingId, taxId, bookPeriod, std::nullopt), voucherId, false);
        PostingTaskCache::discardLocalPostingTask(db, postingId);
        return ImportPostingResult{false, voucherId, postingId, foundMessage(QStringLiteral("已入库"), added) + completed, 1};
    }

    // The period is resolved already and is passed on as the requested one, so the import books
    // into the month used above.
    const ImportPostingResult result = materializeTask(db, task, bookPeriod, true);
    // The transaction that wrote the task's records deleted its row; a task that wrote nothing (a
    // balance table with no readable line) leaves it for this.
    PostingTaskCache::discardLocalPostingTask(db, postingId);
    return result;
}

// Same import, but the cached row is kept and bound to the voucher instead of being deleted.
ImportPostingResult PostingImport::materializeVoucherFromPosting(SqliteDatabase &db, const PostingTaskDetail &task,
                                                                 const QString &requestedPeriod)
{
    return materializeTask(db, task, requestedPeriod, false);
}

// Shared path of both entry points. The checks are repeated here because
// materializeVoucherFromPosting comes in without any. The flag decides whether the transaction
// deletes the cached row or binds it.
ImportPostingResult PostingImport::materializeTask(SqliteDatabase &db, const PostingTaskDetail &task,
                                                   const QString &requestedPeriod, bool rowGoesWithTheCall)
{
    const QString postingId = PostingTaskCache::postingIdOf(task);
    const QString taxId = task.taxId.trimmed();
    // Records under a blank tax id belong to no company: no screen shows them.
    if (taxId.isEmpty())
        return {false, 0, postingId, missingTaxIdMessage(), 1};
    if (!isImportable(task))
        return {false, 0, postingId, QStringLiteral("仅成功且含分录/待核销流水的任务可入库"), 1};

    const QString bookPeriod = resolveBookPeriod(requestedPeriod, task);
    // Has to come before the voucher path: such a task may carry entries too, but they are
    // balances, not movements, and would otherwise be booked as vouchers. The result has voucher
    // id 0 and created false.
    if (isOpeningBalanceTask(task)) {
        const int codes = replaceOpeningBalancesFromPosting(db, bookPeriod, task, taxId);
        return {false, 0, postingId,
                QStringLiteral("已写入 ") + QString::number(codes) + QStringLiteral(" 条期初余额（未生成凭证）"), 1};
    }

    // Leaving out the texts is the signal to importTransaction to delete the row.
    const Import import = importOf(task, postingId, taxId, bookPeriod,
                                   rowGoesWithTheCall ? std::nullopt : std::optional(PostingTaskCache::taskJsonOf(task)));
    // The check for an earlier import and all the writes share this transaction, so vouchers,
    // flows, open items and the task row are committed together.
    const TransactionOutcome outcome = inTransaction(db, [&] { return importTransaction(db, import); });
    ImportPostingResult result = outcome.result;
    // A file imported under another task: its vouchers are that task's, nothing follows here.
    if (!outcome.result.created && !outcome.foundEarlierImport)
        return result;
    result.message += completeAfterCommit(db, import, result.voucherId, outcome.result.created);
    return result;
}

// Runs the steps that must not undo the vouchers if they fail, and returns text to append to the
// result message, empty when there is nothing to tell. With reportAssets false, both the count and
// a failure of the asset step stay out of the text.
QString PostingImport::completeAfterCommit(SqliteDatabase &db, const Import &import, qint64 voucherId,
                                           bool reportAssets)
{
    addMissingBankSubjects(db, import.task, import.taxId);
    QString suffix;
    // Without a voucher there is nothing for an asset's remark to point to, so a task of only
    // waiting flows skips this step.
    if (voucherId > 0) {
        try {
            const int assets = PostingAssets::createFixedAssetsFromPosting(db, import.task, import.bookPeriod,
                                                                           import.postingId, import.taxId, voucherId);
            if (assets > 0 && reportAssets)
                suffix = QStringLiteral("，已登记固定资产 ") + QString::number(assets) + QStringLiteral(" 项");
        } catch (const UserError &error) {
            if (reportAssets)
                suffix = QStringLiteral("，固定资产登记失败：") + error.message();
        } catch (const std::exception &error) {
            if (reportAssets)
                suffix = QStringLiteral("，固定资产登记失败：") + errorDisplayText(error);
        }
    }
    // Independent of the asset step: it also runs with voucher id 0 or after a failed
    // registration.
    if (import.writeOffWanted)
        suffix += writeOffSuffix(db, import);
    return suffix;
}

// Tries to settle waiting flows and words the outcome. With 3 written off and 1 error the text is
// "，已自动核销 3 笔（部分失败 1）"; with errors only, the first one is shown; with neither, the text is empty.
QString PostingImport::writeOffSuffix(SqliteDatabase &db, const Import &import)
{
    try {
        // The run is given the month and the company, not the posting id, so its count need not be
        // limited to flows of this task.
        const AutoWriteOffResult writeOff = AutoWriteOff::run(db, import.bookPeriod, import.taxId);
        if (writeOff.count > 0) {
            QString text = QStringLiteral("，已自动核销 ") + QString::number(writeOff.count) + QStringLiteral(" 笔");
            if (!writeOff.errors.isEmpty())
                text += QStringLiteral("（部分失败 ") + QString::number(writeOff.errors.size()) + QStringLiteral("）");
            return text;
        }
        if (!writeOff.errors.isEmpty())
            return QStringLiteral("；自动核销未成功：") + writeOff.errors.first();
    } catch (const std::exception &) {
        // The flows stay waiting; the bank-flow screen or the next run settles them.
    }
    return {};
}

// Looks for an earlier import in four steps, from the most direct evidence to the weakest: the
// voucher in the cached row, a live voucher with the posting id, traces of an import without
// vouchers, and another task's voucher for the same file. Only when all four find nothing does it
// write. The first three also add open items still missing, so a repeated import completes what is
// there without booking twice.
PostingImport::TransactionOutcome PostingImport::importTransaction(SqliteDatabase &db, const Import &import)
{
    // Read inside the transaction, so the decision rests on the row as it is now. The copy also
    // keeps path, name and hash usable after bind has deleted the row.
    const PostingTaskCache::CachedFile cached = PostingTaskCache::readCachedFile(db, import.postingId);
    const auto topUp = [&](qint64 voucherId) {
        return PostingSideRecords::upsertOpenItemsFromPosting(db, import.task, import.postingId, import.taxId,
                                                              import.bookPeriod, voucherId);
    };
    // Settles the task row: deleted when the import has no texts, otherwise linked to the voucher,
    // where 0 stands for an import that made none.
    const auto bind = [&](qint64 voucherId) {
        if (!import.json) {
            PostingTaskCache::discardLocalPostingTask(db, import.postingId);
            return;
        }
        PostingTaskCache::bindTaskToVoucher(db, import.task, *import.json, import.postingId, import.taxId,
                                            import.bookPeriod, voucherId, cached);
    };

    // The stored id alone is not enough: the voucher may be in the trash, in which case the search
    // goes on. No bind is needed here, since the row already names this voucher.
    if (cached.voucherId && *cached.voucherId > 0
        && db.queryOne(QStringLiteral("SELECT 1 FROM local_vouchers WHERE id = ? AND (deleted_at IS NULL OR deleted_at = '')"),
                       {*cached.voucherId})) {
        const int added = topUp(*cached.voucherId);
        return {{false, *cached.voucherId, import.postingId, foundMessage(QStringLiteral("已入库"), added), 1}, true};
    }
    // Catches a posting whose row is gone or points elsewhere while its voucher is still in the
    // books; the row is linked again.
    if (const std::optional<qint64> own = PostingRecords::firstLiveVoucher(db, import.taxId, import.postingId)) {
        bind(*own);
        const int added = topUp(*own);
        return {{false, *own, import.postingId, foundMessage(QStringLiteral("已入库（凭证已存在）"), added), 1}, true};
    }
    // A task of only waiting flows leaves no voucher to find, so this check has to look for its
    // other traces.
    if (PostingRecords::importedWithoutVouchers(db, import.taxId, import.postingId, !import.task.entries.empty())) {
        bind(0);
        const int added = topUp(0);
        return {{false, 0, import.postingId, foundMessage(QStringLiteral("已入库"), added), 1}, true};
    }
    // The same file under another posting of the company. The row is tied to that voucher, but no
    // open items are added, because they would carry this posting's id for a document booked under
    // the other. Without a hash there is nothing to compare.
    if (!cached.hash.isEmpty()) {
        if (const std::optional<qint64> same = voucherOfSameFile(db, import, cached.hash)) {
            bind(*same);
            return {{false, *same, import.postingId,
                     QStringLiteral("文件重复，已跳过入库（已有凭证 #") + QString::number(*same) + QStringLiteral("）"), 1},
                    false};
        }
    }

    // The last member, voucherOfGroup, starts empty. createVouchers fills it and writeBankFlows
    // gets it through the same context, so the vouchers have to be created first.
    PostingSideRecords::FlowContext flows{import.taxId,     import.postingId,    import.bookPeriod,
                                          import.taskDate,  import.taskSummary,  localTimestampNow(), {}};
    // Must run before createVouchers, because it decides which groups get no voucher: a group with
    // a line already booked by another voucher is left out whole, not reduced by that line.
    const std::vector<PostingSideRecords::LineBookedElsewhere> bookedElsewhere =
        PostingSideRecords::linesBookedElsewhere(db, import.task.bankFlows, flows);
    QSet<QString> groupsLeftOut;
    for (const PostingSideRecords::LineBookedElsewhere &line : bookedElsewhere)
        if (!line.group.isEmpty())
            groupsLeftOut.insert(line.group);
    const std::vector<qint64> vouchers =
        createVouchers(db, import, cached.path, cached.name, groupsLeftOut, flows.voucherOfGroup);
    // The first voucher stands for the whole import in the task row, the open items and the
    // result; 0 means no voucher was made.
    const qint64 firstVoucher = vouchers.empty() ? 0 : vouchers.front();
    const int waiting = PostingSideRecords::writeBankFlows(db, import.task.bankFlows, flows);
    bind(firstVoucher);
    const int items = topUp(firstVoucher);

    // Builds the text from what was written: a single voucher numbered 5 reads "记-5", three
    // vouchers read "共 3 张", and lines booked elsewhere are listed one by one with their bookers.
    QString message = QStringLiteral("已入库：");
    if (vouchers.empty())
        message += QStringLiteral("无直接入账分录");
    else if (vouchers.size() == 1)
        message += QStringLiteral("记-")
                   + db.scalar(QStringLiteral("SELECT voucher_no FROM local_vouchers WHERE id = ?"), {firstVoucher}).toString();
    else
        message += QStringLiteral("共 ") + QString::number(vouchers.size()) + QStringLiteral(" 张");
    if (items > 0)
        message += QStringLiteral("，并生成 ") + QString::number(items) + QStringLiteral(" 条待核销开放项");
    if (waiting > 0)
        message += QStringLiteral("，待核销流水 ") + QString::number(waiting) + QStringLiteral(" 笔");
    for (const PostingSideRecords::LineBookedElsewhere &line : bookedElsewhere) {
        message += QStringLiteral("；流水 ") + line.line
                   + (line.deletedFlow ? QStringLiteral(" 曾被删除，仍由 ") : QStringLiteral(" 已由 ")) + line.bookers
                   + (line.deletedFlow ? QStringLiteral(" 入账，已恢复原流水，未重复入账") : QStringLiteral(" 入账，未重复入账"));
        if (!line.group.isEmpty())
            message += QStringLiteral("（分组 ") + line.group + QStringLiteral(" 未生成凭证）");
    }
    // Created is true even when no voucher was made, as flows or open items may have been written;
    // the last value is the real voucher count, possibly 0.
    return {{true, firstVoucher, import.postingId, message, qint64(vouchers.size())}, false};
}

// Writes one voucher with its lines for each group, returns the ids in group order and records in
// voucherOfGroup which voucher each named group got. It numbers from a single read, so it has to
// run inside the caller's transaction.
std::vector<qint64> PostingImport::createVouchers(SqliteDatabase &db, const Import &import, const QString &attachmentPath,
                                                  const QString &attachmentName, const QSet<QString> &groupsLeftOut,
                                                  QHash<QString, qint64> &voucherOfGroup)
{
    const QString createdAt = localTimestampNow();
    std::vector<qint64> ids;
    // Only this transaction numbers the month's vouchers meanwhile: one read gives every number.
    qint64 nextNumber = Vouchers::nextVoucherNumber(db, import.taxId, import.bookPeriod);
    for (const EntryVoucherGroup &group : groupEntriesForVouchers(import.task.entries)) {
        // Skipped before a number is taken, so a group left out makes no gap: with groups A, B, C,
        // B left out and 8 as next number, A gets 8 and C gets 9.
        if (groupsLeftOut.contains(group.groupKey))
            continue;
        const qint64 number = nextNumber++;
        // A date from the document is fitted to the book period, since the voucher is filed under
        // that period whatever the entries say.
        const QString date =
            VoucherDates::dateForAccountingPeriod(group.date.isEmpty() ? import.taskDate : group.date, import.bookPeriod);
        const QString summary = group.resume.isEmpty() ? import.taskSummary : group.resume;
        // Named groups get their own id, such as "42#A" for group A of posting 42, which keeps the
        // vouchers of one task apart; the unnamed group keeps the plain posting id.
        const QString postingId =
            group.groupKey.isEmpty() ? import.postingId : import.postingId + QLatin1Char('#') + group.groupKey;
        const qint64 id = db.insert(QStringLiteral("local_vouchers"), {
            {QStringLiteral("tax_id"), import.taxId},
            {QStringLiteral("period"), import.bookPeriod},
            {QStringLiteral("voucher_word"), QStringLiteral("记")},
            {QStringLiteral("voucher_no"), number},
            {QStringLiteral("date_record"), date},
            {QStringLiteral("resume"), summary},
            {QStringLiteral("posting_id"), postingId},
            {QStringLiteral("audit_status"), 0},
            {QStringLiteral("voided"), 0},
            {QStringLiteral("attachment_path"), attachmentPath},
            {QStringLiteral("attachment_name"), attachmentName},
            {QStringLiteral("created_at"), createdAt},
            // The import's own id: its first voucher's, unique however close two imports come.
            {QStringLiteral("import_id"), ids.empty() ? QVariant() : QVariant(ids.front())},
        });
        // The first voucher's id is known only after its insert, so it goes in with an empty
        // import_id and is then pointed at itself. With ids 31, 32 and 33, all three rows end with
        // import_id 31.
        if (ids.empty())
            db.execute(QStringLiteral("UPDATE local_vouchers SET import_id = id WHERE id = ?"), {id});
        if (!group.groupKey.isEmpty())
            voucherOfGroup.insert(group.groupKey, id);

        // Lines with side 0 go first, then the rest, each in the order given: sides 1, 0, 1, 0 are
        // stored as entries 2, 4, 1, 3. The pointers refer into group.entries, which stays
        // unchanged while they are used.
        std::vector<const PostingEntry *> ordered;
        for (const PostingEntry &entry : group.entries)
            if (entry.classSide == 0)
                ordered.push_back(&entry);
        for (const PostingEntry &entry : group.entries)
            if (entry.classSide != 0)
                ordered.push_back(&entry);
        qint64 lineNo = 0;
        for (const PostingEntry *entry : ordered) {
            // The line number is raised before use, so lines count from 1. A line without its own
            // text takes the voucher's summary.
            db.insert(QStringLiteral("local_voucher_entries"), {
                {QStringLiteral("voucher_id"), id},
                {QStringLiteral("tax_id"), import.taxId},
                {QStringLiteral("line_no"), ++lineNo},
                {QStringLiteral("class_id"), entry->classId},
                {QStringLiteral("class_name"), entry->className},
                {QStringLiteral("class_side"), entry->classSide},
                {QStringLiteral("amount"), entry->amount}, // the task's text as given; readers parse it
                {QStringLiteral("resume"), entry->resume.isEmpty() ? summary : entry->resume},
            });
        }
        ids.push_back(id);
    }
    return ids;
}

// Finds the highest live voucher id linked to another posting of the same company with the same
// file hash. The stored hash is trimmed and lowercased in the query but the argument is not, so it
// has to arrive in that form.
std::optional<qint64> PostingImport::voucherOfSameFile(SqliteDatabase &db, const Import &import, const QString &fileHash)
{
    const QVariant id = db.scalar(
        QStringLiteral("SELECT MAX(t.local_voucher_id) FROM local_posting_tasks t"
                       " JOIN local_vouchers v ON v.id = t.local_voucher_id AND (v.deleted_at IS NULL OR v.deleted_at = '')"
                       " WHERE t.posting_id != ? AND t.tax_id = ? AND t.local_voucher_id > 0"
                       " AND lower(trim(t.file_hash)) = ?"),
        {import.postingId, import.taxId, fileHash});
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

// Runs in its own transaction after the vouchers are committed, and swallows errors so that a
// refused subject does not make a finished import look failed.
void PostingImport::addMissingBankSubjects(SqliteDatabase &db, const PostingTaskDetail &task, const QString &taxId)
{
    try {
        // One commit for all of them, not one per line.
        inTransaction(db, [&] { PostingSideRecords::ensureCompanyBankSubjectsFromEntries(db, taxId, task.entries); });
    } catch (const std::exception &) {
        // The vouchers are in; a later import of the task adds the subjects still missing.
    }
}

QString PostingImport::missingTaxIdMessage()
{
    return QStringLiteral("缺少税号，无法入库");
}

// Adds the number of open items supplied afterwards: "已入库" with 2 becomes "已入库，并补建 2 条待核销"; with 0
// the base stays as it is.
QString PostingImport::foundMessage(const QString &base, int openItems)
{
    if (openItems < 1)
        return base;
    return base + QStringLiteral("，并补建 ") + QString::number(openItems) + QStringLiteral(" 条待核销");
}

// Entries or bank flows alone are enough: a task with only flows is imported without vouchers.
bool PostingImport::isImportable(const PostingTaskDetail &task)
{
    return task.status == 2 && (!task.entries.empty() || !task.bankFlows.empty());
}

// Any one of the three marks is enough: the document type, the business type or the summary text.
// The type must match exactly, the other two only contain the words.
bool PostingImport::isOpeningBalanceTask(const PostingTaskDetail &task)
{
    return task.docType == QLatin1String("opening_balance") || task.bizType.contains(QStringLiteral("期初"))
           || task.summary.contains(QStringLiteral("科目余额表导入"));
}

// Falls back from the task's summary to the text of its first entry, then to a fixed wording, so a
// voucher is never left without a summary by this path.
QString PostingImport::taskSummary(const PostingTaskDetail &task)
{
    if (!task.summary.isEmpty())
        return task.summary;
    if (!task.entries.empty() && !task.entries.front().resume.isEmpty())
        return task.entries.front().resume;
    return QStringLiteral("智能分录");
}

// The requested period wins over the entries, and the default period is the last resort. A request
// that is given but normalizes to nothing goes straight to the default; the entries are consulted
// only when the request is blank.
QString PostingImport::resolveBookPeriod(const QString &requestedPeriod, const PostingTaskDetail &task)
{
    const QString requested = requestedPeriod.trimmed();
    QString period = requested.isEmpty() ? PeriodUtil::normalize(periodFromEntries(task).value_or(QString()))
                                         : PeriodUtil::normalize(requested);
    return period.isEmpty() ? VoucherDates::defaultPeriod() : period;
}

// Takes the first seven characters of the first date long enough, so "2024-03-15" gives "2024-03".
// Whether they form a month is left to the caller, which normalizes the result.
std::optional<QString> PostingImport::periodFromEntries(const PostingTaskDetail &task)
{
    for (const PostingEntry &entry : task.entries) {
        const QString date = entry.dateRecord.trimmed();
        if (date.size() > 6)
            return date.left(7);
    }
    return std::nullopt;
}

// Goes through the entries in order: "2024-03-15 10:20" gives "2024-03-15", while a bare month
// such as "2024-03" gives the end date of that month. Shorter texts are passed over, as are those
// of seven to nine characters that hold no month.
std::optional<QString> PostingImport::dateFromEntries(const PostingTaskDetail &task)
{
    for (const PostingEntry &entry : task.entries) {
        const QString date = entry.dateRecord.trimmed();
        if (date.size() >= 10)
            return date.left(10);
        if (date.size() < 7)
            continue;
        const QString month = PeriodUtil::normalize(date.left(7));
        if (!month.isEmpty())
            return PeriodUtil::periodEndDate(month);
    }
    return std::nullopt;
}

// Splits the entries into the groups that become vouchers, in order of first appearance. Groups A,
// blank, A, B give three: A with two entries, an unnamed one with one, and B with one. Each takes
// its summary from its first entry.
std::vector<PostingImport::EntryVoucherGroup> PostingImport::groupEntriesForVouchers(const std::vector<PostingEntry> &entries)
{
    const bool grouped = std::any_of(entries.begin(), entries.end(),
                                     [](const PostingEntry &entry) { return !entry.voucherGroup.trimmed().isEmpty(); });
    // When no entry names a group, everything forms a single voucher. Its date stays empty, so
    // createVouchers uses the task date.
    if (!grouped) {
        if (entries.empty())
            return {};
        return {{QString(), entries, QString(), entries.front().resume}};
    }
    // Blank group names need a key of their own in the index, but the group is stored with an
    // empty key, so its voucher keeps the plain posting id.
    const QString defaultKey = QStringLiteral("_default");
    std::vector<EntryVoucherGroup> groups;
    QHash<QString, size_t> indexOfKey;
    for (const PostingEntry &entry : entries) {
        const QString trimmed = entry.voucherGroup.trimmed();
        const QString key = trimmed.isEmpty() ? defaultKey : trimmed;
        // The index keeps positions, not pointers, because groups may move in memory as the vector
        // grows.
        if (!indexOfKey.contains(key)) {
            indexOfKey.insert(key, groups.size());
            groups.push_back({key == defaultKey ? QString() : key, {}, QString(), entry.resume});
        }
        groups[indexOfKey.value(key)].entries.push_back(entry);
    }
    // The first entry with a usable date sets the group's date. A bare month becomes its first
    // day, "2024-03" giving "2024-03-01", unlike dateFromEntries, which takes the month's end. If
    // no entry qualifies the date stays empty and the task date applies.
    for (EntryVoucherGroup &group : groups) {
        for (const PostingEntry &entry : group.entries) {
            if (entry.dateRecord.size() >= 10) {
                group.date = entry.dateRecord.left(10);
                break;
            }
            if (entry.dateRecord.size() >= 7) {
                group.date = entry.dateRecord.left(7) + QStringLiteral("-01");
                break;
            }
        }
    }
    return groups;
}
