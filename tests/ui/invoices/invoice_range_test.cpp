/*
 * Checks the date range the invoice register is filtered by, as plain values with no window or
 * database. A range keeps a mode with a year, month and quarter; shifting it has to move those
 * together, and applying it turns them into fields of an invoice query.
 */
#include "ui/invoices/invoice_range.h"

#include "local/invoices/invoice_register.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

TEST(InvoiceRange, StartsAtTodayAndShiftsAcrossYearEndsKeepingTheAnchor)
{
    const InvoiceRange today = InvoiceRange::startingAt(QDate(2025, 8, 20));
    EXPECT_EQ(today.label(), QStringLiteral("2025-08"));
    EXPECT_EQ(today.quarter, 3);

    struct Case {
        InvoiceRangeMode mode;
        int year, month, quarter;
        int delta;
        QString label;
        int nowMonth, nowQuarter;
    };
    // The month follows the quarter: May 2025 shifted one quarter on gives Q3 and month 7, that
    // quarter's first month. In year mode only the year moves, so month 5 and quarter 2 come
    // through a shift unchanged.
    const std::vector<Case> cases = {
        {InvoiceRangeMode::month, 2025, 1, 1, -1, "2024-12", 12, 4},
        {InvoiceRangeMode::month, 2024, 12, 4, 1, "2025-01", 1, 1},
        {InvoiceRangeMode::month, 2025, 4, 2, -1, "2025-03", 3, 1},
        {InvoiceRangeMode::quarter, 2025, 2, 1, -1, "2024年Q4", 10, 4},
        {InvoiceRangeMode::quarter, 2024, 11, 4, 1, "2025年Q1", 1, 1},
        {InvoiceRangeMode::quarter, 2025, 5, 2, 1, "2025年Q3", 7, 3},
        {InvoiceRangeMode::year, 2025, 5, 2, -1, "2024年", 5, 2},
        {InvoiceRangeMode::year, 2025, 12, 4, 1, "2026年", 12, 4},
    };
    for (const Case &c : cases) {
        InvoiceRange range{c.mode, c.year, c.month, c.quarter};
        range.shift(c.delta);
        EXPECT_EQ(range.label(), c.label);
        EXPECT_EQ(range.month, c.nowMonth) << c.label.toStdString();
        EXPECT_EQ(range.quarter, c.nowQuarter) << c.label.toStdString();
    }
}

TEST(InvoiceRange, SelectsExactlyThePeriodsOfItsMode)
{
    // Each mode fills a query of its own, so a field left over from another mode cannot pass for a
    // result.
    InvoiceQuery month, quarter, year;
    InvoiceRange range{InvoiceRangeMode::month, 2025, 5, 2};
    range.applyTo(month);
    range.mode = InvoiceRangeMode::quarter;
    range.applyTo(quarter);
    range.mode = InvoiceRangeMode::year;
    range.applyTo(year);
    EXPECT_EQ(month.period, QStringLiteral("2025-05"));
    EXPECT_EQ(quarter.period, QString());
    EXPECT_EQ(quarter.periods, (QStringList{"2025-04", "2025-05", "2025-06"}));
    EXPECT_EQ(year.periodPrefix, QStringLiteral("2025"));
    EXPECT_TRUE(year.periods.isEmpty());
}

} // namespace
