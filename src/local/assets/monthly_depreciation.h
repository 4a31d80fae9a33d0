#pragma once

#include "models/fixed_asset.h"

#include <QString>
#include <QVariantMap>

#include <vector>

class SqliteDatabase;

// Straight-line depreciation, one month at a time: one voucher per month and one booked row per
// asset in local_asset_depreciations. Months never run are not caught up.
namespace Depreciation {

// What the asset is charged in the month: its monthly amount, or the rest when that is smaller
// (plus half a cent); 0 when it is not due then.
double monthCharge(const LocalFixedAsset &asset, const QString &period);

DepreciationPreview preview(SqliteDatabase &db, const QString &taxId, const QString &period);
bool hasDepreciationForPeriod(SqliteDatabase &db, const QString &taxId, const QString &period);

// Books the month: the unaudited voucher, a row per due asset, the assets' new totals and the
// audit row, all in one transaction (the caller's when there is one). A closed month fails with
// UserError; a booked month or nothing due is a result with created false.
DepreciationRunResult run(SqliteDatabase &db, const QString &period, const QString &taxId);

// Undoes the month's booking in one transaction: the assets' totals and statuses back, the rows
// deleted, the vouchers voided (not into the recycle bin).
void revertForPeriod(SqliteDatabase &db, const QString &taxId, const QString &period);

// Booked rows with their asset, newest month first, at most limit (held to 1..50). Keys: period,
// amount, voucher_id (none when absent), has_voucher, asset_no, asset_name, category_label,
// created_at.
std::vector<QVariantMap> listSummaries(SqliteDatabase &db, const QString &keyword, int limit, const QString &period,
                                       const QString &taxId);

} // namespace Depreciation
