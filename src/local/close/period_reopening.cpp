/*
 * Reopens closed months by undoing what the close left behind: its carry voucher, its depreciation
 * and the closed mark. The list form cleans its input and passes the months one by one to the
 * single form, which does each in its own transaction.
 */
#include "local/close/period_reopening.h"

#include "local/assets/monthly_depreciation.h"
#include "local/close/period_states.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_writes.h"
#include "util/period_util.h"
#include "util/user_error.h"

#include <algorithm>

namespace PeriodReopening {

void reopenPeriods(SqliteDatabase &db, const QString &taxId, const QStringList &periods)
{
    QStringList months;
    for (const QString &period : periods) {
        const QString month = PeriodUtil::normalize(period.trimmed());
        if (!month.isEmpty() && !months.contains(month))
            months << month;
    }
    if (months.isEmpty())
        throw UserError(QStringLiteral("请选择要反结账的月份"));
    // In YYYY-MM form text order is date order, so descending text puts the latest month first.
    std::sort(months.begin(), months.end(), std::greater<>());
    for (const QString &month : months)
        reopenPeriod(db, taxId, month);
}

void reopenPeriod(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    inTransaction(db, [&] {
        // The period must already be in YYYY-MM form, because it is not normalised here and both
        // this test and the lookups use the text as given. The year is checked before the month's
        // own state, so December of a closed year is refused even if the month is open.
        if (period.size() > 6 && period.endsWith(QStringLiteral("-12"))) {
            bool isYear = false;
            const int year = period.left(4).toInt(&isYear);
            if (isYear && PeriodStates::getYearClose(db, taxId, year).closed)
                throw UserError(QStringLiteral("该年度已完成年度结账，请先在「年度结账」中反结账后再反结账 12 月"));
        }
        const PeriodCloseInfo state = Vouchers::getPeriodClose(db, taxId, period);
        if (!state.closed)
            return;
        if (state.carryVoucherId.value_or(0) > 0)
            db.execute(QStringLiteral("UPDATE local_vouchers SET voided = 1 WHERE id = ?"), {*state.carryVoucherId});
        Depreciation::revertForPeriod(db, taxId, period);
        // The row is kept but marked open, with the voucher id cleared so that it no longer points
        // to the voided voucher.
        db.insert(QStringLiteral("local_periods"), {
            {QStringLiteral("tax_id"), taxId},
            {QStringLiteral("period"), period},
            {QStringLiteral("closed"), 0},
            {QStringLiteral("carry_voucher_id"), QVariant()},
            {QStringLiteral("closed_at"), QString()},
        }, SqlConflict::replace);
    });
}

} // namespace PeriodReopening
