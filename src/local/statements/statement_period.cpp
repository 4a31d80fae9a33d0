/*
 * Turns a user's period into a normalised month and works out which months the two amount columns
 * of a statement sum. statementPeriod comes first, because statementColumns expects its result and
 * does no checking of its own.
 */
#include "local/statements/statement_period.h"

#include "util/period_util.h"

QString statementPeriod(const QString &period)
{
    const QString normalized = PeriodUtil::normalize(period);
    if (normalized.isEmpty())
        throw InvalidPeriodError();
    return normalized;
}

StatementColumns statementColumns(const QString &normalizedPeriod, ReportGranularity granularity)
{
    const QStringList span = PeriodUtil::expandGranularity(normalizedPeriod, granularity);
    const int year = PeriodUtil::yearOf(normalizedPeriod);
    StatementColumns columns;
    // For the quarter of 2024-05 this is 2024-06: the first column then runs from January to June
    // and the second from April to June.
    columns.lastMonth = span.last();
    columns.throughPeriod = columns.lastMonth;
    // For 2024 the columns are the twelve months of 2024 and of 2023; throughPeriod stays 2024-12,
    // which covers both.
    if (granularity == ReportGranularity::year) {
        const QStringList thisYear = PeriodUtil::monthsOfYear(year);
        const QStringList lastYear = PeriodUtil::monthsOfYear(year - 1);
        columns.first = QSet<QString>(thisYear.begin(), thisYear.end());
        columns.second = QSet<QString>(lastYear.begin(), lastYear.end());
    } else {
        const QStringList toDate = PeriodUtil::yearToDateMonths(columns.lastMonth);
        columns.first = QSet<QString>(toDate.begin(), toDate.end());
        columns.second = QSet<QString>(span.begin(), span.end());
    }
    return columns;
}
