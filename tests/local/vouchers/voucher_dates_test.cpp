/*
 * Fixes how voucher dates and periods are read and how voucher lines are put in order, mostly
 * through tables of inputs and expected results. No test here needs a database.
 */
#include "local/vouchers/voucher_dates.h"
#include "local/vouchers/voucher_reads.h"
#include "support/qt_printers.h"
#include "support/voucher_fixtures.h"
#include "util/period_util.h"
#include "util/user_error.h"

#include <gtest/gtest.h>

using namespace VoucherDates;

TEST(VoucherDatesTest, PeriodEndDate)
{
    // February follows the leap year, and text without a month part, such as "2024", comes back
    // unchanged. Text that has a month part but is no real month throws instead, as the three
    // checks after the loop show.
    const std::vector<std::pair<QString, QString>> cases = {
        {"2024-02", "2024-02-29"}, {"2023-02", "2023-02-28"}, {"2024-12", "2024-12-31"},
        {"2024-04", "2024-04-30"}, {"2024", "2024"},           {"", ""},
    };
    for (const auto &[period, end] : cases)
        EXPECT_EQ(periodEndDate(period), end) << qPrintable(period);
    EXPECT_THROW(periodEndDate(QStringLiteral("2024-xx")), UserError);
    EXPECT_THROW(periodEndDate(QStringLiteral("abcd-02")), UserError);
    EXPECT_THROW(periodEndDate(QStringLiteral("2024-13")), UserError);
}

TEST(VoucherDatesTest, DateMovesIntoThePeriod)
{
    const QString current = PeriodUtil::currentMonth();
    // The day is kept but held within the month: day 31 moved into 2024-02 becomes 29, and day 00
    // becomes 01. A date that is empty or not in the full yyyy-MM-dd form gives the last day of
    // the period. A period that cannot be used, including one of year 0000, gives way to the
    // current month, where day 15 exists in any month.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"2024-01-31", "2024-02", "2024-02-29"},
        {"2024-03-15", "2024-05", "2024-05-15"},
        {"", "2024-04", "2024-04-30"},
        {"2024-03-00", "2024-03", "2024-03-01"},
        {" 2024-03-07 ", "2024/3", "2024-03-07"},
        {"2024-03-xx", "2024-03", "2024-03-31"},
        {"2024-3-7", "2024-06", "2024-06-30"},
        {"2024-03-15", "nonsense", current + "-15"},
        {"0000-01-15", "0000-01", current + "-15"},
    };
    for (const auto &[date, period, expected] : cases)
        EXPECT_EQ(dateForAccountingPeriod(date, period), expected) << qPrintable(date + " " + period);
}

TEST(VoucherDatesTest, NormalizeAndDefault)
{
    EXPECT_EQ(normalizePeriodYm(QStringLiteral("2024年3月")), QStringLiteral("2024-03"));
    EXPECT_EQ(normalizePeriodYm(QStringLiteral("2024-13")), std::nullopt);
    EXPECT_EQ(normalizePeriodYm(std::nullopt), std::nullopt);
    EXPECT_EQ(defaultPeriod(), QDate::currentDate().toString(QStringLiteral("yyyy-MM")));
}

TEST(VoucherOrderTest, DebitFirstRenumberedAndInputUnchanged)
{
    std::vector<LocalVoucherEntry> lines = {creditLine("A", "1"), debitLine("B", "1"), creditLine("C", "1"),
                                            debitLine("D", "1")};
    lines[2].classSide = 7; // any side but 0 is credit
    // The lines go in as A1, B2, C3, D4, so the expected B1, D2, A3, C4 shows both the new numbers
    // and that each side keeps its own order.
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].lineNo = qint64(i) + 1;
    const auto ordered = Vouchers::orderDebitThenCredit(lines);
    QStringList codes;
    for (const auto &line : ordered)
        codes << line.classId + QString::number(line.lineNo);
    EXPECT_EQ(codes, QStringList({"B1", "D2", "A3", "C4"}));
    // The unusual side value sorts as credit but is passed on as it is, not rewritten to 1.
    EXPECT_EQ(ordered[3].classSide, 7);
    EXPECT_EQ(lines[0].classId, QStringLiteral("A"));
    EXPECT_EQ(lines[0].lineNo, 1);
    EXPECT_TRUE(Vouchers::orderDebitThenCredit({}).empty());
}
