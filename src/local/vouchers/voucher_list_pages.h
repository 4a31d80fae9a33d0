#pragma once

#include "models/local_voucher.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class SqliteDatabase;

// The live vouchers of a company over some months, as the vouchers screen lists them: a page at a
// time in the list's order (period, then number, then id, all descending), so a year of a large
// company costs a page of memory, not the year.
struct VoucherListFilter {
    QString taxId;
    std::optional<QString> keyword; // as for Vouchers::listVouchers
    QStringList periods;            // empty: every period
};

// Where a page starts: right after this voucher of the list.
struct VoucherListPosition {
    QString period;
    qint64 voucherNo = 0;
    qint64 id = 0;
};

struct VoucherListPage {
    std::vector<LocalVoucher> vouchers; // with their lines
    std::optional<VoucherListPosition> next; // none when the list ends with this page
};

// The first page of a list with what the screen keeps across a reload.
struct VoucherListOpening {
    qint64 count = 0;
    VoucherListPage first;
    std::optional<LocalVoucher> kept; // the voucher of keptId, fresh, when it is listed
    QSet<qint64> checkedListed;       // those of the checked ids that are listed
};

namespace VoucherListPages {

qint64 countVouchers(SqliteDatabase &db, const VoucherListFilter &filter);
VoucherListPage readPage(SqliteDatabase &db, const VoucherListFilter &filter,
                         const std::optional<VoucherListPosition> &after, int pageSize);
// The ids of the whole list, in its order.
std::vector<qint64> listIds(SqliteDatabase &db, const VoucherListFilter &filter);
VoucherListOpening open(SqliteDatabase &db, const VoucherListFilter &filter, int pageSize,
                        std::optional<qint64> keptId, const QSet<qint64> &checkedIds);

} // namespace VoucherListPages
