#include "local/bank_flows/auto_write_off.h"
#include "local/bank_flows/bank_flow_write_off.h"
#include "local/trash/voucher_trash.h"
#include "util/user_error.h"

#include "bank_flow_fixture.h"
#include "support/user_error_of.h"

#include <functional>

namespace {

// Items and flows of the largest amounts the books take: counted to the cent, never overflowing.
class LargeItemAmountsTest : public BankFlowTest {
protected:
    static constexpr double largestItem = 9223372036854.76;

    qint64 citItem(double amount) { return addItem({"cit", amount, "2024-02", "2024-03", "2221005", "应交税费-应交所得税"}); }

    qint64 citFlow(double amount) { return addFlow({"2024-03-10", amount, "缴纳企业所得税", "cit"}); }

    QString writeOff(qint64 itemId, double amount)
    {
        const qint64 flowId = citFlow(amount);
        return userErrorOf([&] { BankFlows::writeOffBankFlow(*db, flow(flowId), item(itemId)); });
    }

    // "<remaining to the millionth> <status>".
    QString owes(qint64 itemId)
    {
        const OpenItem now = item(itemId);
        return figures(now.remaining, now.status);
    }

    static QString figures(double remaining, int status)
    {
        return QString::number(remaining, 'f', 6) + QLatin1Char(' ') + QString::number(status);
    }

    qint64 lastVoucher() { return db->scalar("SELECT MAX(id) FROM local_vouchers").toLongLong(); }
};

// An item of the largest amount is paid in parts, a cent beyond at the end, and what it owes
// follows exactly as each part is binned and restored.
TEST_F(LargeItemAmountsTest, AnItemOfTheLargestAmountIsCountedToTheCent)
{
    const qint64 itemId = citItem(largestItem);
    ASSERT_EQ(writeOff(itemId, 9223372036854.75), QString(""));
    const qint64 first = lastVoucher();
    EXPECT_EQ(owes(itemId), figures(0.01, 1));
    ASSERT_EQ(writeOff(itemId, 0.02), QString("")); // a cent beyond
    const qint64 second = lastVoucher();
    EXPECT_EQ(owes(itemId), figures(0, 2));
    EXPECT_EQ(writeOff(itemId, 0.01), QString("开放项已核销完毕"));

    VoucherTrash::moveToTrash(*db, "会计", second);
    EXPECT_EQ(owes(itemId), figures(0.01, 1));
    VoucherTrash::moveToTrash(*db, "会计", first);
    EXPECT_EQ(owes(itemId), figures(largestItem, 0));
    VoucherTrash::restore(*db, "会计", second);
    EXPECT_EQ(owes(itemId), figures(9223372036854.74, 1));
    VoucherTrash::restore(*db, "会计", first);
    EXPECT_EQ(owes(itemId), figures(0, 2));
}

// A flow of nearly ten trillion yuan against an item of 500: by hand it is refused, the automatic
// run pays the item what it owes and the rest goes elsewhere.
TEST_F(LargeItemAmountsTest, AFlowOfAnyAmountPaysAnItemNoMoreThanItOwes)
{
    const qint64 byHand = citItem(500);
    EXPECT_EQ(writeOff(byHand, 9999999999999.99), QString("核销金额 9999999999999.99 超过待核销余额 500.00"));
    EXPECT_EQ(owes(byHand), figures(500, 0));
    EXPECT_EQ(count("local_vouchers"), 0);

    db->execute("DELETE FROM local_bank_flows");
    citFlow(9999999999999.99);
    const AutoWriteOffResult paid = AutoWriteOff::run(*db, "2024-03", taxId);
    EXPECT_EQ(paid.count, 1);
    EXPECT_EQ(paid.errors, QStringList());
    EXPECT_EQ(allVouchers(), QStringList({"记-1 2024-03-10 核销企业所得税：缴纳企业所得税 | 2221005 应交税费-应交所得税 500.00 / 1002 银行存款 500.00",
                                          "记-2 2024-03-10 税费未明归属：缴纳企业所得税 | 6711 营业外支出 9999999999499.99 / 1002 银行存款 9999999999499.99"}));
    EXPECT_EQ(owes(byHand), figures(0, 2));
}

// A stamp duty paid without an accrual is accrued from its flow: up to the largest amount, and a
// larger one is refused with the reason, leaving nothing of the accrual behind.
TEST_F(LargeItemAmountsTest, AnAccrualLargerThanTheBooksCountIsRefused)
{
    const qint64 tooLarge = addFlow({"2024-06-18", 9223372036854.77, "缴纳印花税"});
    const AutoWriteOffResult refused = AutoWriteOff::run(*db, "2024-06", taxId);
    EXPECT_EQ(refused.count, 0);
    EXPECT_EQ(refused.errors, QStringList({QStringLiteral("流水#%1: 开放项金额 9223372036854.77 超过账簿可核销的上限 9223372036854.76").arg(tooLarge)}));
    EXPECT_EQ(count("local_vouchers"), 0);
    EXPECT_EQ(count("local_open_items"), 0);
    EXPECT_FALSE(flow(tooLarge).isLinked());

    db->execute("DELETE FROM local_bank_flows");
    addFlow({"2024-06-18", largestItem, "缴纳印花税"});
    const AutoWriteOffResult accrued = AutoWriteOff::run(*db, "2024-06", taxId);
    EXPECT_EQ(accrued.count, 1);
    EXPECT_EQ(accrued.errors, QStringList());
    const QString bank = QStringLiteral(" / 1002 银行存款 ");
    EXPECT_EQ(allVouchers(),
              QStringList({"记-1 2024-06-18 计提印花税：缴纳印花税 | 6403 税金及附加-印花税 9223372036854.76 / 2221016 应交税费-印花税 9223372036854.76",
                           "记-2 2024-06-18 核销印花税：缴纳印花税 | 2221016 应交税费-印花税 9223372036854.76" + bank + "9223372036854.76"}));
    const qint64 itemId = db->scalar("SELECT id FROM local_open_items").toLongLong();
    EXPECT_EQ(owes(itemId), figures(0, 2));
}

} // namespace
