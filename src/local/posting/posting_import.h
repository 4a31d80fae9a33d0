#pragma once

#include "models/import_posting_result.h"
#include "models/posting_task.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class SqliteDatabase;
namespace PostingTaskCache {
struct TaskJson;
}

// Turns a finished posting task into the books of one company and one month, exactly once: its
// vouchers, bank flows, open items and the task's binding in one transaction; then the company's
// bank subjects and the automatic write-off of the month. A trial-balance task becomes opening
// balances instead. A task's own vouchers carry its posting id ("id" or "id#group"), its flows and
// open items the id itself: a live voucher of it (for a task without lines, a flow or an open item)
// keeps a second import from making a second set. A task whose vouchers went to the recycle bin or
// were deleted for good is booked again, over the flows and open items it left, which are not
// written twice; a group whose statement line live vouchers book meanwhile is left out, and the
// result names the line and those vouchers. A line whose flow was deleted while vouchers booked it
// comes back as that flow, booked by them again, and the result says so when live ones do. Plain
// synchronous code on the ledger's worker.
class PostingImport {
public:
    // The lines of one voucher to be made.
    struct EntryVoucherGroup {
        QString groupKey; // "" for the default group
        std::vector<PostingEntry> entries;
        QString date; // "YYYY-MM-DD" from the lines, or ""
        QString resume;
    };

    // Caches the task and imports it once it is done. None for a task without any id.
    static std::optional<ImportPostingResult> syncPostingTask(SqliteDatabase &db, const PostingTaskDetail &task,
                                                              const std::optional<QString> &companyName,
                                                              const QString &requestedPeriod);
    static ImportPostingResult materializeVoucherFromPosting(SqliteDatabase &db, const PostingTaskDetail &task,
                                                             const QString &requestedPeriod);

    // The answer to a task without a company: nothing of it is written.
    static QString missingTaxIdMessage();

    static std::vector<EntryVoucherGroup> groupEntriesForVouchers(const std::vector<PostingEntry> &entries);
    static QString resolveBookPeriod(const QString &requestedPeriod, const PostingTaskDetail &task);
    static std::optional<QString> periodFromEntries(const PostingTaskDetail &task);
    static std::optional<QString> dateFromEntries(const PostingTaskDetail &task);

private:
    struct Import;
    struct TransactionOutcome;

    // rowGoesWithTheCall: the caller deletes the task's row when it ends, so the transaction deletes it
    // instead of binding it to the voucher.
    static ImportPostingResult materializeTask(SqliteDatabase &db, const PostingTaskDetail &task,
                                               const QString &requestedPeriod, bool rowGoesWithTheCall);
    static bool isImportable(const PostingTaskDetail &task);
    static bool isOpeningBalanceTask(const PostingTaskDetail &task);
    static QString taskSummary(const PostingTaskDetail &task);
    static TransactionOutcome importTransaction(SqliteDatabase &db, const Import &import);
    // The vouchers of every group but those left out, each carrying the first one's id as the import's.
    static std::vector<qint64> createVouchers(SqliteDatabase &db, const Import &import, const QString &attachmentPath,
                                              const QString &attachmentName, const QSet<QString> &groupsLeftOut,
                                              QHash<QString, qint64> &voucherOfGroup);
    static std::optional<qint64> voucherOfSameFile(SqliteDatabase &db, const Import &import, const QString &fileHash);
    static Import importOf(const PostingTaskDetail &task, const QString &postingId, const QString &taxId,
                           const QString &bookPeriod, std::optional<PostingTaskCache::TaskJson> json);
    // The steps after the commit, each adding only what is missing, so that a task found in the
    // books again (killed before these ran, or before they finished) gets its bank subjects, assets
    // and write-off all the same. Returns what they add to the message: the assets only when
    // reportAssets (the import that made the vouchers tells of them), the write-off always.
    static QString completeAfterCommit(SqliteDatabase &db, const Import &import, qint64 voucherId, bool reportAssets);
    static QString writeOffSuffix(SqliteDatabase &db, const Import &import);
    static void addMissingBankSubjects(SqliteDatabase &db, const PostingTaskDetail &task, const QString &taxId);
    static QString foundMessage(const QString &base, int openItems);
};
