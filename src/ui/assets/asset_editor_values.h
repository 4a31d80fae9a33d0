#pragma once

#include "local/assets/fixed_asset_register.h"
#include "models/fixed_asset.h"

#include <QString>

#include <optional>
#include <variant>

// The texts of the asset editor as the user left them, with the chosen category.
struct AssetEditorTexts {
    QString name;
    QString categoryId;
    QString cost;
    QString years;
    QString residualPercent;
    QString startMonth;
    QString remark;
};

namespace asset_editor {

// The editor's texts for a new asset (the given start month) or a stored one.
AssetEditorTexts textsFor(const std::optional<LocalFixedAsset> &existing, const QString &sessionPeriod);
// A rate fraction as the percentage the editor shows: up to four decimals, trailing zeros trimmed
// (0.045 → "4.5", 0.05 → "5"), so that it saves back unchanged.
QString percentText(double fraction);
// Locked: it exists and has depreciation booked; then only name and remark can change.
bool isLocked(const std::optional<LocalFixedAsset> &existing);
// "预计月折旧 … · 首次计提期间 …（次月起提）" of the texts as they stand.
QString estimateLine(const AssetEditorTexts &texts);
// Why the texts cannot be saved as they stand: a cost that does not read ("金额格式不正确"), a rate
// that does not read ("税率格式不正确"), a start that is neither a month nor a whole date
// ("开始使用年月格式应为 YYYY-MM"). None for a locked asset, whose figures are not saved from the texts.
std::optional<QString> refusalOf(const AssetEditorTexts &texts, const std::optional<LocalFixedAsset> &existing);
// What the save writes, or the refusal above. A locked asset passes its stored start date, cost,
// years and rate back unchanged.
std::variant<FixedAssetUpsert, QString> upsertFrom(const AssetEditorTexts &texts,
                                                   const std::optional<LocalFixedAsset> &existing, const QString &taxId);

} // namespace asset_editor
