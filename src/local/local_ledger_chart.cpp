/*
 * Reads and replaces the base and company subject lists through ChartOfAccounts. Replacement lists
 * are moved into the callback, so the caller's data is not shared with the database work.
 */
#include "local/local_ledger.h"

QCoro::Task<std::vector<SubjectItem>> LocalLedger::listLocalBaseSubjects(std::optional<qint64> standard)
{
    auto task = withDb([standard](SqliteDatabase &db) { return ChartOfAccounts::listLocalBaseSubjects(db, standard); });
    co_return co_await task;
}

QCoro::Task<std::vector<SubjectItem>> LocalLedger::listLocalCompanySubjects(QString taxId)
{
    auto task = withDb([taxId](SqliteDatabase &db) { return ChartOfAccounts::listLocalCompanySubjects(db, taxId); });
    co_return co_await task;
}

QCoro::Task<void> LocalLedger::replaceBaseSubjects(std::vector<SubjectItem> items)
{
    auto task = withDb([items = std::move(items)](SqliteDatabase &db) { ChartOfAccounts::replaceBaseSubjects(db, items); });
    co_await task;
}

QCoro::Task<void> LocalLedger::replaceCompanySubjects(QString taxId, std::vector<SubjectItem> items)
{
    auto task = withDb([taxId, items = std::move(items)](SqliteDatabase &db) {
        ChartOfAccounts::replaceCompanySubjects(db, taxId, items);
    });
    co_await task;
}

QCoro::Task<QMap<QString, SubjectMeta>> LocalLedger::subjectMetaMap(QString taxId)
{
    // Goes to the worker directly because subjectMetaMap takes the pointer held by _db, where
    // withDb callbacks receive a reference. The closure captures this, so the ledger must stay
    // alive until the task has finished.
    auto task = _worker.run([this, taxId] { return ChartOfAccounts::subjectMetaMap(_db.get(), taxId); });
    co_return co_await task;
}

QCoro::Task<std::vector<LedgerSubject>> LocalLedger::listSubjects(QString taxId)
{
    auto task = withDb([taxId](SqliteDatabase &db) { return ChartOfAccounts::listSubjects(db, taxId); });
    co_return co_await task;
}
