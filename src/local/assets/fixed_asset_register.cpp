/*
 * Keeps a company's fixed assets in one table and covers adding, editing, status changes,
 * deletion, listing and numbering. upsert turns the input into a Resolved with its defaults filled
 * in, validates it, and then goes to add or update depending on whether an id came along. The
 * writers read what they check inside the transaction that writes, and log the change before it
 * ends, so that row and audit entry stand or fall together. Booked depreciation acts as a lock:
 * while the asset has a row in local_asset_depreciations, update holds its figures fixed and
 * remove refuses.
 */
#include "local/assets/fixed_asset_register.h"

#include "local/audit/audit_log.h"
#include "local/db/sql_like.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "util/local_timestamp.h"
#include "util/ordered_json.h"
#include "util/user_error.h"

#include <QRegularExpression>

#include <cmath>

namespace FixedAssetRegisterImpl {

// The input after trimming and defaults, so that validate, add and update work from the same
// values. Company, id and expense overrides stay in FixedAssetUpsert.
struct Resolved {
    FixedAssetCategory category;
    QString name;
    double originalValue = 0;
    qint64 usefulYears = 0;
    QString startUseDate;
    double residualRate = 0.05;
    QString remark;
};

Resolved resolve(const FixedAssetUpsert &input)
{
    const FixedAssetCategory category = FixedAssetCategory::byIdOrOther(input.categoryId);
    // value_or replaces only an omitted value: with usefulYears unset the category's years apply,
    // but an explicit 0 stays 0 and is rejected by validate.
    return Resolved{
        .category = category,
        .name = input.name.trimmed(),
        .originalValue = input.originalValue,
        .usefulYears = input.usefulYears.value_or(category.defaultYears),
        .startUseDate = input.startUseDate.trimmed(),
        .residualRate = input.residualRate.value_or(0.05),
        .remark = input.remark.trimmed(),
    };
}

// In the order the user meets them in the dialog; written so that NaN fails too.
void validate(const Resolved &asset)
{
    if (asset.name.isEmpty())
        throw UserError(QStringLiteral("请填写资产名称"));
    // NaN > 0 is false, so the negated comparison catches it; infinity does pass that test, which
    // is why isfinite is asked as well.
    if (!(asset.originalValue > 0) || !std::isfinite(asset.originalValue))
        throw UserError(QStringLiteral("原值必须大于 0"));
    if (asset.usefulYears < 1)
        throw UserError(QStringLiteral("折旧年限必须大于 0"));
    if (asset.startUseDate.size() < 10)
        throw UserError(QStringLiteral("请填写开始使用日期（YYYY-MM-DD）"));
    // 0 is allowed and writes the whole value off, while 1 is not, since nothing would be left to
    // depreciate.
    if (!(asset.residualRate >= 0 && asset.residualRate < 1))
        throw UserError(QStringLiteral("残值率应在 0～1 之间"));
}

// The prefix must match literally.
QString likePrefixPattern(const QString &prefix)
{
    // After escaping, the only wildcard left is the trailing %. The query using the pattern must
    // name the backslash in its ESCAPE clause, as nextAssetNo does.
    return sql_like::escaped(prefix) + QStringLiteral("-%");
}

void logChange(SqliteDatabase &db, const QString &action, qint64 id, const QString &taxId, const QString &summary,
               const QString &detailJson = {})
{
    addAuditLog(db, AuditLogEntry{.action = action,
                                  .operatorName = {},
                                  .summary = summary,
                                  .targetId = QString::number(id),
                                  .targetType = AuditTarget::fixedAsset,
                                  .taxId = taxId,
                                  .detailJson = detailJson});
}

// Records the figures depreciation starts from. For a start date of 2024-01-15, left(7) gives the
// month 2024-01, and the month after it is logged as the first to be charged.
QString createDetail(const QString &assetNo, const Resolved &asset)
{
    return OrderedJsonObject()
        .add(QStringLiteral("asset_no"), assetNo)
        .add(QStringLiteral("original_value"), asset.originalValue)
        .add(QStringLiteral("residual_rate"), asset.residualRate)
        .add(QStringLiteral("useful_years"), asset.usefulYears)
        .add(QStringLiteral("start_use_date"), asset.startUseDate)
        .add(QStringLiteral("first_depreciation_period"), LocalFixedAsset::nextPeriodOf(asset.startUseDate.left(7)))
        .toString();
}

qint64 add(SqliteDatabase &db, const FixedAssetUpsert &input, const Resolved &asset)
{
    // Only an absent optional falls back to the category. Id and name are decided separately, so a
    // caller overriding one has to pass the other too, or the pair comes from different subjects.
    const QString expenseId = input.expenseClassId ? input.expenseClassId->trimmed() : asset.category.expenseClassId;
    const QString expenseName =
        input.expenseClassName ? input.expenseClassName->trimmed() : asset.category.expenseClassName;
    return inTransaction(db, [&] {
        // Number and insert share the transaction: were the number read before it, two additions
        // could both arrive at the same one.
        const QString assetNo = FixedAssets::nextAssetNo(db, input.taxId, asset.category.codePrefix);
        const qint64 id = db.insert(QStringLiteral("local_fixed_assets"), {
            {QStringLiteral("tax_id"), input.taxId},
            {QStringLiteral("asset_no"), assetNo},
            {QStringLiteral("name"), asset.name},
            {QStringLiteral("category_id"), asset.category.categoryId},
            {QStringLiteral("category_label"), asset.category.categoryLabel},
            {QStringLiteral("original_value"), asset.originalValue},
            {QStringLiteral("residual_rate"), asset.residualRate},
            {QStringLiteral("useful_years"), asset.usefulYears},
            {QStringLiteral("start_use_date"), asset.startUseDate},
            {QStringLiteral("asset_class_id"), asset.category.assetClassId},
            {QStringLiteral("asset_class_name"), asset.category.assetClassName},
            {QStringLiteral("accum_class_id"), QStringLiteral("1602")},
            {QStringLiteral("accum_class_name"), QStringLiteral("累计折旧")},
            {QStringLiteral("expense_class_id"), expenseId},
            {QStringLiteral("expense_class_name"), expenseName},
            {QStringLiteral("accumulated_depreciation"), 0.0},
            {QStringLiteral("status"), FixedAssets::statusActive},
            {QStringLiteral("remark"), asset.remark},
            {QStringLiteral("created_at"), localTimestampNow()},
        });
        logChange(db, AuditAction::assetCreate, id, input.taxId,
                  QStringLiteral("新增资产 %1 %2（%3，%4 年）")
                      .arg(assetNo, asset.name, asset.category.categoryLabel, QString::number(asset.usefulYears)),
                  createDetail(assetNo, asset));
        return id;
    });
}

// Once depreciation is booked, only name and remark may change: the booked months were charged on
// the stored figures.
bool keepsDepreciationFigures(const LocalFixedAsset &stored, const Resolved &asset)
{
    // Doubles are compared with a margin, because a figure typed or calculated again may not match
    // bit for bit. A stored 1000.00 matches 1000.004 but not 1000.01, and a rate of 0.05 matches
    // 0.05005 but not 0.051.
    return asset.category.categoryId == stored.categoryId
        && std::fabs(asset.originalValue - stored.originalValue) <= 0.005 && asset.usefulYears == stored.usefulYears
        && asset.startUseDate == stored.startUseDate && std::fabs(asset.residualRate - stored.residualRate) <= 0.0001;
}

qint64 update(SqliteDatabase &db, qint64 id, const QString &taxId, const Resolved &asset)
{
    return inTransaction(db, [&] {
        const std::optional<LocalFixedAsset> stored = FixedAssets::get(db, id);
        if (!stored)
            throw UserError(QStringLiteral("资产不存在"));
        // The id alone finds the asset, so this check keeps one company's request from editing
        // another's.
        if (stored->taxId != taxId)
            throw UserError(QStringLiteral("企业不匹配"));
        if (FixedAssets::hasBookedDepreciation(db, id) && !keepsDepreciationFigures(*stored, asset))
            throw UserError(QStringLiteral("该资产已计提折旧，不可修改类目/原值/年限/开始使用日期/残值率；可修改名称与备注"));
        // asset_no, status and accumulated_depreciation are not written: an asset keeps the number
        // it was given even when its category, and with it the prefix for new numbers, changes.
        db.execute(QStringLiteral("UPDATE local_fixed_assets SET name = ?, category_id = ?, category_label = ?,"
                                  " original_value = ?, residual_rate = ?, useful_years = ?, start_use_date = ?,"
                                  " asset_class_id = ?, asset_class_name = ?, expense_class_id = ?,"
                                  " expense_class_name = ?, remark = ? WHERE id = ?"),
                   {asset.name, asset.category.categoryId, asset.category.categoryLabel, asset.originalValue,
                    asset.residualRate, asset.usefulYears, asset.startUseDate, asset.category.assetClassId,
                    asset.category.assetClassName, asset.category.expenseClassId, asset.category.expenseClassName,
                    asset.remark, id});
        logChange(db, AuditAction::assetUpdate, id, taxId, QStringLiteral("更新资产 ") + stored->assetNo + u' ' + asset.name);
        return id;
    });
}

} // namespace FixedAssetRegisterImpl

namespace FixedAssets {

QString statusLabel(const QString &status)
{
    if (status == statusDisposed)
        return QStringLiteral("已处置");
    if (status == statusFullyDepreciated)
        return QStringLiteral("已提足");
    return QStringLiteral("在用");
}

qint64 upsert(SqliteDatabase &db, const FixedAssetUpsert &input)
{
    const FixedAssetRegisterImpl::Resolved asset = FixedAssetRegisterImpl::resolve(input);
    FixedAssetRegisterImpl::validate(asset);
    if (input.id)
        return FixedAssetRegisterImpl::update(db, *input.id, input.taxId, asset);
    return FixedAssetRegisterImpl::add(db, input, asset);
}

std::optional<LocalFixedAsset> get(SqliteDatabase &db, qint64 id)
{
    const std::optional<SqlRow> row =
        db.queryOne(QStringLiteral("SELECT * FROM local_fixed_assets WHERE id = ? LIMIT 1"), {id});
    if (!row)
        return std::nullopt;
    return LocalFixedAsset::fromRow(row->toMap());
}

// The rows come from Depreciation::run and go away with Depreciation::revertForPeriod; once no
// month is left booked, the asset can be edited in full or deleted again.
bool hasBookedDepreciation(SqliteDatabase &db, qint64 assetId)
{
    return db.queryOne(QStringLiteral("SELECT 1 FROM local_asset_depreciations WHERE asset_id = ? LIMIT 1"), {assetId})
        .has_value();
}

void remove(SqliteDatabase &db, qint64 id)
{
    inTransaction(db, [&] {
        const std::optional<LocalFixedAsset> asset = get(db, id);
        if (!asset)
            return;
        // The booked rows point to the asset by id; deleting it would leave them without the
        // number and name that Depreciation::listSummaries joins in.
        if (hasBookedDepreciation(db, id))
            throw UserError(QStringLiteral("已计提过折旧的资产不可删除，请改为停用/处置"));
        db.execute(QStringLiteral("DELETE FROM local_fixed_assets WHERE id = ?"), {id});
        FixedAssetRegisterImpl::logChange(db, AuditAction::assetDelete, id, asset->taxId,
                                          QStringLiteral("删除资产 ") + asset->assetNo + u' ' + asset->name);
    });
}

void setStatus(SqliteDatabase &db, qint64 id, const QString &status)
{
    inTransaction(db, [&] {
        const std::optional<LocalFixedAsset> asset = get(db, id);
        if (!asset)
            throw UserError(QStringLiteral("资产不存在"));
        // The accumulated total stays as it is. statusDisposed takes the asset out of later
        // depreciation runs.
        db.execute(QStringLiteral("UPDATE local_fixed_assets SET status = ? WHERE id = ?"), {status, id});
        FixedAssetRegisterImpl::logChange(db, AuditAction::assetStatus, id, asset->taxId,
                                          QStringLiteral("资产 ") + asset->assetNo + QStringLiteral(" 状态 → ") + status);
    });
}

std::vector<LocalFixedAsset> list(SqliteDatabase &db, const FixedAssetQuery &query)
{
    QString sql = QStringLiteral("SELECT * FROM local_fixed_assets WHERE tax_id = ?");
    QVariantList params = {query.taxId};
    if (!query.includeDisposed) {
        sql += QStringLiteral(" AND status <> ?");
        params << statusDisposed;
    }
    const QString keyword = query.keyword.trimmed();
    if (!keyword.isEmpty()) {
        sql += QStringLiteral(" AND (asset_no LIKE ? OR name LIKE ? OR category_label LIKE ?)");
        const QString pattern = u'%' + keyword + u'%';
        params << pattern << pattern << pattern;
    }
    QString from = query.periodFrom.value_or(QString()).trimmed();
    QString to = query.periodTo.value_or(QString()).trimmed();
    // Months written YYYY-MM compare correctly as text, so 2024-06 to 2024-03 becomes 2024-03 to
    // 2024-06. Blank bounds are excluded because an empty string sorts before any month and would
    // be swapped by mistake.
    if (!from.isEmpty() && !to.isEmpty() && from > to)
        std::swap(from, to);
    if (!from.isEmpty()) {
        sql += QStringLiteral(" AND substr(start_use_date, 1, 7) >= ?");
        params << from;
    }
    if (!to.isEmpty()) {
        sql += QStringLiteral(" AND substr(start_use_date, 1, 7) <= ?");
        params << to;
    }
    sql += QStringLiteral(" ORDER BY asset_no COLLATE NOCASE, id");

    std::vector<LocalFixedAsset> assets;
    for (const SqlRow &row : db.query(sql, params))
        assets.push_back(LocalFixedAsset::fromRow(row.toMap()));
    return assets;
}

QString nextAssetNo(SqliteDatabase &db, const QString &taxId, const QString &prefix)
{
    const QString upper = prefix.trimmed().toUpper();
    // LIKE also lets through numbers such as FA-12-B; the expression keeps only those with nothing
    // but digits after the prefix. Case is ignored, so fa-0007 counts as well.
    const QRegularExpression numbered(QStringLiteral("^") + QRegularExpression::escape(upper) + QStringLiteral("-([0-9]+)$"),
                                      QRegularExpression::CaseInsensitiveOption);
    // The maximum is taken over numbers rather than over text, where 9999 would sort above 10000.
    // With FA-0003 and FA-0012 stored the result is FA-0013; gaps are not filled, and a company
    // with none starts at FA-0001.
    qint64 largest = 0;
    const SqlRows rows = db.query(
        QStringLiteral("SELECT asset_no FROM local_fixed_assets WHERE tax_id = ? AND asset_no LIKE ? ESCAPE '\\'"),
        {taxId, FixedAssetRegisterImpl::likePrefixPattern(upper)});
    for (const SqlRow &row : rows) {
        const QRegularExpressionMatch match = numbered.match(row.text(QStringLiteral("asset_no")));
        if (match.hasMatch())
            largest = std::max(largest, match.captured(1).toLongLong()); // too long to parse: 0
    }
    return upper + u'-' + QString::number(largest + 1).rightJustified(4, u'0');
}

} // namespace FixedAssets
