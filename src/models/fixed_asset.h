#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

// One entry of the constant fixed-asset category table.
struct FixedAssetCategory {
    QString categoryId;
    QString categoryLabel;
    QString codePrefix; // asset-number prefix
    int defaultYears = 5;
    QString assetClassId;
    QString assetClassName;
    QString expenseClassId;
    QString expenseClassName;

    static const std::vector<FixedAssetCategory> &all();
    // The entry whose id matches exactly, or none.
    static std::optional<FixedAssetCategory> byId(const QString &id);
    // byId, or the last entry ("other").
    static FixedAssetCategory byIdOrOther(const QString &id);

    bool operator==(const FixedAssetCategory &) const = default;
};

// One row of local_fixed_assets with the monthly straight-line depreciation every reader must
// compute the same way. Money is rounded to cents by printing two decimals and reading them back,
// so the exact binary value decides a tie (2.675 gives 2.67).
struct LocalFixedAsset {
    qint64 id = 0;
    QString taxId;
    QString assetNo;
    QString name;
    QString categoryId;
    QString categoryLabel;
    double originalValue = 0;
    double residualRate = 0.05; // a fraction
    qint64 usefulYears = 5;
    QString startUseDate; // "YYYY-MM-DD", the day the asset was put to use
    QString expenseClassId = QStringLiteral("5602");
    QString expenseClassName = QStringLiteral("管理费用");
    double accumulatedDepreciation = 0;
    QString status = QStringLiteral("active");
    QString remark;

    // Fails with JsonFormatError when the id is missing or a number column holds anything else.
    static LocalFixedAsset fromRow(const QVariantMap &row);

    double residualValue() const;
    double depreciableAmount() const;
    // May be negative when more was depreciated than allowed.
    double remainingDepreciable() const;
    double monthlyDepreciation() const;
    bool isActive() const;
    QString startPeriod() const;
    // Depreciation starts in the month after the asset was put to use.
    QString firstDepreciationPeriod() const;
    bool shouldDepreciateIn(const QString &period) const;

    // The month after "YYYY-MM…"; a text shorter than 7 characters comes back unchanged.
    static QString nextPeriodOf(const QString &text);
    static double cents(double value);

    bool operator==(const LocalFixedAsset &) const = default;
};

// The outcome of the monthly depreciation run.
struct DepreciationRunResult {
    bool created = false; // a voucher was created
    double total = 0;
    QString message;
};

// What a month's depreciation run would book, or booked when the month is booked already.
struct DepreciationPreview {
    qint64 activeCount = 0; // the company's assets with status "active"
    bool alreadyRun = false; // the month is booked
    double dueAmount = 0;    // what the run would charge, or what was charged
    qint64 dueCount = 0;     // how many assets that covers

    bool operator==(const DepreciationPreview &) const = default;
};
