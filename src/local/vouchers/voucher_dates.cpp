/*
 * Turns loose period and date text into the "YYYY-MM" and "YYYY-MM-DD" strings that vouchers
 * store. PeriodUtil judges what counts as a period; dateForAccountingPeriod settles the month
 * through periodOrCurrentMonth first and then fits the day into it.
 */
#include "local/vouchers/voucher_dates.h"

#include "util/period_util.h"
#include "util/user_error.h"

#include <QDate>

#include <algorithm>

namespace VoucherDates {

namespace {

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

std::optional<QString> normalizePeriodYm(const std::optional<QString> &text)
{
    const QString normalized = PeriodUtil::normalize(text.value_or(QString()));
    if (normalized.isEmpty())
        return std::nullopt;
    return normalized;
}

QString defaultPeriod()
{
    return PeriodUtil::currentMonth();
}

QString periodOrCurrentMonth(const QString &period)
{
    std::optional<QString> normalized = normalizePeriodYm(period);
    return normalized ? std::move(*normalized) : defaultPeriod();
}

QString periodEndDate(const QString &period)
{
    if (period.size() < 7)
        return period;
    bool yearOk = false;
    bool monthOk = false;
    const int year = period.left(4).toInt(&yearOk);
    const int month = period.mid(5, 2).toInt(&monthOk);
    // Month 13 parses as a number but makes an invalid date, so the check below refuses it too.
    // "2024-02" has 29 days and gives "2024-02-29".
    const QDate first(year, month, 1);
    if (!yearOk || !monthOk || !first.isValid())
        throw UserError(QStringLiteral("期间格式不正确：") + period);
    return period + QLatin1Char('-') + twoDigits(first.daysInMonth());
}

QString dateForAccountingPeriod(const QString &date, const QString &period)
{
    const QString month = periodOrCurrentMonth(period);
    const int lastDay = PeriodUtil::toDate(month).daysInMonth();
    const QString trimmed = date.trimmed();
    int day = lastDay;
    // The day sits at characters 8 and 9 of "YYYY-MM-DD". "2024-01-31" moved into "2024-02" parses
    // 31 and is clamped to 29.
    if (trimmed.size() >= 10) {
        bool ok = false;
        const int parsed = trimmed.mid(8, 2).toInt(&ok);
        if (ok)
            day = parsed;
    }
    day = std::clamp(day, 1, lastDay);
    return month + QLatin1Char('-') + twoDigits(day);
}

} // namespace VoucherDates
