#include "local/vouchers/voucher_list_pages.h"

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
    const QString where = listWhere(filter, params);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_vouchers") + where, params).toLongLong();
}

VoucherListPage readPage(SqliteDatabase &db, const VoucherListFilter &filter,
                         const std::optional<VoucherListPosition> &after, int pageSize)
{
    QVariantList params;
    QString where = listWhere(filter, params);
    if (after) {
        where += QStringLiteral(" AND (period, voucher_no, id) < (?, ?, ?)");
        params << after->period << after->voucherNo << after->id;
    }
    // One more than the page tells whether another page follows.
    where += listOrder + QStringLiteral(" LIMIT ?");
    params << pageSize + 1;
    VoucherListPage page;
    page.vouchers = Vouchers::readVouchers(db, where, params);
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
