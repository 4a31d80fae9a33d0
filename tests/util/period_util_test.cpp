/*
 * Fixes how accounting months are read, shifted, expanded into lists and labelled. Input in
 * several written forms is first brought to the form yyyy-MM, and the other functions accept those
 * forms too. Periods run from 0001-01 to 9999-12. Unreadable input has no single outcome:
 * depending on the function it gives an empty result, a dash or the current month, so each case is
 * pinned separately.
 */
#include "support/qt_printers.h"
#include "util/period_util.h"

#include <gtest/gtest.h>

TEST(PeriodUtilTest, NormalizeAcceptsTheWrittenFormsAndNothingElse)
{
    // An empty period means refusal. Month 0 or 13, a three-digit month, year 0000, a five-digit
    // year and full-width digits are all refused, while spaces around or inside the text are
    // tolerated.
    const struct {
        const char *text;
        const char *period;
    } cases[] = {
        {"2024-3", "2024-03"},   {"2024/03", "2024-03"},    {"2024.3", "2024-03"},  {"2024年3月", "2024-03"},
        {"2024 年 3", "2024-03"}, {"202403", "2024-03"},    {"  2024-03  ", "2024-03"}, {" 2024年 12 月 ", "2024-12"},
        {"2024-13", ""},         {"202400", ""},            {"24-03", ""},          {"2024-003", ""},
        {"March 2024", ""},      {"", ""},                  {"２０２４-03", ""},     {"2024-0", ""},
        {"0000-01", ""},         {"000001", ""},            {"0000年1月", ""},       {"0001-01", "0001-01"},
        {"9999-12", "9999-12"},  {"10000-01", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PeriodUtil::normalize(QString::fromUtf8(c.text)), QString::fromUtf8(c.period)) << c.text;
}

TEST(PeriodUtilTest, CalendarDatesAreDaysThatExist)
{
    for (const char *text : {"2024-02-29", " 2026-12-17 ", "0001-01-01", "9999-12-31"})
        EXPECT_TRUE(PeriodUtil::isCalendarDate(QString::fromUtf8(text))) << text;
    // Unlike months, dates have one written form: two-digit month and day joined by hyphens. The
    // day must also exist, so 29 February passes for 2024 but not for 2025.
    for (const char *text : {"2026-99-99", "2025-02-29", "2026-13-01", "2026-04-31", "0000-01-01", "2026-1-5",
                             "2026/01/05", "20260105", "2026-01-05T00:00", "", "明天"})
        EXPECT_FALSE(PeriodUtil::isCalendarDate(QString::fromUtf8(text))) << text;
}

TEST(PeriodUtilTest, ShiftsAndEndsOfMonths)
{
    EXPECT_EQ(PeriodUtil::shift("2024-01", -1), "2023-12");
    EXPECT_EQ(PeriodUtil::shift("2024-01", 12), "2025-01");
    // An unreadable start counts from the current month instead of failing.
    EXPECT_EQ(PeriodUtil::shift("nonsense", 1), PeriodUtil::fromDate(QDate::currentDate().addMonths(1)));
    EXPECT_EQ(PeriodUtil::periodEndDate("2024-02"), "2024-02-29");
    EXPECT_EQ(PeriodUtil::periodEndDate("2023-02"), "2023-02-28");
    EXPECT_EQ(PeriodUtil::periodEndDate("2024-13"), "");
    EXPECT_EQ(PeriodUtil::periodEndDate("0000-01"), "");
    // No period lies beyond the year 9999.
    EXPECT_EQ(PeriodUtil::shift("9999-12", 1), "");
    EXPECT_EQ(PeriodUtil::shift("0001-01", -1), "");
    const QDate today = QDate::currentDate();
    EXPECT_EQ(PeriodUtil::yearOf("bad"), today.year());
    EXPECT_EQ(PeriodUtil::monthOf("bad"), today.month());
    // Integer division maps months to quarters: August gives (8 - 1) / 3 + 1 = 3.
    EXPECT_EQ(PeriodUtil::quarterOf("bad"), (today.month() - 1) / 3 + 1);
    EXPECT_EQ(PeriodUtil::currentMonth(), PeriodUtil::fromDate(today));
}

TEST(PeriodUtilTest, ExpandsMonthsQuartersYearsAndRanges)
{
    // The ends may come in either order; the list still ascends. One unreadable end empties it.
    EXPECT_EQ(PeriodUtil::expandRange("2024-03", "2023-11"),
              QStringList({"2023-11", "2023-12", "2024-01", "2024-02", "2024-03"}));
    EXPECT_EQ(PeriodUtil::expandRange("2024-03", "2024-03"), QStringList({"2024-03"}));
    EXPECT_EQ(PeriodUtil::expandRange("2024-03", "x"), QStringList());
    // The last month has no successor, since shift() returns an empty string there, so the
    // expansion must end at 9999-12 itself.
    EXPECT_EQ(PeriodUtil::expandRange("9999-11", "9999-12"), QStringList({"9999-11", "9999-12"}));
    // Quarters outside 1 to 4 are clamped: 0 gives the first, 7 the fourth.
    EXPECT_EQ(PeriodUtil::monthsOfQuarter(2024, 0), QStringList({"2024-01", "2024-02", "2024-03"}));
    EXPECT_EQ(PeriodUtil::monthsOfQuarter(2024, 7), QStringList({"2024-10", "2024-11", "2024-12"}));
    EXPECT_EQ(PeriodUtil::yearToDateMonths("2024-01"), QStringList({"2024-01"}));
    EXPECT_EQ(PeriodUtil::yearToDateMonths("2024-03"), QStringList({"2024-01", "2024-02", "2024-03"}));
    EXPECT_EQ(PeriodUtil::expandGranularity("2024-05", ReportGranularity::quarter),
              QStringList({"2024-04", "2024-05", "2024-06"}));
    EXPECT_EQ(PeriodUtil::expandGranularity("2024-5", ReportGranularity::month), QStringList({"2024-05"}));
    EXPECT_EQ(PeriodUtil::expandGranularity("2024-05", ReportGranularity::year).size(), 12);
    EXPECT_EQ(PeriodUtil::expandGranularity("", ReportGranularity::year), QStringList());
}

TEST(PeriodUtilTest, LabelsAndComparisons)
{
    EXPECT_EQ(PeriodUtil::monthLabel("2024-03"), QStringLiteral("2024年3月"));
    EXPECT_EQ(PeriodUtil::monthLabel("bad"), QStringLiteral("—"));
    EXPECT_EQ(PeriodUtil::granularityLabel(ReportGranularity::quarter, "2024-05"), QStringLiteral("2024年第2季度"));
    EXPECT_EQ(PeriodUtil::granularityLabel(ReportGranularity::year, "2024-05"), QStringLiteral("2024年度"));
    EXPECT_EQ(PeriodUtil::granularityLabel(ReportGranularity::month, "bad"), QStringLiteral("—"));
    // The ends are put in order before labelling, and two spellings of the same month collapse
    // into a single one.
    EXPECT_EQ(PeriodUtil::rangeLabel("2024-05", "2024-01"), QStringLiteral("2024-01 至 2024-05"));
    EXPECT_EQ(PeriodUtil::rangeLabel("2024-05", "2024/5"), QStringLiteral("2024-05"));
    EXPECT_EQ(PeriodUtil::rangeLabel("2024-05", ""), QStringLiteral("—"));
    // Without an enabling month nothing counts as before it, and the enabling month itself is not
    // before either.
    EXPECT_FALSE(PeriodUtil::isBeforeEnable("2024-01", ""));
    EXPECT_TRUE(PeriodUtil::isBeforeEnable("2023-12", "2024-1"));
    EXPECT_FALSE(PeriodUtil::isBeforeEnable("2024-01", "2024-01"));
    // An unreadable period sorts before a real one.
    EXPECT_LT(PeriodUtil::compare("bad", "1900-01"), 0);
    EXPECT_EQ(PeriodUtil::compare("2024/3", "2024-03"), 0);
}
