/*
 * Works out and books a company's straight-line depreciation for a month, and can undo it. preview
 * and run take the same path, chargeableAssets to dueList to monthCharge, so that the amount shown
 * is the amount booked as long as the assets do not change in between. run then writes the
 * voucher, one row per asset, the new totals and the audit entry in a single transaction. The
 * booked rows are the record of a month having run: they stop a second run, supply the figures
 * preview then shows, and tell revertForPeriod what to take back.
 */
#include "local/assets/monthly_depreciation.h"

#include "local/assets/fixed_asset_register.h"
#include "local/audit/audit_log.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_dates.h"
#include "local/vouchers/voucher_writes.h"
#include "util/amount.h"
#include "util/local_timestamp.h"
#include "util/ordered_json.h"

#include <algorithm>

namespace MonthlyDepreciationImpl {

const QString summary = QStringLiteral("计提固定资产折旧");

// Holds the asset as read before booking. bookRows adds the amount to the total held here and
// overwrites the stored one, so the list must be read in the transaction that books it.
struct Due {
    double amount = 0;
    LocalFixedAsset asset;
};

// One debit line per expense subject, in order of first appearance.
struct ExpenseGroup {
    QString classId;
    QString className;
    double amount = 0;
};

std::vector<LocalFixedAsset> chargeableAssets(SqliteDatabase &db, const QString &taxId)
{
    return FixedAssets::list(db, {.taxId = taxId, .includeDisposed = false});
}

std::vector<Due> dueList(const std::vector<LocalFixedAsset> &assets, const QString &period)
{
    std::vector<Due> due;
    for (const LocalFixedAsset &asset : assets) {
        const double charge = Depreciation::monthCharge(asset, period);
        // An amount under half a cent would appear as 0.00 on the voucher, so the asset is skipped
        // and gets no row: 0.004 is dropped, 0.01 is kept.
        if (charge >= 0.005)
            due.push_back({charge, asset});
    }
    return due;
}

qint64 activeCount(const std::vector<LocalFixedAsset> &assets)
{
    return std::count_if(assets.begin(), assets.end(), [](const LocalFixedAsset &a) { return a.isActive(); });
}

std::vector<LocalVoucherEntry> voucherLines(const std::vector<Due> &due, double total)
{
    std::vector<ExpenseGroup> groups;
    for (const Due &item : due) {
        // Subjects are matched by id alone, and the name comes from the first asset of the group.
        // Charges of 100 on A, 50 on B and 30 on A give debits of 130 on A and 50 on B, against
        // one credit of 180.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ExpenseGroup &g) { return g.classId == item.asset.expenseClassId; });
        if (group == groups.end())
            groups.push_back({item.asset.expenseClassId, item.asset.expenseClassName, item.amount});
        else
            group->amount += item.amount;
    }
    std::vector<LocalVoucherEntry> lines;
    for (const ExpenseGroup &group : groups)
        lines.push_back({.classId = group.classId, .className = group.className, .classSide = 0,
                         .amount = twoDecimalText(group.amount), .resume = summary});
    lines.push_back({.classId = QStringLiteral("1602"), .className = QStringLiteral("累计折旧"), .classSide = 1,
                     .amount = twoDecimalText(total), .resume = summary});
    return lines;
}

void bookRows(SqliteDatabase &db, const std::vector<Due> &due, const QString &taxId, const QString &period,
              qint64 voucherId)
{
    const QString now = localTimestampNow();
    for (const Due &item : due) {
        db.insert(QStringLiteral("local_asset_depreciations"), {
            {QStringLiteral("tax_id"), taxId},
            {QStringLiteral("asset_id"), item.asset.id},
            {QStringLiteral("period"), period},
            {QStringLiteral("amount"), item.amount},
            {QStringLiteral("voucher_id"), voucherId},
            {QStringLiteral("created_at"), now},
        });
        const double accumulated = LocalFixedAsset::cents(item.asset.accumulatedDepreciation + item.amount);
        // Half a cent of slack absorbs rounding. With 4750 depreciable, a total of 4700 plus a
        // charge of 50 makes the asset fully depreciated, while 4600 plus 50 leaves the status as
        // it was.
        if (accumulated + 0.005 >= item.asset.depreciableAmount())
            db.execute(QStringLiteral("UPDATE local_fixed_assets SET accumulated_depreciation = ?, status = ? WHERE id = ?"),
                       {accumulated, FixedAssets::statusFullyDepreciated, item.asset.id});
        else
            db.execute(QStringLiteral("UPDATE local_fixed_assets SET accumulated_depreciation = ? WHERE id = ?"),
                       {accumulated, item.asset.id});
    }
}

void logRun(SqliteDatabase &db, const std::vector<Due> &due, const QString &taxId, const QString &period,
            double total, qint64 voucherId)
{
    // Each element is already JSON text, which is why the list goes in through addRaw below
    // instead of being added as a string.
    QStringList assets;
    for (const Due &item : due)
        assets << OrderedJsonObject()
                      .add(QStringLiteral("id"), item.asset.id)
                      .add(QStringLiteral("no"), item.asset.assetNo)
                      .add(QStringLiteral("amount"), item.amount)
                      .toString();
    const QString detail = OrderedJsonObject()
                               .add(QStringLiteral("period"), period)
                               .add(QStringLiteral("asset_count"), qint64(due.size()))
                               .add(QStringLiteral("total"), total)
                               .addRaw(QStringLiteral("assets"), jsonArray(assets))
                               .toString();
    addAuditLog(db, AuditLogEntry{.action = AuditAction::assetDepreciation,
                                  .operatorName = {},
                                  .summary = QStringLiteral("计提 %1 折旧 %2 项，合计 %3")
                                                 .arg(period, QString::number(due.size()), twoDecimalText(total)),
                                  .targetId = QString::number(voucherId),
                                  .targetType = AuditTarget::voucher,
                                  .taxId = taxId,
                                  .detailJson = detail});
}

// Reads the asset afresh, so several rows for one asset are taken off one after the other. An
// asset that no longer exists is passed over, and the caller deletes its row all the same.
void revertRow(SqliteDatabase &db, const SqlRow &row)
{
    const std::optional<LocalFixedAsset> asset = FixedAssets::get(db, row.integer(QStringLiteral("asset_id")));
    if (!asset)
        return;
    // Taking 50 off a total of 30 gives 0 rather than a negative total. The inner max keeps the
    // upper bound from falling below the lower one, for which std::clamp is undefined.
    const double lowered = std::clamp(asset->accumulatedDepreciation - row.real(QStringLiteral("amount")), 0.0,
                                      std::max(asset->originalValue, 0.0));
    const double accumulated = LocalFixedAsset::cents(lowered);
    // Derived anew from the lowered total, so an asset the month had completed becomes active
    // again. Disposal is kept, because it is not the run that sets it.
    QString status = FixedAssets::statusActive;
    if (asset->status == FixedAssets::statusDisposed)
        status = FixedAssets::statusDisposed;
    else if (accumulated + 0.005 >= asset->depreciableAmount())
        status = FixedAssets::statusFullyDepreciated;
    db.execute(QStringLiteral("UPDATE local_fixed_assets SET accumulated_depreciation = ?, status = ? WHERE id = ?"),
               {accumulated, status, asset->id});
}

} // namespace MonthlyDepreciationImpl

namespace Depreciation {

double monthCharge(const LocalFixedAsset &asset, const QString &period)
{
    if (!asset.shouldDepreciateIn(period))
        return 0;
    const double monthly = asset.monthlyDepreciation();
    if (monthly <= 0)
        return 0;
    const double remaining = asset.remainingDepreciable();
    // The last month takes what is left instead of a full amount: at 100 a month, 250 remaining
    // charges 100 and 40 remaining charges 40. The half cent lets a tiny excess go out with the
    // final charge.
    if (remaining <= monthly + 0.005)
        return remaining > 0 ? remaining : 0;
    return monthly;
}

// Asked for the company, not for each asset: once a month is booked, an asset added later gets no
// charge for it unless the month is reverted and run again.
bool hasDepreciationForPeriod(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    return db.queryOne(QStringLiteral("SELECT 1 FROM local_asset_depreciations WHERE tax_id = ? AND period = ? LIMIT 1"),
                       {taxId, period})
        .has_value();
}

DepreciationPreview preview(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    const std::vector<LocalFixedAsset> assets = MonthlyDepreciationImpl::chargeableAssets(db, taxId);
    DepreciationPreview result{.activeCount = MonthlyDepreciationImpl::activeCount(assets)};
    // Booked rows are summed rather than recalculated, because the run has since raised the
    // accumulated totals and a new calculation could give other amounts.
    if (hasDepreciationForPeriod(db, taxId, period)) {
        // An aggregate without GROUP BY returns one row even when nothing matches, so the result
        // can be dereferenced.
        const SqlRow booked = *db.queryOne(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(amount), 0) AS total"
                                                          " FROM local_asset_depreciations WHERE tax_id = ? AND period = ?"),
                                           {taxId, period});
        result.alreadyRun = true;
        result.dueCount = booked.integer(QStringLiteral("n"));
        result.dueAmount = booked.real(QStringLiteral("total"));
        return result;
    }
    double sum = 0;
    for (const MonthlyDepreciationImpl::Due &item : MonthlyDepreciationImpl::dueList(assets, period)) {
        sum += item.amount;
        ++result.dueCount;
    }
    result.dueAmount = roundedToCents(sum);
    return result;
}

DepreciationRunResult run(SqliteDatabase &db, const QString &period, const QString &taxId)
{
    // The close state, the booked check, the voucher number and the assets are all read inside the
    // transaction that writes, so a failure anywhere leaves no voucher without its rows.
    return inTransaction(db, [&]() -> DepreciationRunResult {
        Vouchers::assertPeriodOpen(db, taxId, period);
        if (hasDepreciationForPeriod(db, taxId, period))
            return {false, preview(db, taxId, period).dueAmount, QStringLiteral("本期折旧已计提，无需重复生成")};
        const std::vector<MonthlyDepreciationImpl::Due> due =
            MonthlyDepreciationImpl::dueList(MonthlyDepreciationImpl::chargeableAssets(db, taxId), period);
        if (due.empty())
            return {false, 0, QStringLiteral("本期无应计提折旧的资产（次月起提，或已提足）")};

        double sum = 0;
        for (const MonthlyDepreciationImpl::Due &item : due)
            sum += item.amount;
        // Adding doubles leaves a residue, 0.1 + 0.2 being 0.30000000000000004; rounding once here
        // gives voucher, log and message the same total.
        const double total = roundedToCents(sum);
        // The voucher comes first because each booked row stores its id, which revertForPeriod
        // later uses to find it.
        const qint64 voucherId = Vouchers::insertManualVoucher(
            db, 0, VoucherDates::periodEndDate(period), MonthlyDepreciationImpl::voucherLines(due, total), period,
            MonthlyDepreciationImpl::summary, taxId);
        MonthlyDepreciationImpl::bookRows(db, due, taxId, period, voucherId);
        MonthlyDepreciationImpl::logRun(db, due, taxId, period, total, voucherId);
        return {true, total,
                QStringLiteral("已生成折旧凭证（转字），共 %1 项资产，合计 %2").arg(QString::number(due.size()), twoDecimalText(total))};
    });
}

void revertForPeriod(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    inTransaction(db, [&] {
        // The rows are read before they are deleted, since the amounts and voucher ids needed to
        // undo the month are taken from them.
        const SqlRows rows = db.query(QStringLiteral("SELECT * FROM local_asset_depreciations WHERE tax_id = ? AND period = ?"
                                                     " ORDER BY id"),
                                      {taxId, period});
        if (rows.empty())
            return;
        QList<qint64> voucherIds;
        for (const SqlRow &row : rows) {
            const qint64 voucherId = row.integer(QStringLiteral("voucher_id"));
            // The rows of a run share one voucher, so its id is collected once; 0 or less counts
            // as no voucher.
            if (voucherId > 0 && !voucherIds.contains(voucherId))
                voucherIds << voucherId;
            MonthlyDepreciationImpl::revertRow(db, row);
        }
        db.execute(QStringLiteral("DELETE FROM local_asset_depreciations WHERE tax_id = ? AND period = ?"), {taxId, period});
        for (const qint64 voucherId : voucherIds)
            db.execute(QStringLiteral("UPDATE local_vouchers SET voided = 1 WHERE id = ? AND tax_id = ?"), {voucherId, taxId});
    });
}

std::vector<QVariantMap> listSummaries(SqliteDatabase &db, const QString &keyword, int limit, const QString &period,
                                       const QString &taxId)
{
    // LEFT JOIN keeps a booked row whose asset is no longer there. A keyword filters such rows out
    // again, since LIKE on NULL is not true.
    QString sql = QStringLiteral(
        "SELECT d.period, d.amount, d.voucher_id, d.created_at, a.asset_no, a.name AS asset_name, a.category_label"
        " FROM local_asset_depreciations d LEFT JOIN local_fixed_assets a ON a.id = d.asset_id WHERE d.tax_id = ?");
    QVariantList params = {taxId.trimmed()};
    if (!period.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND d.period = ?");
        params << period.trimmed();
    }
    const QString word = keyword.trimmed();
    if (!word.isEmpty()) {
        sql += QStringLiteral(" AND (a.asset_no LIKE ? OR a.name LIKE ? OR a.category_label LIKE ?)");
        const QString pattern = u'%' + word + u'%';
        params << pattern << pattern << pattern;
    }
    sql += QStringLiteral(" ORDER BY d.period DESC, d.id DESC LIMIT ?");
    // SQLite reads a negative LIMIT as no limit, which the clamp rules out: -1 becomes 1, and 500
    // becomes 50.
    params << std::clamp(limit, 1, 50);

    std::vector<QVariantMap> summaries;
    for (const SqlRow &row : db.query(sql, params)) {
        // An absent id goes out as an empty QVariant and 0 as 0, while has_voucher is false for
        // both.
        const std::optional<qint64> voucherId = row.optionalInteger(QStringLiteral("voucher_id"));
        summaries.push_back({
            {QStringLiteral("period"), row.text(QStringLiteral("period"))},
            {QStringLiteral("amount"), row.real(QStringLiteral("amount"))},
            {QStringLiteral("voucher_id"), voucherId ? QVariant(*voucherId) : QVariant()},
            {QStringLiteral("has_voucher"), voucherId.value_or(0) > 0},
            {QStringLiteral("asset_no"), row.text(QStringLiteral("asset_no"))},
            {QStringLiteral("asset_name"), row.text(QStringLiteral("asset_name"))},
            {QStringLiteral("category_label"), row.text(QStringLiteral("category_label"))},
            {QStringLiteral("created_at"), row.text(QStringLiteral("created_at"))},
        });
    }
    return summaries;
}

} // namespace Depreciation
