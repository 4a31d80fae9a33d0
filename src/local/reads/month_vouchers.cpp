/*
 * Reads a month's vouchers and their lines in one streamed pass into two flat lists, where each
 * voucher views its own stretch of the shared line list. Positions are noted while the lines
 * arrive and turned into views only at the end, since a growing list may move its elements.
 */
#include "local/reads/month_vouchers.h"

#include "local/vouchers/voucher_reads.h"
#include "util/amount.h"

#include <QHash>

MonthVouchers MonthVouchers::read(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    MonthVouchers month;
    QHash<qint64, size_t> indexOfId;
    // Each voucher's lines follow one another in the read: where they begin and how many there are.
    struct LineRange {
        size_t first = 0;
        size_t count = 0;
    };
    std::vector<LineRange> ranges;
    QVariantList params;
    const QString where = Vouchers::listCondition(taxId, std::nullopt, period, std::nullopt, params)
                          + QStringLiteral(" ORDER BY period DESC, voucher_no DESC, id DESC");
    Vouchers::streamVoucherRows(
        db, where, params,
        [&](LocalVoucher &&voucher) {
            month._vouchers.push_back(MonthVoucher{
                .id = voucher.id,
                .period = month.kept(std::move(voucher.period)),
                .voucherWord = month.kept(std::move(voucher.voucherWord)),
                .voucherNo = voucher.voucherNo,
                .date = month.kept(std::move(voucher.date)),
                .resume = month.kept(std::move(voucher.resume)),
                .auditStatus = voucher.auditStatus,
                .attachmentPath = month.kept(std::move(voucher.attachmentPath)),
                .entries = {},
            });
            indexOfId.insert(voucher.id, month._vouchers.size() - 1);
        },
        [&](LocalVoucherEntry &&line) {
            // Lines of a voucher that was not delivered are skipped.
            const auto owner = indexOfId.constFind(line.voucherId);
            if (owner == indexOfId.constEnd())
                return;
            // Sized once, at the first line, so all vouchers must have been delivered before any
            // line.
            if (ranges.empty())
                ranges.resize(month._vouchers.size());
            LineRange &range = ranges[*owner];
            // Vouchers with 2 and then 3 lines get the ranges (0, 2) and (2, 3). A line arriving
            // out of its voucher's run would make the range cover another's lines.
            if (range.count == 0)
                range.first = month._lines.size();
            ++range.count;
            month._lines.push_back(MonthVoucherLine{
                .classId = month.kept(std::move(line.classId)),
                .className = month.kept(std::move(line.className)),
                .classSide = line.classSide,
                .amount = parseAmount(line.amount),
                .resume = month.kept(std::move(line.resume)),
            });
        });
    // The lines stay where they are from here on.
    for (size_t i = 0; i < ranges.size(); ++i)
        month._vouchers[i].entries = std::span<const MonthVoucherLine>(month._lines).subspan(ranges[i].first, ranges[i].count);
    return month;
}
