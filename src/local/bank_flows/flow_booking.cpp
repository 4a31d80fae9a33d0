/*
 * Works out the month and date a flow is booked in, then writes a voucher of two equal lines
 * there. The result of flowBooking goes into TwoLineVoucher::booking, which writeTwoLineVoucher
 * passes on as it is.
 */
#include "local/bank_flows/flow_booking.h"

#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_dates.h"
#include "local/vouchers/voucher_writes.h"

namespace BankFlows {

FlowBooking flowBooking(const QString &tradeDate, const QString &fallbackPeriod, const QString &lastFallback)
{
    std::optional<QString> period;
    // A date too short to hold a month, or a month that does not normalize, leaves period empty,
    // so the fallbacks are tried in order.
    if (tradeDate.size() >= 7)
        period = VoucherDates::normalizePeriodYm(tradeDate.left(7));
    if (!period)
        period = VoucherDates::normalizePeriodYm(fallbackPeriod);
    if (!period)
        period = VoucherDates::normalizePeriodYm(lastFallback);
    const QString month = period ? *period : VoucherDates::defaultPeriod();
    // "2024-03" has a month but no day and gives 2024-03-01.
    const QString date = tradeDate.size() >= 10 ? VoucherDates::dateForAccountingPeriod(tradeDate.left(10), month)
                                                : month + QStringLiteral("-01");
    return {month, date};
}

WrittenVoucher writeTwoLineVoucher(SqliteDatabase &db, const TwoLineVoucher &voucher)
{
    // Both lines take this one text, so debit and credit agree to the cent.
    const QString amount = QString::number(voucher.amount, 'f', 2);
    const std::vector<LocalVoucherEntry> lines = {
        {.taxId = voucher.taxId, .lineNo = 1, .classId = voucher.debit.code, .className = voucher.debit.name,
         .classSide = 0, .amount = amount, .resume = voucher.summary},
        {.taxId = voucher.taxId, .lineNo = 2, .classId = voucher.credit.code, .className = voucher.credit.name,
         .classSide = 1, .amount = amount, .resume = voucher.summary},
    };
    const qint64 id = Vouchers::insertManualVoucher(db, 0, voucher.booking.date, lines, voucher.booking.period,
                                                    voucher.summary, voucher.taxId);
    // The insert returns just the id, so the number and creation time are read back from the
    // stored row.
    const SqlRow row = *db.queryOne(QStringLiteral("SELECT voucher_no, created_at FROM local_vouchers WHERE id = ?"), {id});
    return {id, row.integer(QStringLiteral("voucher_no")), row.text(QStringLiteral("created_at"))};
}

} // namespace BankFlows
