/*
 * Pins down the arithmetic and calendar rules of straight-line depreciation, then the reading of
 * database rows for assets and open items. Amounts derive from the original value, the residual
 * rate and the useful years, rounded to cents; whether a month depreciates depends on the status,
 * the first period and what remains. Row reading fills defaults for missing columns, but a missing
 * id or a value of the wrong kind throws JsonFormatError. The last test covers open items, which
 * share those row rules.
 */
#include "models/fixed_asset.h"
#include "models/json_read.h"
#include "models/open_item.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// Sets just the members that the arithmetic uses; the others keep their defaults, so the asset has
// no start date unless a test gives it one.
LocalFixedAsset asset(double original, double rate, qint64 years, double accumulated = 0)
{
    return LocalFixedAsset{.originalValue = original, .residualRate = rate, .usefulYears = years,
                           .accumulatedDepreciation = accumulated};
}

TEST(FixedAssetTest, StraightLineArithmetic)
{
    struct Case {
        LocalFixedAsset asset;
        double residual, depreciable, remaining, monthly;
    };
    // For 10000 at 5% over 3 years: residual 500, depreciable 9500, monthly 9500 / 36 =
    // 263.888..., rounded to 263.89. The last row gives 1234.56 / 60 = 20.576, so 20.58. Zero or
    // negative years give a monthly amount of 0 instead of a division, and an over-depreciated
    // asset keeps its negative remainder (9500 - 9500.5 = -0.5).
    const std::vector<Case> cases = {
        {asset(10000, 0.05, 3), 500, 9500, 9500, 263.89},
        {asset(10000, 0.05, 3, 9500.5), 500, 9500, -0.5, 263.89},
        {asset(10000, 0.05, 0), 500, 9500, 9500, 0},
        {asset(10000, 0.05, -1), 500, 9500, 9500, 0},
        {asset(1234.56, 0, 5, 1000), 0, 1234.56, 234.56, 20.58},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(c.asset.residualValue(), c.residual) << c.asset.originalValue;
        EXPECT_DOUBLE_EQ(c.asset.depreciableAmount(), c.depreciable) << c.asset.originalValue;
        EXPECT_DOUBLE_EQ(c.asset.remainingDepreciable(), c.remaining) << c.asset.originalValue;
        EXPECT_DOUBLE_EQ(c.asset.monthlyDepreciation(), c.monthly) << c.asset.originalValue;
    }
}

TEST(FixedAssetTest, CentsFollowTheExactBinaryValue)
{
    // The double nearest to 2.675 lies slightly below it, so it rounds down to 2.67. Multiplying
    // by 100 first would yield exactly 267.5 and round up to 2.68, which is why that shortcut
    // would break this line.
    EXPECT_DOUBLE_EQ(LocalFixedAsset::cents(2.675), 2.67);
    EXPECT_DOUBLE_EQ(LocalFixedAsset::cents(1.005), 1.0);
    EXPECT_DOUBLE_EQ(LocalFixedAsset::cents(2.6751), 2.68);
    EXPECT_DOUBLE_EQ(LocalFixedAsset::cents(-0.004), 0);
}

TEST(FixedAssetTest, PeriodsOfDepreciation)
{
    // December carries into the next year and a day part is ignored. Text without a month part
    // comes back unchanged. An unreadable month counts as 1, so "2024-xx" gives "2024-02", and an
    // unreadable year is replaced by the current one.
    const std::vector<std::pair<QString, QString>> next = {
        {"2024-03", "2024-04"}, {"2024-12", "2025-01"}, {"2024-03-15", "2024-04"}, {"2024", "2024"},
        {"", ""},               {"2024-xx", "2024-02"}, {QStringLiteral("abcd-05"), QString::number(QDate::currentDate().year()) + "-06"},
    };
    for (const auto &[text, expected] : next)
        EXPECT_EQ(LocalFixedAsset::nextPeriodOf(text), expected) << qPrintable(text);

    // Depreciation starts in the month after first use: an asset used from 2024-03-15 skips
    // 2024-03 and begins in 2024-04. A December start moves to January of the next year.
    LocalFixedAsset a = asset(10000, 0.05, 3);
    a.startUseDate = QStringLiteral("2024-03-15");
    EXPECT_EQ(a.startPeriod(), QStringLiteral("2024-03"));
    EXPECT_EQ(a.firstDepreciationPeriod(), QStringLiteral("2024-04"));
    EXPECT_FALSE(a.shouldDepreciateIn(QStringLiteral("2024-03")));
    EXPECT_TRUE(a.shouldDepreciateIn(QStringLiteral("2024-04")));
    a.startUseDate = QStringLiteral("2023-12-01");
    EXPECT_EQ(a.firstDepreciationPeriod(), QStringLiteral("2024-01"));

    a.startUseDate.clear();
    EXPECT_EQ(a.startPeriod(), QString());
    EXPECT_EQ(a.firstDepreciationPeriod(), QString());
    // Without a start date there is no first period to compare with, so even a very early month
    // qualifies as long as value remains.
    EXPECT_TRUE(a.shouldDepreciateIn(QStringLiteral("1999-01")));

    a.status = QStringLiteral("disposed");
    // The status alone stops depreciation here: this asset has no start date to wait for and its
    // full 9500 is still open.
    EXPECT_FALSE(a.shouldDepreciateIn(QStringLiteral("2030-01")));
}

TEST(FixedAssetTest, StopsWhenLessThanHalfACentRemains)
{
    // Remaining amounts are whole cents, so the half-cent threshold separates 0.01 from 0.
    const std::vector<std::pair<double, bool>> cases = {{9499.99, true}, {9500, false}, {9500.004, false},
                                                        {9499.994, true}, {9600, false}};
    // The depreciable amount is 9500. At 9499.994 the rest of 0.006 rounds to 0.01 and still
    // depreciates, while at 9500.004 the rest of -0.004 rounds to 0 and stops. 9600 leaves a
    // negative rest, which also stops. The period is arbitrary, since these assets have no start
    // date.
    for (const auto &[accumulated, depreciates] : cases)
        EXPECT_EQ(asset(10000, 0.05, 3, accumulated).shouldDepreciateIn(QStringLiteral("2030-01")), depreciates) << accumulated;
}

TEST(FixedAssetTest, RowsAndCategories)
{
    // A row with three columns shows the defaults: a 5% residual rate, 5 years, the expense class
    // and the active status.
    const LocalFixedAsset plain = LocalFixedAsset::fromRow({{"id", qint64(3)}, {"name", "电脑"}, {"original_value", 6000}});
    EXPECT_EQ(plain.id, 3);
    EXPECT_DOUBLE_EQ(plain.residualRate, 0.05);
    EXPECT_EQ(plain.usefulYears, 5);
    EXPECT_EQ(plain.expenseClassId, QStringLiteral("5602"));
    EXPECT_EQ(plain.expenseClassName, QStringLiteral("管理费用"));
    EXPECT_EQ(plain.status, QStringLiteral("active"));
    // A real in an integer column is truncated, not rounded.
    EXPECT_EQ(LocalFixedAsset::fromRow({{"id", 1}, {"useful_years", 3.9}}).usefulYears, 3);
    EXPECT_THROW(LocalFixedAsset::fromRow({{"name", "x"}}), JsonFormatError);
    // Numeric text is refused for amounts; a row must carry real numbers.
    EXPECT_THROW(LocalFixedAsset::fromRow({{"id", 1}, {"original_value", "6000"}}), JsonFormatError);

    const FixedAssetCategory vehicle = FixedAssetCategory::byIdOrOther(QStringLiteral("vehicle"));
    EXPECT_EQ(vehicle.defaultYears, 4);
    EXPECT_EQ(vehicle.assetClassId, QStringLiteral("1601002"));
    EXPECT_EQ(vehicle.assetClassName, QStringLiteral("固定资产-汽车"));
    // Ids are matched exactly, including case, so "Vehicle" falls back to "other" just as an
    // unknown or empty id does.
    for (const QString &id : {QStringLiteral("ship"), QString(), QStringLiteral("Vehicle")})
        EXPECT_EQ(FixedAssetCategory::byIdOrOther(id).categoryId, QStringLiteral("other")) << qPrintable(id);
    // byId reports an unknown id as nullopt; the fallback belongs to byIdOrOther alone.
    EXPECT_FALSE(FixedAssetCategory::byId(QStringLiteral("ship")).has_value());
    QStringList order;
    for (const FixedAssetCategory &c : FixedAssetCategory::all())
        order << c.categoryId + ":" + c.codePrefix;
    // Fixes both the order of the categories and the code prefix of each, so a reordering or a new
    // entry must be reflected here.
    EXPECT_EQ(order, QStringList({"building:FW", "machine:JQ", "vehicle:YS", "electronics:DZ", "furniture:BG", "other:QT"}));
}

TEST(OpenItemTest, RowsAndTypeLabels)
{
    // The null source_voucher_id must become nullopt and not 0, so that a missing voucher can be
    // told from a real id. The remaining and status columns are left out to show that they default
    // to 0.
    const OpenItem item = OpenItem::fromRow({{"id", qint64(9)}, {"item_type", "iit"}, {"amount", 120.5},
                                             {"source_voucher_id", QVariant()}, {"period", "2024-03"}});
    EXPECT_EQ(item.id, 9);
    EXPECT_DOUBLE_EQ(item.amount, 120.5);
    EXPECT_DOUBLE_EQ(item.remaining, 0);
    EXPECT_EQ(item.status, 0);
    EXPECT_EQ(item.sourceVoucherId, std::nullopt);
    EXPECT_EQ(item.typeLabel(), QStringLiteral("个人所得税"));
    EXPECT_EQ(OpenItem::fromRow({{"id", 1}, {"source_voucher_id", 44}}).sourceVoucherId, 44);
    EXPECT_THROW(OpenItem::fromRow({{"item_type", "vat"}}), JsonFormatError);
    EXPECT_THROW(OpenItem::fromRow({{"id", 1}, {"status", "open"}}), JsonFormatError);

    // The closing entry is a type without a label: it is shown as its own raw text instead of as
    // blank.
    const std::vector<std::pair<QString, QString>> labels = {
        {"payroll_net", "实发工资"}, {"si_personal", "个人社保"}, {"si_company", "企业社保"}, {"vat", "增值税"},
        {"stamp", "印花税"},         {"urban", "城建税"},         {"surcharge", "附加税"},   {"cit", "企业所得税"},
        {"other_tax", "其他税款"},   {"tax_fine", "税务罚款"},    {"late_fee", "滞纳金"},    {"rent", "rent"},
    };
    for (const auto &[type, label] : labels)
        EXPECT_EQ(OpenItem{.itemType = type}.typeLabel(), label) << qPrintable(type);
}

} // namespace
