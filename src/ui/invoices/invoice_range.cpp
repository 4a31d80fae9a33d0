/*
 * Does the calendar arithmetic behind the register's period choice and turns the result into query
 * conditions. Year, month and quarter form one anchor; the mode decides which of them are shown,
 * moved and queried.
 */
#include "ui/invoices/invoice_range.h"

#include "local/invoices/invoice_register.h"

#include <QDate>

InvoiceRange InvoiceRange::startingAt(const QDate &today)
{
    InvoiceRange range;
    range.year = today.year();
    range.month = today.month();
    // Months 1 to 3 give 1 and 10 to 12 give 4; August gives (8 - 1) / 3 + 1 = 3.
    range.quarter = (today.month() - 1) / 3 + 1;
    return range;
}

QString InvoiceRange::label() const
{
    switch (mode) {
    case InvoiceRangeMode::quarter: return QStringLiteral("%1年Q%2").arg(year).arg(quarter);
    case InvoiceRangeMode::year: return QStringLiteral("%1年").arg(year);
    case InvoiceRangeMode::month: break;
    }
    return monthPeriod();
}

QString InvoiceRange::monthPeriod() const
{
    return QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
}

QStringList InvoiceRange::quarterPeriods() const
{
    QStringList periods;
    // Quarter 2 runs from 3 * 2 - 2 = 4 to 6.
    for (int m = 3 * quarter - 2; m <= 3 * quarter; ++m)
        periods.append(QStringLiteral("%1-%2").arg(year).arg(m, 2, 10, QLatin1Char('0')));
    return periods;
}

void InvoiceRange::shift(int delta)
{
    switch (mode) {
    case InvoiceRangeMode::month: {
        // Counting months from zero carries over the year end: January 2025 moved by -1 is 24299,
        // which gives year 2024, remainder 11 and so month 12.
        const int index = year * 12 + (month - 1) + delta;
        year = index / 12;
        month = index % 12 + 1;
        quarter = (month - 1) / 3 + 1;
        break;
    }
    case InvoiceRangeMode::quarter: {
        const int index = year * 4 + (quarter - 1) + delta;
        year = index / 4;
        quarter = index % 4 + 1;
        // The anchor month becomes the quarter's first, so 2025 Q4 moved by 1 gives 2026 Q1 and
        // month 1.
        month = 3 * quarter - 2;
        break;
    }
    case InvoiceRangeMode::year: year += delta; break;
    }
}

void InvoiceRange::applyTo(InvoiceQuery &query) const
{
    // Sets one field and leaves the other two period fields as they were, so the query should come
    // in without a period condition.
    switch (mode) {
    case InvoiceRangeMode::year: query.periodPrefix = QString::number(year); break;
    case InvoiceRangeMode::quarter: query.periods = quarterPeriods(); break;
    case InvoiceRangeMode::month: query.period = monthPeriod(); break;
    }
}
