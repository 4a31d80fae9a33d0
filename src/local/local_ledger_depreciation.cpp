/*
 * Previews, checks, runs and summarises monthly depreciation through Depreciation, with one withDb
 * callback for each call.
 */
#include "local/local_ledger.h"

#include "local/assets/monthly_depreciation.h"

QCoro::Task<DepreciationPreview> LocalLedger::previewDepreciation(QString taxId, QString period)
{
    return withDb([=](SqliteDatabase &db) { return Depreciation::preview(db, taxId, period); });
}

QCoro::Task<bool> LocalLedger::hasDepreciationForPeriod(QString taxId, QString period)
{
    return withDb([=](SqliteDatabase &db) { return Depreciation::hasDepreciationForPeriod(db, taxId, period); });
}

// Takes the period first, while previewDepreciation and hasDepreciationForPeriod take the tax id
// first; with two QString arguments a swap compiles.
QCoro::Task<DepreciationRunResult> LocalLedger::runMonthlyDepreciation(QString period, QString taxId)
{
    return withDb([=](SqliteDatabase &db) { return Depreciation::run(db, period, taxId); });
}

QCoro::Task<std::vector<QVariantMap>> LocalLedger::listAssetDepreciationSummaries(QString keyword, int limit,
                                                                                  QString period, QString taxId)
{
    return withDb([=](SqliteDatabase &db) { return Depreciation::listSummaries(db, keyword, limit, period, taxId); });
}
