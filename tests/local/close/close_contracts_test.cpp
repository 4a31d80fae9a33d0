#include "local/assets/monthly_depreciation.h"
#include "local/close/month_close.h"
#include "local/close/year_close.h"

#include "close_test_books.h"

// What the period-close screen, the agent's month-close tool and the checks rely on.
class CloseContractsTest : public CloseBooksTest {};

TEST_F(CloseContractsTest, AFinishedMonthCloseSaysSo)
{
    // The screen moves on to the next month when the message holds one of these.
    const auto finished = [](const QString &message) {
        return message.contains("已直接结账") || message.contains("完成月结");
    };
    EXPECT_TRUE(finished(MonthClose::run(*db, "2024-01", "T1").message));
    audited("2024-02", "销售", {dr("1002", "银行存款", "10"), cr("5001", "主营业务收入", "10")});
    EXPECT_TRUE(finished(MonthClose::run(*db, "2024-02", "T1").message));
    EXPECT_FALSE(finished(MonthClose::run(*db, "2024-02", "T1").message)); // closed already
}

TEST_F(CloseContractsTest, YearCloseMessagesEndWithTheNextPeriodOrNameTheRefusal)
{
    EXPECT_TRUE(YearClose::run(*db, "2024-05", "T1").message.contains("请先完成"));
    recordClosed("2024-12");
    EXPECT_TRUE(YearClose::run(*db, "2024-05", "T1").message.endsWith("；请切换至 2025-01")); // nothing to carry
    EXPECT_TRUE(YearClose::run(*db, "2024-05", "T1").message.contains("年度已完成年度结账"));

    recordClosed("2023-12");
    audited("2023-06", "利润", {dr("1002", "银行存款", "9"), cr("4103", "本年利润", "9")});
    EXPECT_TRUE(YearClose::run(*db, "2023-01", "T1").message.endsWith("；请切换至 2024-01")); // with a voucher
}

TEST_F(CloseContractsTest, PreviewFieldsInTheirOrder)
{
    // Designated initialisers compile only in declaration order: a moved field breaks this test.
    const MonthClosePreview month{.voucherCount = 1,
                                  .unauditedCount = 2,
                                  .incomeTotal = 3,
                                  .expenseTotal = 4,
                                  .closed = true,
                                  .hasCarryVoucher = true,
                                  .activeAssetCount = 5,
                                  .depreciationDueCount = 6,
                                  .depreciationDueAmount = 7,
                                  .depreciationAlreadyRun = true};
    EXPECT_EQ(month.depreciationDueAmount, 7);
    const DepreciationPreview depreciation{.activeCount = 1, .alreadyRun = true, .dueAmount = 2.5, .dueCount = 3};
    EXPECT_EQ(depreciation.dueCount, 3);

    // The month-close preview repeats the depreciation preview's four fields.
    machine("2024-01-05");
    const DepreciationPreview due = Depreciation::preview(*db, "T1", "2024-02");
    const MonthClosePreview preview = MonthClose::preview(*db, "T1", "2024-02");
    EXPECT_EQ(preview.activeAssetCount, due.activeCount);
    EXPECT_EQ(preview.depreciationDueCount, due.dueCount);
    EXPECT_EQ(preview.depreciationDueAmount, due.dueAmount);
    EXPECT_EQ(preview.depreciationAlreadyRun, due.alreadyRun);
    EXPECT_EQ(due, (DepreciationPreview{1, false, 100, 1}));
}
