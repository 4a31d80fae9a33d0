/*
 * Converts between a stored fixed asset and the texts its editor shows, and decides what a save
 * may write. textsFor() supplies the starting texts, estimateLine() previews them leniently,
 * refusalOf() judges them strictly, and upsertFrom() applies that judgement before building the
 * record. Rates are percentages in the texts and fractions in the records. An asset with booked
 * depreciation takes only its name and remark from the texts.
 */
#include "ui/assets/asset_editor_values.h"

#include "util/period_util.h"
#include "util/typed_amount.h"

namespace asset_editor {

namespace {

constexpr double kLockedFrom = 0.005; // half a cent rounds to a booked cent

// Whole years as typed, none when the text is no number.
std::optional<qint64> typedYears(const QString &text)
{
    // Surrounding spaces are accepted, so " 5 " reads as 5, while "5.5" and an empty text give
    // none.
    bool ok = false;
    const qint64 years = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(years) : std::nullopt;
}

} // namespace

QString percentText(double fraction)
{
    // The fixed four decimals guarantee a decimal point, so trimming zeros stops there and cannot
    // turn 100 into 1: "100.0000" becomes "100." and then "100".
    QString text = QString::number(fraction * 100, 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A tiny negative fraction rounds to "-0.0000" and is trimmed to "-0"; the sign is dropped
    // here.
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

// With half a cent as the limit, 0.01 locks the asset and a rounding remainder such as 0.004 does
// not.
bool isLocked(const std::optional<LocalFixedAsset> &existing)
{
    return existing && existing->accumulatedDepreciation >= kLockedFrom;
}

AssetEditorTexts textsFor(const std::optional<LocalFixedAsset> &existing, const QString &sessionPeriod)
{
    AssetEditorTexts texts;
    const QString newStart = PeriodUtil::normalize(sessionPeriod);
    if (!existing) {
        const FixedAssetCategory category = FixedAssetCategory::byIdOrOther(QStringLiteral("electronics"));
        texts.categoryId = category.categoryId;
        texts.years = QString::number(category.defaultYears);
        texts.residualPercent = QStringLiteral("5");
        texts.startMonth = newStart;
        return texts;
    }
    texts.name = existing->name;
    // An id that is not known is shown as the fallback category, so the editor has an entry to
    // select.
    texts.categoryId = FixedAssetCategory::byIdOrOther(existing->categoryId).categoryId;
    texts.cost = QString::number(existing->originalValue, 'f', 2);
    texts.years = QString::number(existing->usefulYears);
    texts.residualPercent = percentText(existing->residualRate);
    const QString &start = existing->startUseDate;
    // A whole date is cut to its month: "2024-03-15" shows as "2024-03". A shorter text is shown
    // as stored, and an empty one gets the session's month.
    texts.startMonth = start.isEmpty() ? newStart : (start.size() >= 7 ? start.left(7) : start);
    texts.remark = existing->remark;
    return texts;
}

// Straight-line estimate that never refuses: an unreadable cost counts as 0, a blank or unreadable
// rate as 5 percent. A cost of 12000 over 5 years at 5 percent gives (12000 - 600) / 60 = 190.00 a
// month.
QString estimateLine(const AssetEditorTexts &texts)
{
    const double value = readTypedAmount(texts.cost).value_or(0);
    const qint64 years = typedYears(texts.years).value_or(0);
    const QString rateText = texts.residualPercent.trimmed();
    const double rate = rateText.isEmpty() ? 5 : readTypedAmount(rateText).value_or(5);
    // Fewer than one year, or years that do not read, give 0 instead of a division by zero.
    const double estimate = years < 1 ? 0 : (value - rate / 100 * value) / (double(years) * 12);
    const QString start = texts.startMonth.trimmed();
    const QString first = start.size() < 7 ? QStringLiteral("—") : LocalFixedAsset::nextPeriodOf(start.left(7));
    return QStringLiteral("预计月折旧 ") + QString::number(estimate, 'f', 2) + QStringLiteral(" · 首次计提期间 ") + first
        + QStringLiteral("（次月起提）");
}

// The years are not judged here; years that do not read go into the upsert as none. A blank rate
// passes too, since it stands for 5 percent.
std::optional<QString> refusalOf(const AssetEditorTexts &texts, const std::optional<LocalFixedAsset> &existing)
{
    if (isLocked(existing))
        return std::nullopt;
    if (!readTypedAmount(texts.cost))
        return QStringLiteral("金额格式不正确");
    const QString rateText = texts.residualPercent.trimmed();
    if (!rateText.isEmpty() && !readTypedAmount(rateText))
        return QStringLiteral("税率格式不正确");
    // An empty start goes on for the ledger to ask for.
    const QString start = texts.startMonth.trimmed();
    if (!start.isEmpty() && PeriodUtil::normalize(start).isEmpty() && !PeriodUtil::isCalendarDate(start))
        return QStringLiteral("开始使用年月格式应为 YYYY-MM");
    return std::nullopt;
}

std::variant<FixedAssetUpsert, QString> upsertFrom(const AssetEditorTexts &texts,
                                                   const std::optional<LocalFixedAsset> &existing, const QString &taxId)
{
    FixedAssetUpsert upsert;
    upsert.taxId = taxId;
    // A stored asset keeps its own category, whatever the texts say; only a new one takes the
    // chosen category.
    upsert.categoryId = existing ? FixedAssetCategory::byIdOrOther(existing->categoryId).categoryId : texts.categoryId;
    upsert.name = texts.name;
    upsert.remark = texts.remark;
    if (existing)
        upsert.id = existing->id;
    if (isLocked(existing)) {
        // The fields that cannot change go back as stored: the month shown would save its last day.
        upsert.categoryId = existing->categoryId;
        upsert.startUseDate = existing->startUseDate;
        upsert.originalValue = existing->originalValue;
        upsert.usefulYears = existing->usefulYears;
        upsert.residualRate = existing->residualRate;
        return upsert;
    }
    if (const std::optional<QString> refusal = refusalOf(texts, existing))
        return *refusal;
    // refusalOf() has already turned away a cost that does not read, so the 0 is only a fallback.
    const double cost = readTypedAmount(texts.cost).value_or(0);
    const QString rateText = texts.residualPercent.trimmed();
    const double rate = rateText.isEmpty() ? 5.0 : readTypedAmount(rateText).value_or(5.0);
    const QString start = texts.startMonth.trimmed();
    const QString month = PeriodUtil::normalize(start);
    // A start that normalizes to a month is saved as that month's last day, "2024-03" as
    // 2024-03-31. Otherwise the trimmed text goes through as typed, which includes an empty one.
    upsert.startUseDate = month.isEmpty() ? start : PeriodUtil::periodEndDate(month);
    upsert.originalValue = cost;
    upsert.usefulYears = typedYears(texts.years);
    // Back from percentage to fraction, the reverse of percentText(): 5 is stored as 0.05.
    upsert.residualRate = rate / 100;
    return upsert;
}

} // namespace asset_editor
