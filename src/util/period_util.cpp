/*
 * Reads several spellings of a month into one "YYYY-MM" key and builds month arithmetic, ranges
 * and Chinese labels on it. normalize is the common entry: its fixed width and zero padding make
 * text order equal calendar order, which compare and the range functions rely on. An invalid
 * period has two outcomes. toDate, and with it yearOf, monthOf, quarterOf and shift, falls back to
 * the current month, whereas the functions that make lists, end dates or labels from a period test
 * normalize first and return an empty result or a dash.
 */
#include "util/period_util.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString invalidLabel = QStringLiteral("—");

// Nothing is checked here; the result is a period normalize accepts only for years 1 to 9999 and
// months 1 to 12.
QString makePeriod(int year, int month)
{
    return QString::asprintf("%04d-%02d", year, month);
}

// Years 0001 to 9999: the calendar has no year 0, and a fifth digit would break the text order.
bool isPeriodYear(int year)
{
    return year >= 1 && year <= 9999;
}

// Matching a pattern is not enough: month 13 or year 0000 still gives an empty text here. The year
// keeps its four digits as matched and the month is padded, so "2024" and "3" give "2024-03".
QString periodOf(const QString &yearDigits, const QString &monthDigits)
{
    const int month = monthDigits.toInt();
    if (month < 1 || month > 12 || !isPeriodYear(yearDigits.toInt()))
        return {};
    return yearDigits + QLatin1Char('-') + QString::number(month).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString PeriodUtil::normalize(const QString &text)
{
    // [0-9] rather than \d: only ASCII digits make a period.
    static const QRegularExpression separated(QStringLiteral("^([0-9]{4})[-/.]([0-9]{1,2})$"));
    // Without a separator the month needs both digits, so "20243" is no period.
    static const QRegularExpression joined(QStringLiteral("^([0-9]{4})([0-9]{2})$"));
    static const QRegularExpression chinese(QStringLiteral("^([0-9]{4})\\s*年\\s*([0-9]{1,2})\\s*月?$"));

    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // The three shapes exclude each other, so their order does not matter and the first match is
    // final, even when periodOf then refuses its numbers.
    for (const QRegularExpression *pattern : {&separated, &joined, &chinese}) {
        const QRegularExpressionMatch match = pattern->match(trimmed);
        if (match.hasMatch())
            return periodOf(match.captured(1), match.captured(2));
    }
    return {};
}

bool PeriodUtil::isCalendarDate(const QString &text)
{
    // The pattern fixes the width and admits only ASCII digits; QDate then refuses days that do
    // not exist, such as 2023-02-29.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString trimmed = text.trimmed();
    if (!shape.match(trimmed).hasMatch())
        return false;
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() && isPeriodYear(date.year());
}

// Different spellings of one month compare equal, "2024-3" and "202403" for example, and so do two
// invalid texts.
int PeriodUtil::compare(const QString &a, const QString &b)
{
    return normalize(a).compare(normalize(b));
}

bool PeriodUtil::isBeforeEnable(const QString &period, const QString &enablePeriod)
{
    // Without this test an invalid period, normalised to an empty text, would sort first and count
    // as before the enable period. The enable period itself is not before.
    if (normalize(period).isEmpty() || normalize(enablePeriod).isEmpty())
        return false;
    return compare(period, enablePeriod) < 0;
}

QDate PeriodUtil::toDate(const QString &period)
{
    const QString normalized = normalize(period);
    // normalize returns either seven characters or none, so the length alone tells a valid period.
    if (normalized.size() == 7)
        return QDate(normalized.left(4).toInt(), normalized.mid(5, 2).toInt(), 1);
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

QString PeriodUtil::fromDate(const QDate &date)
{
    // An invalid QDate reports year 0, so it also ends here with an empty text.
    if (!isPeriodYear(date.year()))
        return {};
    return QString::number(date.year()) + QLatin1Char('-')
        + QString::number(date.month()).rightJustified(2, QLatin1Char('0'));
}

QString PeriodUtil::currentMonth()
{
    return fromDate(QDate::currentDate());
}

int PeriodUtil::yearOf(const QString &period)
{
    return toDate(period).year();
}

int PeriodUtil::monthOf(const QString &period)
{
    return toDate(period).month();
}

int PeriodUtil::quarterOf(const QString &period)
{
    // Integer division groups the months by three: March gives 2 / 3 + 1 = 1, April 3 / 3 + 1 = 2,
    // December 11 / 3 + 1 = 4.
    return (monthOf(period) - 1) / 3 + 1;
}

QString PeriodUtil::shift(const QString &period, int months)
{
    // Months may be negative: "2024-01" shifted by -1 gives "2023-12". A result outside the years
    // 1 to 9999 comes back empty from fromDate.
    const QDate start = toDate(period);
    return fromDate(start.addMonths(months));
}

QString PeriodUtil::periodEndDate(const QString &period)
{
    const QString normalized = normalize(period);
    if (normalized.isEmpty())
        return {};
    // The period is known to be valid here, so toDate cannot fall back to today. "2024-02" has 29
    // days and gives "2024-02-29".
    const QDate first = toDate(normalized);
    return normalized + QLatin1Char('-') + QString::number(first.daysInMonth()).rightJustified(2, QLatin1Char('0'));
}

QStringList PeriodUtil::monthsOfYear(int year)
{
    QStringList months;
    for (int month = 1; month <= 12; ++month)
        months << makePeriod(year, month);
    return months;
}

QStringList PeriodUtil::monthsOfQuarter(int year, int quarter)
{
    // Quarters out of range are pulled to the nearest end, 0 to 1 and 7 to 4. Quarter 2 then gives
    // months 4, 5 and 6.
    const int q = std::clamp(quarter, 1, 4);
    return {makePeriod(year, 3 * q - 2), makePeriod(year, 3 * q - 1), makePeriod(year, 3 * q)};
}

QStringList PeriodUtil::yearToDateMonths(const QString &period)
{
    const QString normalized = normalize(period);
    if (normalized.isEmpty())
        return {};
    // The month number doubles as the count to take: "2024-03" keeps the first three months.
    return monthsOfYear(yearOf(normalized)).mid(0, monthOf(normalized));
}

QStringList PeriodUtil::expandGranularity(const QString &period, ReportGranularity granularity)
{
    const QString normalized = normalize(period);
    if (normalized.isEmpty())
        return {};
    // Quarter and year return the whole span, later months included: "2024-05" by quarter gives
    // April, May and June.
    switch (granularity) {
    case ReportGranularity::month: return {normalized};
    case ReportGranularity::quarter: return monthsOfQuarter(yearOf(normalized), quarterOf(normalized));
    case ReportGranularity::year: return monthsOfYear(yearOf(normalized));
    }
    return {};
}

QStringList PeriodUtil::expandRange(const QString &from, const QString &to)
{
    const QString a = normalize(from);
    const QString b = normalize(to);
    if (a.isEmpty() || b.isEmpty())
        return {};
    // The ends may come in either order; the result runs from the earlier to the later. These
    // references point at a and b, which must stay alive for the loop.
    const QString &first = std::min(a, b);
    const QString &last = std::max(a, b);
    // Counted, not compared as text, so the walk ends even at the year 9999.
    const int count = (last.left(4).toInt() - first.left(4).toInt()) * 12 + last.mid(5, 2).toInt()
        - first.mid(5, 2).toInt() + 1;
    // Both ends are included: 2023-11 to 2024-02 counts 12 + 2 - 11 + 1 = 4 months, and equal ends
    // count 1.
    QStringList months;
    for (int i = 0; i < count; ++i)
        months << shift(first, i);
    return months;
}

QString PeriodUtil::monthLabel(const QString &period)
{
    const QString normalized = normalize(period);
    if (normalized.isEmpty())
        return invalidLabel;
    // monthOf yields a number, so the label drops the padding: "2024-03" reads 2024年3月.
    return normalized.left(4) + QStringLiteral("年") + QString::number(monthOf(normalized)) + QStringLiteral("月");
}

QString PeriodUtil::quarterLabel(int year, int quarter)
{
    return QString::number(year) + QStringLiteral("年第") + QString::number(quarter) + QStringLiteral("季度");
}

QString PeriodUtil::yearLabel(int year)
{
    return QString::number(year) + QStringLiteral("年度");
}

QString PeriodUtil::granularityLabel(ReportGranularity granularity, const QString &period)
{
    const QString normalized = normalize(period);
    if (normalized.isEmpty())
        return invalidLabel;
    switch (granularity) {
    case ReportGranularity::year: return yearLabel(yearOf(normalized));
    case ReportGranularity::quarter: return quarterLabel(yearOf(normalized), quarterOf(normalized));
    case ReportGranularity::month: return monthLabel(normalized);
    }
    return invalidLabel;
}

QString PeriodUtil::rangeLabel(const QString &from, const QString &to)
{
    const QString a = normalize(from);
    const QString b = normalize(to);
    if (a.isEmpty() || b.isEmpty())
        return invalidLabel;
    // A range of one month shows only that period, even when its ends were spelled differently.
    if (a == b)
        return a;
    return std::min(a, b) + QStringLiteral(" 至 ") + std::max(a, b);
}
