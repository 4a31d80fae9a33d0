/*
 * Pins down how amounts are read from text and written back. parseAmount is lenient and turns
 * unreadable text into 0, while readTypedAmount refuses it with nullopt, so a typing error cannot
 * pass as zero. The writing side covers shortest text, two decimals and rounding to cents, and the
 * last test compares twoDecimalText with a slower reference over fixed and generated values.
 */
#include "support/qt_printers.h"
#include "util/amount.h"
#include "util/typed_amount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

TEST(AmountTest, ParsesWrittenAmountsTheOneSharedWay)
{
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"1000", 1000},       {"1,000.00", 1000},  {" 12,345.67 ", 12345.67}, {"-3.5", -3.5},
        {"0.005", 0.005},     {"", 0},             {"   ", 0},               {"abc", 0},
        {"12abc", 0},         {"inf", 0},          {"nan", 0},              {"1,,0", 10},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(parseAmount(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(AmountTest, TextsLongerThanAnyAmountAreUnreadable)
{
    // Up to 64 characters a text is read; beyond, it is no amount and is not even looked at.
    const QString longest = QStringLiteral("1.") + QString(62, u'0');
    // "1." plus 62 zeros is exactly 64 characters. One more zero leaves the value the same but
    // makes the text too long, so the result drops from 1 to 0.
    EXPECT_DOUBLE_EQ(parseAmount(longest), 1);
    EXPECT_DOUBLE_EQ(parseAmount(longest + u'0'), 0);
    EXPECT_DOUBLE_EQ(parseAmount(QByteArrayView(longest.toUtf8())), 1);
    EXPECT_DOUBLE_EQ(parseAmount(QByteArrayView(QByteArray(longest.toUtf8() + '0'))), 0);
    EXPECT_DOUBLE_EQ(parseAmount(QString(10 * 1024 * 1024, u'1')), 0);
}

TEST(AmountTest, TypedFiguresAreReadOrRefusedAndWrittenAsPlainDecimals)
{
    const struct {
        const char *typed;
        std::optional<double> read;
        // At least two decimals are written and further ones are kept: 88.5 becomes "88.50", but
        // 0.125 stays. Empty input is a valid 0, and "-0" loses its sign. The limit lies between
        // 9999999999999.99, which is read, and 10000000000000, which is refused.
        const char *written; // the text that goes into the books
    } cases[] = {
        {"1,200.00", 1200, "1200.00"},  {"￥ 88.5", 88.5, "88.50"},     {"0.125", 0.125, "0.125"},
        {"", 0, "0.00"},                {"-0", 0, "0.00"},               {"-3", -3, "-3.00"},
        {"9999999999999.99", 9999999999999.99, "9999999999999.99"},
        {"12a.00", std::nullopt, ""},   {"一百", std::nullopt, ""},       {"inf", std::nullopt, ""},
        {"1e20", std::nullopt, ""},     {"10000000000000", std::nullopt, ""},
    };
    for (const auto &c : cases) {
        const std::optional<double> read = readTypedAmount(QString::fromUtf8(c.typed));
        EXPECT_EQ(read, c.read) << c.typed;
        if (read) {
            EXPECT_EQ(typedAmountText(*read), QString::fromUtf8(c.written)) << c.typed;
        }
    }
    // Read exactly, but longer than the books' reader takes: stored it would read as 0.
    EXPECT_EQ(readTypedAmount(QStringLiteral("1.") + QString(63, u'0')), std::nullopt);
}

TEST(AmountTest, BytesReadExactlyAsText)
{
    const char *cases[] = {"1000", "1,000.00", " 12,345.67 ", "-3.5", "0.005", "", "   ", "abc", "12abc", "inf", "nan",
                           "1,,0", "+7", ".5", "5.", "1e3", "0.1", "123456789.123456789", "-0", "\t8\n", "１２",
                           "\u3000 9 ", "1 2", "--1", "-", "0x10", "99999999999999999999999999999999999999999999999999999999999999999999.5"};
    // Compares exactly rather than approximately, because both overloads must yield the same
    // double for the same text.
    for (const char *text : cases)
        EXPECT_EQ(parseAmount(QByteArrayView(text)), parseAmount(QString::fromUtf8(text))) << text;
}

TEST(AmountTest, WritesTheShortestTextThatReadsBack)
{
    const struct {
        double value;
        // Whole numbers keep one decimal, and 0.1 + 0.2 needs all 17 digits to read back as the
        // same double.
        const char *text;
    } cases[] = {
        {100, "100.0"}, {90.5, "90.5"}, {100.01, "100.01"}, {0, "0.0"}, {0.1 + 0.2, "0.30000000000000004"},
        {-12.25, "-12.25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortestDecimalText(c.value), QString::fromUtf8(c.text));
}

TEST(AmountTest, WritesTwoDecimalsForStatementsAndBooks)
{
    const struct {
        double value;
        const char *statement;
        // The blank depends on the value, not on its rounded text: 0 gives "", but -0.001 gives
        // "0.00".
        const char *book;
        double cents;
    } cases[] = {
        {1234.567, "1234.57", "1234.57", 1234.57}, {0, "0.00", "", 0},          {-12.5, "-12.50", "-12.50", -12.5},
        {-0.001, "0.00", "0.00", 0},               {1e7, "10000000.00", "10000000.00", 1e7},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(twoDecimalText(c.value), QString::fromUtf8(c.statement)) << c.value;
        EXPECT_EQ(twoDecimalTextOrBlank(c.value), QString::fromUtf8(c.book)) << c.value;
        EXPECT_EQ(roundedToCents(c.value), c.cents) << c.value;
        // -0.0 compares equal to 0, so the check above would miss a negative zero; the sign bit
        // has to be tested separately.
        EXPECT_FALSE(std::signbit(roundedToCents(c.value)) && roundedToCents(c.value) == 0) << c.value;
    }
}

// Two decimals are the text of the value rounded to cents, whatever the value: halves of a cent
// held exactly, the sign of tiny negatives, the largest amounts and values that are no amount.
TEST(AmountTest, TwoDecimalsAreTheTextOfTheValueRoundedToCents)
{
    // The reference formats, reads back and formats again. Adding 0.0 turns -0.0 into 0.0, so
    // -0.001 goes through "-0.00" and ends as "0.00".
    const auto roundTrip = [](double value) {
        return QString::number(QString::number(value, 'f', 2).toDouble() + 0.0, 'f', 2);
    };
    // 0.125 is an exact tie in binary, while 2.675 and 1.005 are not stored exactly. From
    // 35184372088832, which is 2^45, neighbouring doubles lie 0.0078125 apart, close to a whole
    // cent.
    std::vector<double> values = {0.125, -0.125, 0.375, 2.675, 1.005, 0.005, -0.005, -0.0, -0.004999, 0.0049999,
                                  9999999999999.995, 9999999999999.99, 1e13, -1e13, 35184372088831.995, 7.1e13 + 0.125, 35184372088832.0078125,
                                  1e15 + 0.5, 1e300, 5e-324, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(20241216);
    for (int i = 0; i < 20000; ++i) {
        // The remainder is cast to a signed type before the subtraction; unsigned arithmetic would
        // wrap instead of going negative.
        const double cents = double(qint64(random() % 2000000000000ull) - 1000000000000ll);
        values.push_back(cents / 100 + double(int(random() % 9) - 4) / 1000); // near a cent and its halves
        // Scales a whole number below 2^52 by 2^-52 up to 2^7, which covers magnitudes from
        // fractions below 1 to just under 2^59.
        values.push_back(std::ldexp(double(random() % (1ull << 52)), int(random() % 60) - 52));
    }
    // Texts are compared, not numbers, so NaN, which never equals itself, can be checked too.
    for (double value : values)
        EXPECT_EQ(twoDecimalText(value), roundTrip(value)) << value;
}
