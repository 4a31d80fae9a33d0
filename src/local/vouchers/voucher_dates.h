#pragma once

#include <QString>

#include <optional>

// The period and date rules shared by every writer of vouchers (manual entry, close, depreciation,
// posting import).
namespace VoucherDates {

// PeriodUtil::normalize, or none when the text is no period.
std::optional<QString> normalizePeriodYm(const std::optional<QString> &text);
// The current local month "YYYY-MM".
QString defaultPeriod();
// The period normalized, or the current month when the text is no period. The clock is read only
// then: an import asks this for every voucher, and reading the local time costs more than the rest.
QString periodOrCurrentMonth(const QString &period);
// "YYYY-MM" → "YYYY-MM-<last day>"; a text shorter than 7 characters comes back unchanged.
// A year or month that is no number fails with UserError.
QString periodEndDate(const QString &period);
// The date moved into the period: the day of the month stays (within 1 and the month's last day,
// the last day when the date has none); year and month come from the period, or from the current
// month when the period is invalid.
QString dateForAccountingPeriod(const QString &date, const QString &period);

} // namespace VoucherDates
