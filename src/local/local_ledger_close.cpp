/*
 * Previews, runs and reopens month and year closes, and reports which periods are closed. Each
 * call is one withDb callback into MonthClose, YearClose, PeriodReopening or PeriodStates, with
 * the arguments copied in.
 */
#include "local/local_ledger.h"

#include "local/close/period_reopening.h"

QCoro::Task<MonthClosePreview> LocalLedger::previewMonthClose(QString taxId, QString period)
{
    return withDb([=](SqliteDatabase &db) { return MonthClose::preview(db, taxId, period); });
}

// The period comes first here and the tax id second, while previewMonthClose has them the other
// way round. Both are QString, so a swapped call compiles.
QCoro::Task<ImportPostingResult> LocalLedger::runMonthClose(QString period, QString taxId, bool forceAuditAll)
{
    return withDb([=](SqliteDatabase &db) { return MonthClose::run(db, period, taxId, forceAuditAll); });
}

QCoro::Task<void> LocalLedger::reopenPeriods(QString taxId, QStringList periods)
{
    return withDb([=](SqliteDatabase &db) { PeriodReopening::reopenPeriods(db, taxId, periods); });
}

QCoro::Task<void> LocalLedger::reopenPeriod(QString taxId, QString period)
{
    return withDb([=](SqliteDatabase &db) { PeriodReopening::reopenPeriod(db, taxId, period); });
}

QCoro::Task<std::vector<PeriodCloseInfo>> LocalLedger::listClosedPeriods(QString taxId)
{
    return withDb([=](SqliteDatabase &db) { return PeriodStates::listClosedPeriods(db, taxId); });
}

// The closed filter has three states, unset, true and false, and is handed on unchanged; passing
// false is not the same as leaving it out.
QCoro::Task<std::vector<QVariantMap>> LocalLedger::listPeriodSummaries(std::optional<bool> closed, int limit,
                                                                       QString taxId, std::optional<QString> year)
{
    return withDb([=](SqliteDatabase &db) { return PeriodStates::listPeriodSummaries(db, closed, limit, taxId, year); });
}

QCoro::Task<YearCloseState> LocalLedger::getYearClose(QString taxId, int year)
{
    return withDb([=](SqliteDatabase &db) { return PeriodStates::getYearClose(db, taxId, year); });
}

QCoro::Task<YearClosePreview> LocalLedger::previewYearClose(QString taxId, QString period)
{
    return withDb([=](SqliteDatabase &db) { return YearClose::preview(db, taxId, period); });
}

QCoro::Task<ImportPostingResult> LocalLedger::runYearClose(QString period, QString taxId)
{
    return withDb([=](SqliteDatabase &db) { return YearClose::run(db, period, taxId); });
}

// Takes the year as a number, as getYearClose does, whereas previewYearClose and runYearClose take
// a period string.
QCoro::Task<void> LocalLedger::reopenYearClose(QString taxId, int year)
{
    return withDb([=](SqliteDatabase &db) { YearClose::reopen(db, taxId, year); });
}
