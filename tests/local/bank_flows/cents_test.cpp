#include "local/bank_flows/cents.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The cents of an amount written with three decimals, in whole numbers: halves away from zero.
qint64 centsOfThousandths(qint64 thousandths)
{
    const qint64 cents = thousandths / 10;
    const qint64 rest = thousandths % 10;
    return cents + (rest >= 5 ? 1 : rest <= -5 ? -1 : 0);
}

// The first amount from `first` thousandths on, counted in thousandths, whose cents differ from the
// amount as written, as "thousandths: got → expected"; empty when every one agrees.
std::string firstWrongAmount(qint64 first, qint64 count)
{
    for (qint64 step = 0; step < count; ++step) {
        for (const qint64 thousandths : {first + step, -(first + step)}) {
            const qint64 got = BankFlows::toCents(double(thousandths) / 1000);
            if (got != centsOfThousandths(thousandths))
                return std::to_string(thousandths) + ": " + std::to_string(got) + " → "
                    + std::to_string(centsOfThousandths(thousandths));
        }
    }
    return {};
}

} // namespace

TEST(CentsTest, HalvesRoundAwayFromZeroAsWritten)
{
    const struct {
        double amount;
        qint64 cents;
    } cases[] = {
        {1.005, 101},
        {999.995, 100000},
        {-1.005, -101},
        {-999.995, -100000},
        {0.005, 1},
        {-0.005, -1},
        {0.015, 2},
        {2.675, 268},
        {0.004, 0},
        {1.00499, 100},
        {-1.00499, -100},
        {0, 0},
        {-0.0, 0},
        {0.1 + 0.2, 30},                // 0.30000000000000004
        {3000.015 - 2000.01, 100001},   // 1000.005 with the noise of a difference
        {100000000000.005, 10000000000001},
        {-100000000000.005, -10000000000001},
        {999999999999.995, 100000000000000},
        {123456789.125, 12345678913},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(BankFlows::toCents(c.amount), c.cents);
        EXPECT_EQ(BankFlows::roundToCents(c.amount), double(c.cents) / 100);
    }
}

// Every amount of up to three decimals near zero, and runs of them at each size up to a trillion
// yuan, both signs: the same cents as the amount written out.
TEST(CentsTest, EveryAmountOfThreeDecimalsTakesTheCentsAsWritten)
{
    EXPECT_EQ(firstWrongAmount(0, 2000000), "");
    for (qint64 yuan = 1000; yuan <= 1000000000000; yuan *= 10) {
        SCOPED_TRACE(yuan);
        EXPECT_EQ(firstWrongAmount(yuan * 1000 - 20000, 40000), "");
    }
}
