/*
 * Runs each fixed-asset operation as a single callback passed to withDb, which supplies the open
 * database to the matching FixedAssets function. Arguments arrive by value and are copied or moved
 * into the callback, so it holds no reference to the caller's variables.
 */
#include "local/local_ledger.h"

QCoro::Task<qint64> LocalLedger::upsertFixedAsset(FixedAssetUpsert asset)
{
    return withDb([asset = std::move(asset)](SqliteDatabase &db) { return FixedAssets::upsert(db, asset); });
}

QCoro::Task<std::optional<LocalFixedAsset>> LocalLedger::getFixedAsset(qint64 id)
{
    return withDb([id](SqliteDatabase &db) { return FixedAssets::get(db, id); });
}

QCoro::Task<void> LocalLedger::deleteFixedAsset(qint64 id)
{
    return withDb([id](SqliteDatabase &db) { FixedAssets::remove(db, id); });
}

QCoro::Task<void> LocalLedger::setFixedAssetStatus(qint64 id, QString status)
{
    return withDb([id, status = std::move(status)](SqliteDatabase &db) { FixedAssets::setStatus(db, id, status); });
}

QCoro::Task<std::vector<LocalFixedAsset>> LocalLedger::listFixedAssets(FixedAssetQuery query)
{
    return withDb([query = std::move(query)](SqliteDatabase &db) { return FixedAssets::list(db, query); });
}
