/*
 * Builds the subject balance sheet, the general ledger and the detail ledger by running the free
 * function of the same name inside withDb. A request without periods gets an empty result and
 * never asks for the database.
 */
#include "local/local_ledger.h"

#include "local/books/detail_ledger.h"
#include "local/books/general_ledger.h"
#include "local/books/subject_balance_table.h"

QCoro::Task<std::vector<SubjectBalanceRow>> LocalLedger::subjectBalanceSheet(QStringList periods, QString taxId)
{
    if (periods.isEmpty())
        co_return {};
    auto building = withDb([periods, taxId](SqliteDatabase &db) { return ::subjectBalanceSheet(db, periods, taxId); });
    co_return co_await building;
}

QCoro::Task<std::vector<GeneralLedgerRow>> LocalLedger::generalLedgerSheet(QStringList periods, QString taxId)
{
    if (periods.isEmpty())
        co_return {};
    auto building = withDb([periods, taxId](SqliteDatabase &db) { return ::generalLedgerSheet(db, periods, taxId); });
    co_return co_await building;
}

QCoro::Task<DetailLedgerRows> LocalLedger::detailLedger(QString classId, QStringList periods, QString taxId)
{
    // An id of blanks such as "  " trims to nothing and counts as missing, but an accepted id is
    // passed on untrimmed.
    if (classId.trimmed().isEmpty() || periods.isEmpty())
        co_return {};
    auto building = withDb([classId, periods, taxId](SqliteDatabase &db) {
        return ::detailLedger(db, classId, periods, taxId);
    });
    co_return co_await building;
}
