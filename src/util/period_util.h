#pragma once

#include "util/report_granularity.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Accounting periods written "YYYY-MM". Every period that enters the system from a user, a
// preference, the server or a table goes through normalize before it is used as a key. Pure
// functions; those that fall back to "now" use the local date.
class PeriodUtil {
public:
    // "2024-3", "2024/03", "2024.3", "202403", "2024年3月" → "2024-03"; anything else → "", the
    // year 0000 included.
    static QString normalize(const QString &text);
    // Text order of the normalised periods; an invalid one sorts before every valid one.
    static int compare(const QString &a, const QString &b);
    static bool isBeforeEnable(const QString &period, const QString &enablePeriod);

    // The first day of the period; the first day of the current month when the period is invalid.
    static QDate toDate(const QString &period);
    // "" for a date outside the years 0001 to 9999.
    static QString fromDate(const QDate &date);
    static QString currentMonth();
    static int yearOf(const QString &period);
    static int monthOf(const QString &period);
    static int quarterOf(const QString &period);
    static QString shift(const QString &period, int months);
    // "YYYY-MM-DD" of the month's last day, or "" for an invalid period.
    static QString periodEndDate(const QString &period);
    // Whether the text, trimmed, is "YYYY-MM-DD" of a day that exists, in the years 0001 to 9999.
    static bool isCalendarDate(const QString &text);

    static QStringList monthsOfYear(int year);
    static QStringList monthsOfQuarter(int year, int quarter);
    static QStringList yearToDateMonths(const QString &period);
    static QStringList expandGranularity(const QString &period, ReportGranularity granularity);
    static QStringList expandRange(const QString &from, const QString &to);

    static QString monthLabel(const QString &period);
    static QString quarterLabel(int year, int quarter);
    static QString yearLabel(int year);
    static QString granularityLabel(ReportGranularity granularity, const QString &period);
    static QString rangeLabel(const QString &from, const QString &to);
};
