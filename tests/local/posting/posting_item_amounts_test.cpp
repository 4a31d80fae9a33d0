#include "local/posting/posting_import.h"
#include "util/user_error.h"

#include "posting_fixture.h"

namespace {

// A task bringing an open item larger than the books count fails whole, saying why: none of its
// vouchers, flows or items is written. Up to the largest amount it goes in.
class PostingItemAmountsTest : public PostingTest {
protected:
    // The import's message, or its refusal.
    QString sync(const PostingTaskDetail &task)
    {
        try {
            return PostingImport::syncPostingTask(*db, task, std::nullopt, "2024-03")->message;
        } catch (const UserError &error) {
            return error.message();
        }
    }

    void clearBooks()
    {
        for (const char *table : {"local_vouchers", "local_voucher_entries", "local_bank_flows", "local_open_items",
                                  "local_posting_tasks", "local_flow_bookings"})
            db->execute(QStringLiteral("DELETE FROM ") + table);
    }

    // Wages accrued in one voucher, with a VAT payment left waiting: the item comes from the lines.
    PostingTaskDetail wagesAccrued(const QString &amount)
    {
        return doneTask("P-1", taxId,
                        {line("5602", "管理费用", 0, amount, "计提工资", "2024-03-31"),
                         line("2211001", "应付职工薪酬-工资", 1, amount, "计提工资", "2024-03-31")},
                        {flowHint("2024-03-20", 999, "缴纳增值税", true, "vat")});
    }

    // The same with the item given by the server.
    PostingTaskDetail wagesHinted(double amount)
    {
        PostingTaskDetail task = wagesAccrued("1");
        task.openItems = {{"payroll_net", "2211001", "应付职工薪酬-工资", amount, "2024-03", "三月工资"}};
        return task;
    }
};

TEST_F(PostingItemAmountsTest, ATaskWithAnItemLargerThanTheBooksCountFailsWhole)
{
    const QString limit = QStringLiteral(" 超过账簿可核销的上限 9223372036854.76");
    struct Case {
        const char *name;
        PostingTaskDetail task;
        QString outcome;
        QString counts; // vouchers/lines/flows/items/assets
    };
    const Case cases[] = {
        {"lines accruing the largest amount", wagesAccrued("9,223,372,036,854.76"),
         "已入库：记-1，并生成 1 条待核销开放项，待核销流水 1 笔", "1/2/1/1/0"},
        {"lines accruing a cent more", wagesAccrued("9,223,372,036,854.77"), "开放项金额 9223372036854.77" + limit, "0/0/0/0/0"},
        {"lines accruing the first amount whose millionths overflow", wagesAccrued("9223372036854.78"), "开放项金额 9223372036854.78" + limit, "0/0/0/0/0"},
        {"a hinted item of the largest amount", wagesHinted(9223372036854.76),
         "已入库：记-1，并生成 1 条待核销开放项，待核销流水 1 笔", "1/2/1/1/0"},
        {"a hinted item of the largest amount read", wagesHinted(9999999999999.99), "开放项金额 9999999999999.99" + limit,
         "0/0/0/0/0"},
    };
    for (const Case &c : cases) {
        clearBooks();
        EXPECT_EQ(sync(c.task), c.outcome) << c.name;
        EXPECT_EQ(counts(), c.counts) << c.name;
        EXPECT_EQ(count("local_posting_tasks"), 0) << c.name;
    }
}

// A task already in the books whose items are topped up on a later sync: the larger item is
// refused there too, and the vouchers stay as they were.
TEST_F(PostingItemAmountsTest, ATopUpWithAnItemLargerThanTheBooksCountIsRefused)
{
    ASSERT_EQ(sync(wagesAccrued("1")), QString("已入库：记-1，并生成 1 条待核销开放项，待核销流水 1 笔"));
    db->execute("DELETE FROM local_open_items");
    EXPECT_EQ(sync(wagesHinted(9223372036854.77)), QString("开放项金额 9223372036854.77 超过账簿可核销的上限 9223372036854.76"));
    EXPECT_EQ(counts(), QString("1/2/1/0/0"));
    EXPECT_EQ(sync(wagesHinted(9223372036854.76)), QString("已入库（凭证已存在），并补建 1 条待核销"));
    EXPECT_EQ(counts(), QString("1/2/1/1/0"));
}

} // namespace
