#pragma once

#include <QString>
#include <QStringList>

class QDate;
struct InvoiceQuery;

enum class InvoiceRangeMode { month, quarter, year };

// The months the invoice register shows: one month, one quarter or one calendar year around an
// anchor of year, month and quarter that is kept when the mode changes.
struct InvoiceRange {
    InvoiceRangeMode mode = InvoiceRangeMode::month;
    int year = 2000;
    int month = 1;   // 1..12
    int quarter = 1; // 1..4

    static InvoiceRange startingAt(const QDate &today);

    // "2025-03", "2025年Q1" or "2025年".
    QString label() const;
    // "YYYY-MM" of the anchor month.
    QString monthPeriod() const;
    // The three months of the anchor quarter.
    QStringList quarterPeriods() const;
    // One month, quarter or year back (-1) or on (+1); the month follows a quarter's move and the
    // quarter a month's.
    void shift(int delta);
    // Selects exactly the periods of the range.
    void applyTo(InvoiceQuery &query) const;
};
