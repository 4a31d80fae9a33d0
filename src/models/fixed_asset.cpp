/*
 * Holds the constant category table and the straight-line depreciation figures of an asset. The
 * amounts build on one another: residual value, then depreciable amount, then the monthly charge
 * and what remains, with each step rounded to cents before the next uses it. shouldDepreciateIn
 * combines status, remaining amount and first period into the decision for one month.
 */
#include "models/fixed_asset.h"

#include "models/json_read.h"

#include <QDate>

const std::vector<FixedAssetCategory> &FixedAssetCategory::all()
{
    static const QString fixedAssets = QStringLiteral("固定资产");
    static const QString expenseId = QStringLiteral("5602");
    static const QString expenseName = QStringLiteral("管理费用");
    // "other" must stay last, because byIdOrOther falls back to the final entry.
    static const std::vector<FixedAssetCategory> categories = {
        {"building", "房屋建筑物", "FW", 20, "1601", fixedAssets, expenseId, expenseName},
        {"machine", "机器设备", "JQ", 10, "1601", fixedAssets, expenseId, expenseName},
        {"vehicle", "运输工具", "YS", 4, "1601002", "固定资产-汽车", expenseId, expenseName},
        {"electronics", "电子设备", "DZ", 3, "1601001", "固定资产-电脑", expenseId, expenseName},
        {"furniture", "办公家具", "BG", 5, "1601004", "固定资产-办公桌椅", expenseId, expenseName},
        {"other", "其他", "QT", 5, "1601", fixedAssets, expenseId, expenseName},
    };
    return categories;
}

std::optional<FixedAssetCategory> FixedAssetCategory::byId(const QString &id)
{
    for (const FixedAssetCategory &category : all()) {
        if (category.categoryId == id)
            return category;
    }
    return std::nullopt;
}

FixedAssetCategory FixedAssetCategory::byIdOrOther(const QString &id)
{
    return byId(id).value_or(all().back());
}

LocalFixedAsset LocalFixedAsset::fromRow(const QVariantMap &row)
{
    const QJsonObject json = json::fromRow(row);
    const std::optional<qint64> id = json::optionalInteger(json, "id");
    // An asset without an id is refused, while the other columns are read with fallbacks, such as
    // a residual rate of 0.05 and 5 useful years.
    if (!id)
        throw JsonFormatError(QStringLiteral("id"));
    return LocalFixedAsset{
        .id = *id,
        .taxId = json::text(json, "tax_id"),
        .assetNo = json::text(json, "asset_no"),
        .name = json::text(json, "name"),
        .categoryId = json::text(json, "category_id"),
        .categoryLabel = json::text(json, "category_label"),
        .originalValue = json::real(json, "original_value"),
        .residualRate = json::real(json, "residual_rate", 0.05),
        .usefulYears = json::integer(json, "useful_years", 5),
        .startUseDate = json::text(json, "start_use_date"),
        .expenseClassId = json::text(json, "expense_class_id", QStringLiteral("5602")),
        .expenseClassName = json::text(json, "expense_class_name", QStringLiteral("管理费用")),
        .accumulatedDepreciation = json::real(json, "accumulated_depreciation"),
        .status = json::text(json, "status", QStringLiteral("active")),
        .remark = json::text(json, "remark"),
    };
}

double LocalFixedAsset::cents(double value)
{
    return QString::number(value, 'f', 2).toDouble();
}

double LocalFixedAsset::residualValue() const
{
    return cents(originalValue * residualRate);
}

// A value of 10000 at a rate of 0.05 has a residual value of 500 and leaves 9500 to depreciate.
double LocalFixedAsset::depreciableAmount() const
{
    return cents(originalValue - residualValue());
}

double LocalFixedAsset::remainingDepreciable() const
{
    return cents(depreciableAmount() - accumulatedDepreciation);
}

double LocalFixedAsset::monthlyDepreciation() const
{
    // Depreciating 9500 over 5 years gives 158.33 for each of 60 months. Those charges add up to
    // 9499.80, so 0.20 would still remain. Zero or negative years give 0 instead of a division.
    const qint64 months = usefulYears * 12;
    return months > 0 ? cents(depreciableAmount() / double(months)) : 0;
}

bool LocalFixedAsset::isActive() const
{
    return status == QStringLiteral("active");
}

QString LocalFixedAsset::startPeriod() const
{
    // "2024-03-15" gives "2024-03".
    return startUseDate.size() > 6 ? startUseDate.left(7) : startUseDate;
}

QString LocalFixedAsset::firstDepreciationPeriod() const
{
    return nextPeriodOf(startPeriod());
}

bool LocalFixedAsset::shouldDepreciateIn(const QString &period) const
{
    // The half-cent limit treats a remainder of zero, or a negative one, as fully depreciated.
    // Periods compare as text, which matches calendar order only for zero-padded "YYYY-MM": an
    // asset started on 2024-03-15 is first due in "2024-04".
    return isActive() && remainingDepreciable() >= 0.005 && period.compare(firstDepreciationPeriod()) >= 0;
}

// Adding the month number to January 1 lands on the following month, so "2024-03" gives "2024-04"
// and "2024-12" gives "2025-01". Only characters 1 to 4 and 6 to 7 are read; the separator and
// anything after the month are ignored.
QString LocalFixedAsset::nextPeriodOf(const QString &text)
{
    if (text.size() < 7)
        return text;
    bool yearOk = false;
    bool monthOk = false;
    int year = text.left(4).toInt(&yearOk);
    int month = text.mid(5, 2).toInt(&monthOk);
    // An unreadable year becomes the current one, so the result then depends on the day of the
    // call.
    if (!yearOk)
        year = QDate::currentDate().year();
    if (!monthOk)
        month = 1;
    // A month outside 1 to 12 rolls over like a calendar would (13 is January of the next year).
    const QDate next = QDate(year, 1, 1).addMonths(month);
    return QString::number(next.year()) + QLatin1Char('-') + QString::number(next.month()).rightJustified(2, QLatin1Char('0'));
}
