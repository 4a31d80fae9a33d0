#pragma once

#include "models/fixed_asset.h"

#include <QString>

#include <optional>
#include <vector>

class SqliteDatabase;

// What adding (no id) or editing (id) an asset writes. Omitted values take the category's default
// years, a residual rate of 0.05 and, for a new asset, the category's expense subject.
struct FixedAssetUpsert {
    QString taxId;
    QString categoryId;
    QString name;
    double originalValue = 0;
    std::optional<qint64> usefulYears;
    QString startUseDate;
    QString remark;
    std::optional<QString> expenseClassId;
    std::optional<QString> expenseClassName;
    std::optional<qint64> id;
    std::optional<double> residualRate;
};

// Which assets of a company to list. The start month (first 7 characters of the start date) lies
// between the two bounds; a reversed range is swapped, a blank bound is open.
struct FixedAssetQuery {
    QString taxId;
    bool includeDisposed = true;
    QString keyword;
    std::optional<QString> periodFrom;
    std::optional<QString> periodTo;
};

// The fixed-asset register in local_fixed_assets. Each change writes its audit-log row in the same
// transaction; a rule violation fails with UserError and writes nothing.
namespace FixedAssets {

inline const QString statusActive = QStringLiteral("active");
inline const QString statusFullyDepreciated = QStringLiteral("fully_depreciated");
inline const QString statusDisposed = QStringLiteral("disposed");
// How a status reads: disposed and fully depreciated by name, anything else as in use.
QString statusLabel(const QString &status);

// Adds or edits an asset; returns its id. Joins the caller's transaction when there is one.
qint64 upsert(SqliteDatabase &db, const FixedAssetUpsert &asset);
std::optional<LocalFixedAsset> get(SqliteDatabase &db, qint64 id);
// A missing asset is no error; one with booked depreciation cannot be deleted.
void remove(SqliteDatabase &db, qint64 id);
void setStatus(SqliteDatabase &db, qint64 id, const QString &status);
// Ordered by asset number, ignoring case.
std::vector<LocalFixedAsset> list(SqliteDatabase &db, const FixedAssetQuery &query);
// The prefix (trimmed, upper-cased), "-" and one above the largest number of that prefix in the
// company, at least 4 digits. Call it inside the transaction that inserts the asset.
QString nextAssetNo(SqliteDatabase &db, const QString &taxId, const QString &prefix);
// Whether any depreciation is booked for the asset.
bool hasBookedDepreciation(SqliteDatabase &db, qint64 assetId);

} // namespace FixedAssets
