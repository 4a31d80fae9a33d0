#include "local/vouchers/voucher_list_pages.h"

#include "local/db/live_voucher_counts.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_reads.h"

namespace VoucherListPages {

namespace {

// " WHERE …" of the filter, its values appended to params.
QString listWhere(const VoucherListFilter &filter, QVariantList &params)
{
    return Vouchers::listCondition(filter.taxId, filter.keyword, std::nullopt, filter.periods, params);
}

const QString listOrder = QStringLiteral(" ORDER BY period DESC, voucher_no DESC, id DESC");

} // namespace

qint64 countVouchers(SqliteDatabase &db, const VoucherListFilter &filter)
{
    QVariantList params;
    if (!filter.keyword.value_or(QString()).trimmed().isEmpty() || !LiveVoucherCounts::kept(db)) {
        const QString where = listWhere(filter, params);
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_vouchers") + where, params).toLongLong();
    }
    // Without a keyword the list is every live voucher of its months, as the kept counts have them.
    params << filter.taxId;
    const QString months = Vouchers::periodCondition(std::nullopt, filter.periods, params);
    return db.scalar(QStringLiteral("SELECT COALESCE(SUM(live), 0) FROM temp.live_voucher_counts WHERE tax_id = ?") + months,
                     params)
        .toLongLong();
}

namespace {

// At most limit vouchers of the filter, with a condition of the position added, in the list's order.
std::vector<LocalVoucher> readListed(SqliteDatabase &db, const VoucherListFilter &filter, const QString &position,
                                     const QVariantList &positionValues, qsizetype limit)
{
    QVariantList params;
    const QString where = listWhere(filter, params) + position + listOrder + QStringLiteral(" LIMIT ?");
    params << positionValues << limit;
    return Vouchers::readVouchers(db, where, params);
}

// The vouchers after a position, at most limit of them. The list index serves "(voucher_no, id) <"
// as a range only within one month (after an IN on the month SQLite would walk each month from its
// top), so the rest of the position's month is read first, then the months before it.
std::vector<LocalVoucher> readAfter(SqliteDatabase &db, const VoucherListFilter &filter,
                                    const VoucherListPosition &after, qsizetype limit)
{
    std::vector<LocalVoucher> vouchers;
    QStringList earlier;
    bool listsItsMonth = filter.periods.isEmpty();
    for (const QString &period : filter.periods) {
        const QString month = period.trimmed();
        listsItsMonth = listsItsMonth || month == after.period;
        if (month < after.period)
            earlier << month;
    }
    if (listsItsMonth) {
        const VoucherListFilter itsMonth{filter.taxId, filter.keyword, {after.period}};
        vouchers = readListed(db, itsMonth, QStringLiteral(" AND (voucher_no, id) < (?, ?)"),
                              {after.voucherNo, after.id}, limit);
    }
    const qsizetype missing = limit - qsizetype(vouchers.size());
    if (missing == 0 || (earlier.isEmpty() && !filter.periods.isEmpty()))
        return vouchers;
    std::vector<LocalVoucher> more =
        filter.periods.isEmpty()
            ? readListed(db, filter, QStringLiteral(" AND period < ?"), {after.period}, missing)
            : readListed(db, {filter.taxId, filter.keyword, earlier}, {}, {}, missing);
    std::move(more.begin(), more.end(), std::back_inserter(vouchers));
    return vouchers;
}

} // namespace

VoucherListPage readPage(SqliteDatabase &db, const VoucherListFilter &filter,
                         const std::optional<VoucherListPosition> &after, int pageSize)
{
    // One more than the page tells whether another page follows.
    const qsizetype limit = qsizetype(pageSize) + 1;
    VoucherListPage page;
    page.vouchers = after ? readAfter(db, filter, *after, limit) : readListed(db, filter, {}, {}, limit);
    if (page.vouchers.size() > std::size_t(pageSize)) {
        page.vouchers.pop_back();
        const LocalVoucher &last = page.vouchers.back();
        page.next = VoucherListPosition{last.period, last.voucherNo, last.id};
    }
    return page;
}

std::vector<qint64> listIds(SqliteDatabase &db, const VoucherListFilter &filter)
{
    QVariantList params;
    const QString where = listWhere(filter, params);
    SqlStatement rows = db.prepare(QStringLiteral("SELECT id FROM local_vouchers") + where + listOrder);
    rows.bind(params);
    std::vector<qint64> ids;
    while (rows.next())
        ids.push_back(rows.integer(0));
    return ids;
}

VoucherListOpening open(SqliteDatabase &db, const VoucherListFilter &filter, int pageSize,
                        std::optional<qint64> keptId, const QSet<qint64> &checkedIds)
{
    VoucherListOpening opening;
    opening.count = countVouchers(db, filter);
    opening.first = readPage(db, filter, std::nullopt, pageSize);
    if (keptId) {
        QVariantList params;
        const QString where = listWhere(filter, params) + QStringLiteral(" AND id = ?");
        params << *keptId;
        std::vector<LocalVoucher> found = Vouchers::readVouchers(db, where, params);
        if (!found.empty())
            opening.kept = std::move(found.front());
    }
    if (!checkedIds.isEmpty()) {
        QVariantList params;
        const QString where = listWhere(filter, params);
        SqlStatement rows = db.prepare(QStringLiteral("SELECT id FROM local_vouchers") + where);
        rows.bind(params);
        while (rows.next()) {
            const qint64 id = rows.integer(0);
            if (checkedIds.contains(id))
                opening.checkedListed.insert(id);
        }
    }
    return opening;
}

} // namespace VoucherListPages
