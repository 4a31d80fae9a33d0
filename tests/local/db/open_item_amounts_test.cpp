#include "local/db/open_item_amount_limit.h"
#include "local/db/open_item_payments.h"
#include "util/user_error.h"

#include <gtest/gtest.h>

namespace {

// An amount as the books read it, in millionths: the nearest one, halves away from zero (a double
// holds 8.20 as 8.1999999…); past 2^32 yuan, where a double carries no millionths, the nearest cent.
TEST(OpenItemAmountsTest, AnAmountIsItsNearestMillionth)
{
    struct Case {
        double amount;
        qint64 micros;
    };
    const Case cases[] = {
        {8.20, 8200000},
        {-8.20, -8200000},
        {0.0000005, 1}, // half a millionth
        {-0.0000005, -1},
        {0.0000004999, 0},
        {12.3456785, 12345679},
        {999.985, 999985000}, // the digits below a cent stay
        {4294967295.99, 4294967295990000},
        {9223372036854.76, 9223372036854760000}, // held as …854.759765625
        {-9223372036854.76, -9223372036854760000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OpenItemPayments::toMicros(c.amount), c.micros) << c.amount;
}

// A payment of any amount the books read, a flow of nearly ten trillion yuan too, is compared with
// what an item owes without overflowing.
TEST(OpenItemAmountsTest, APaymentOfAnySizeIsComparedWithWhatIsOwed)
{
    const qint64 largestReadCents = 999999999999999; // 9,999,999,999,999.99
    const qint64 largestItemMicros = OpenItemPayments::largestAmountCents * OpenItemPayments::microsPerCent;
    struct Case {
        const char *name;
        qint64 owedMicros;
        qint64 paymentCents;
        bool paysBeyond;
        bool owesBeyond;
    };
    const Case cases[] = {
        {"the largest flow for an item of 500", 500000000, largestReadCents, true, false},
        {"a flow past a qint64's millionths for an item of 500", 500000000, 922337203685478, true, false},
        {"the largest item paid in full", largestItemMicros, OpenItemPayments::largestAmountCents, false, false},
        {"the largest item paid a cent beyond", largestItemMicros, OpenItemPayments::largestAmountCents + 1, false, false},
        {"the largest item paid two cents beyond", largestItemMicros, OpenItemPayments::largestAmountCents + 2, true, false},
        {"the largest item paid a cent", largestItemMicros, 1, false, true},
        {"owing a cent beyond the largest, paid nothing", -10000, largestReadCents, true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OpenItemPayments::paysBeyond(c.paymentCents, c.owedMicros), c.paysBeyond) << c.name;
        EXPECT_EQ(OpenItemPayments::owesBeyond(c.owedMicros, c.paymentCents), c.owesBeyond) << c.name;
        EXPECT_EQ(OpenItemPayments::equalWithinACent(c.owedMicros, c.paymentCents), !c.paysBeyond && !c.owesBeyond) << c.name;
    }
}

// An item is taken up to 9,223,372,036,854.76 yuan: its millionths, and those of a payment a cent
// beyond it, fit the books' count. A larger one is refused, naming its amount and the limit.
TEST(OpenItemAmountsTest, AnItemLargerThanTheBooksCountIsRefused)
{
    struct Case {
        double amount;
        QString refusal;
    };
    const QString limit = QStringLiteral(" 超过账簿可核销的上限 9223372036854.76");
    const Case cases[] = {
        {0.01, ""},
        {9223372036854.76, ""},
        {9223372036854.77, "开放项金额 9223372036854.77" + limit},
        {9223372036854.78, "开放项金额 9223372036854.78" + limit},
        {9999999999999.99, "开放项金额 9999999999999.99" + limit},
        {-9223372036854.77, "开放项金额 -9223372036854.77" + limit},
    };
    for (const Case &c : cases) {
        QString refusal;
        try {
            OpenItemPayments::refuseUncountableAmount(c.amount);
        } catch (const UserError &error) {
            refusal = error.message();
        }
        EXPECT_EQ(refusal, c.refusal) << c.amount;
    }
}

} // namespace
