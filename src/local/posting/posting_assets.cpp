/*
 * Turns the fixed-asset hints of a posting task into entries of the asset register. The register
 * is read once, each hint is compared with that reading, and only hints without a match are
 * written.
 */
#include "local/posting/posting_assets.h"

#include "local/assets/fixed_asset_register.h"
#include "local/posting/posting_side_records.h"
#include "local/vouchers/voucher_dates.h"
#include "models/posting_task.h"

#include <cmath>

namespace PostingAssets {

// Returns 0 before touching the register when the task gives no hints. The tag built from the
// posting id goes into each remark and is what a later call recognises.
int createFixedAssetsFromPosting(SqliteDatabase &db, const PostingTaskDetail &task, const QString &bookPeriod,
                                 const QString &postingId, const QString &taxId, qint64 voucherId)
{
    const std::vector<PostingSideRecords::FixedAssetHint> hints = PostingSideRecords::fixedAssetHintsFromDetail(task);
    if (hints.empty())
        return 0;
    const QString startUseDate = VoucherDates::periodEndDate(bookPeriod);
    const QString tag = QStringLiteral("智能分录:") + postingId;
    // The tag ends at a blank: the asset of task "12" is no asset of task "1".
    const QString taggedMark = tag + QLatin1Char(' ');
    // Disposed assets are included, so an asset already sold or scrapped is still recognised and
    // not registered again. The list is not reread in the loop, so two equal hints of one task are
    // both added.
    const std::vector<LocalFixedAsset> registered =
        FixedAssets::list(db, FixedAssetQuery{.taxId = taxId, .includeDisposed = true});
    int added = 0;
    for (const PostingSideRecords::FixedAssetHint &hint : hints) {
        const bool known = std::any_of(registered.begin(), registered.end(), [&](const LocalFixedAsset &asset) {
            // The second half catches an asset entered without the tag: same name, start of use in
            // the same month, and a value within 0.02, so 5000.00 matches 5000.01 but not 5000.05.
            return asset.remark.contains(taggedMark) || asset.remark.endsWith(tag)
                   || (asset.name == hint.name && std::fabs(asset.originalValue - hint.value) < 0.02
                       && asset.startUseDate.startsWith(bookPeriod));
        });
        if (known)
            continue;
        // For posting 12, voucher 7 and resume "Laptop" the remark becomes "智能分录:12 凭证#7 Laptop".
        // The blank after the tag is what taggedMark looks for. A useful life below one year is
        // passed as nullopt instead of a number.
        FixedAssets::upsert(db, FixedAssetUpsert{
                                    .taxId = taxId,
                                    .categoryId = hint.categoryId,
                                    .name = hint.name,
                                    .originalValue = hint.value,
                                    .usefulYears = hint.usefulYears >= 1 ? std::optional<qint64>(hint.usefulYears)
                                                                         : std::nullopt,
                                    .startUseDate = startUseDate,
                                    .remark = QString(tag + QStringLiteral(" 凭证#") + QString::number(voucherId)
                                                      + QLatin1Char(' ') + hint.resume)
                                                  .trimmed(),
                                    .expenseClassId = QStringLiteral("5602"),
                                    .expenseClassName = QStringLiteral("管理费用"),
                                });
        ++added;
    }
    return added;
}

} // namespace PostingAssets
