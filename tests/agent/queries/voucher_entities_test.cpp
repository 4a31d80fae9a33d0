/*
 * Checks the voucher, voucher entry and recycle bin queries on rows that each test seeds for
 * itself. An answer has two forms, a message and a summary whose rows the limit may cut short, and
 * the tests pin down how they agree: in a plain list hit_count is the number of rows shown, in a
 * count it is the total matched. They also hold the borders between live, trashed and voided
 * vouchers and between companies.
 */
#include "support/agent_ledger_fixture.h"

namespace {

using State = LedgerFixture::State;

// Adds no set-up, because the tests count what they find and shared rows would shift those counts.
class VoucherEntitiesTest : public AgentLedgerTest {};

// 40 vouchers of March: every other one with a source file, the first 5 audited, one of another
// company and one in the recycle bin beside them.
TEST_F(VoucherEntitiesTest, VouchersListCountAndExistence)
{
    seed([](LedgerFixture &books) {
        for (int i = 1; i <= 40; ++i) {
            // Numbers follow the order of writing, so 日常38 is 记-38 and the expected lines can be
            // worked out from i.
            const qint64 id = books.voucher("2024-03", QStringLiteral("日常%1").arg(i), {dr("5602", "管理费用", "10"), cr("1001", "库存现金", "10")});
            if (i % 2 == 0)
                books.attach(id);
            if (i <= 5)
                books.audit(id);
        }
        // Must stay out of the answers: the count is 40, not 41.
        books.voucher("2024-03", "回收站里", {dr("5602", "管理费用", "10"), cr("1001", "库存现金", "10")}, State::trashed);
    });
    // Written through a fixture of its own with another tax id but in the same month, so a query
    // without a company condition would count one too many.
    auto other = ledger.withDb([](SqliteDatabase &db) {
        LedgerFixture(db, "OTHER").voucher("2024-03", "别家", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")});
    });
    await(std::move(other));

    struct Case {
        const char *args;
        // Compared with the end of the message: in a list that is its last line, so the order and
        // the cut are checked without spelling out the lines before.
        QString messageEnd;
        qint64 rows;
        qint64 hitCount;
    };
    // "日常1" matches as a substring: 日常1 and 日常10 to 日常19, 11 in all, which stays under the default
    // limit of 12. The note on listed rows appears when the total exceeds them, 40 against 12, and
    // not for 5. The trashed voucher does not turn up under voided: true. With a limit of 3 the
    // list ends at 记-38, after 记-40 and 记-39.
    const Case cases[] = {
        {R"({"entity": "voucher", "agg": "count"})", "2024年3月共找到 40 张凭证（摘要列 12 张）。", 12, 40},
        {R"({"entity": "voucher", "agg": "count", "filters": {"audit_status": 1}})", "2024年3月共找到 5 张凭证。", 5, 5},
        {R"({"entity": "voucher", "agg": "count", "filters": {"has_attachment": "yes"}, "limit": 30})", "2024年3月共找到 20 张凭证。", 20, 20},
        {R"({"entity": "voucher", "agg": "count", "answer_shape": "existence", "filters": {"keyword": "日常1"}})",
         "2024年3月已有凭证 11 张。", 11, 11},
        {R"({"entity": "voucher", "agg": "count", "answer_shape": "existence", "filters": {"keyword": "工资"}})",
         "2024年3月还没有凭证（尚未导入/上传）。", 0, 0},
        {R"({"entity": "voucher", "filters": {"voided": true}})", "还没有相关数据。2024年3月还没有符合条件的凭证。", 0, 0},
        {R"({"entity": "voucher", "agg": "sum", "limit": 3})", "· 记-38（2024-03-15） 日常38〔有附件〕", 3, 3},
    };
    for (const Case &c : cases) {
        const AgentStepLocalResult result = query(args(c.args));
        EXPECT_TRUE(result.message.endsWith(c.messageEnd)) << c.args << "\n" << result.message.toStdString();
        EXPECT_EQ(result.summary.value("rows").toList().size(), size_t(c.rows)) << c.args;
        EXPECT_EQ(result.summary.value("hit_count").toInteger(), c.hitCount) << c.args;
        EXPECT_EQ(result.summary.value("no_data").toBool(), c.hitCount == 0) << c.args;
    }

    // A sum over vouchers that are found is answered as a plain list, and the summary then names
    // agg "none" instead of the "sum" asked for.
    const AgentStepLocalResult sumListed = query(args(R"({"entity": "voucher", "agg": "sum", "limit": 2})"));
    EXPECT_EQ(sumListed.message, "2024年3月凭证 2 张：\n· 记-40（2024-03-15） 日常40〔有附件〕\n· 记-39（2024-03-15） 日常39〔无附件〕");
    EXPECT_EQ(sumListed.summary.value("agg").toText(), "none");
    // When nothing is found, the summary keeps the agg and the shape and adds the keyword, which
    // tells what was looked for.
    const AgentStepLocalResult existence = query(args(R"({"entity": "voucher", "agg": "count", "answer_shape": "existence", "filters": {"keyword": "工资"}})"));
    EXPECT_EQ(existence.summary.toJsonText(), R"({"entity":"voucher","hit_count":0,"agg":"count","answer_shape":"existence",)"
                                              R"("period_zh":"2024年3月","keyword":"工资","rows":[],"no_data":true})");
}

TEST_F(VoucherEntitiesTest, VouchersOfEveryPeriodNewestFirst)
{
    seed([](LedgerFixture &books) {
        books.voucher("2024-02", "二月", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")});
        // Without a resume the line must drop the space in front of it as well as the text.
        books.voucher("2024-03", "", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")});
    });
    // An empty period means every period, and the message then opens without a month. Numbers
    // restart with the period, so both vouchers are 记-1 and the period tells them apart.
    const AgentStepLocalResult all = query(args(R"({"entity": "vouchers", "fields": "voucher_no,period,date_record,resume,has_attachment"})"), "");
    EXPECT_EQ(all.message, "凭证 2 张：\n· 记-1（2024-03-15）〔无附件〕\n· 记-1（2024-02-15） 二月〔无附件〕");
    EXPECT_EQ(all.summary.toJsonText(),
              R"({"entity":"voucher","hit_count":2,"agg":"none","rows":[)"
              R"({"voucher_no":"记-1","period":"2024-03","date_record":"2024-03-15","resume":"","has_attachment":false},)"
              R"({"voucher_no":"记-1","period":"2024-02","date_record":"2024-02-15","resume":"二月","has_attachment":false}],"no_data":false})");
    // A projection that leaves out a key the line prints shows "null".
    EXPECT_EQ(query(args(R"({"entity": "voucher", "fields": "resume", "limit": 1})"), "").message, "凭证 1 张：\n· null（null）〔无附件〕");
}

TEST_F(VoucherEntitiesTest, EntriesFilterCountAndSum)
{
    seed([](LedgerFixture &books) {
        // The amounts are stored with a thousands comma: read up to the comma, each would be 1 and
        // not 1000.
        books.voucher("2024-03", "收款", {dr("1002", "银行存款", "1,000.00"), cr("5001", "主营业务收入", "1,000.00")});
        // The debit line has a resume of its own, which the answer shows; the credit line has none
        // and shows the voucher's, 转账.
        books.voucher("2024-03", "转账", {dr("100201", "工行", "250", "工行转入"), cr("1002", "银行存款", "250")});
        // Ten vouchers of two lines make 20 lines, and 20 times 1.5 is the 30.00 of the count
        // case.
        for (int i = 1; i <= 10; ++i)
            books.voucher("2024-03", "零星", {dr("5602", "办公费", "1.5"), cr("1001", "库存现金", "1.5")});
    });
    struct Case {
        const char *args;
        QString message;
        qint64 rows;
        qint64 hitCount;
    };
    // class_id matches exactly and skips 100201; class_id_prefix takes it in, and side 0 is the
    // debit. A sum adds debit and credit lines alike: the two lines of 收款 give 1000 + 1000 = 2000.
    // The upper bound of 999 leaves out the 1000 on 5001, which would pass if it were read as 1.
    const Case cases[] = {
        {R"({"entity": "entry", "filters": {"class_id": "1002"}})",
         "2024年3月分录 2 行：\n· 记-2 贷银行存款 250.0 元（转账）\n· 记-1 借银行存款 1000.0 元（收款）", 2, 2},
        {R"({"entity": "entry", "filters": {"class_id_prefix": "1002", "class_side": 0}})",
         "2024年3月分录 2 行：\n· 记-2 借工行 250.0 元（工行转入）\n· 记-1 借银行存款 1000.0 元（收款）", 2, 2},
        // "1,000.00" is a thousand: kept by a lower bound of 1 and summed.
        {R"({"entity": "entry", "agg": "sum", "filters": {"amount_min": "1", "keyword": "收"}})",
         "2024年3月分录命中 2 行，金额合计约 2000.00 元。", 2, 2},
        {R"({"entity": "entry", "agg": "sum", "filters": {"class_id_prefix": "5001", "amount_max": 999}})", "还没有相关数据。2024年3月还没有符合条件的分录。", 0, 0},
        // 20 matching lines, 12 listed: the message and hit_count name all 20.
        {R"({"entity": "voucher_entries", "agg": "count", "filters": {"keyword": "零星"}})",
         "2024年3月分录命中 20 行，金额合计约 30.00 元（摘要列 12 行）。", 12, 20},
    };
    for (const Case &c : cases) {
        const AgentStepLocalResult result = query(args(c.args));
        EXPECT_EQ(result.message, c.message) << c.args;
        EXPECT_EQ(result.summary.value("rows").toList().size(), size_t(c.rows)) << c.args;
        EXPECT_EQ(result.summary.value("hit_count").toInteger(), c.hitCount) << c.args;
    }
    // class_side is accepted as text. Side 1 is the credit, which leaves the 250 of 记-2 and drops
    // the debit of 1000 in 记-1.
    const AgentStepLocalResult summed = query(args(R"({"entity": "entry", "agg": "sum", "limit": 1, "filters": {"class_id": "1002", "class_side": "1"}})"));
    EXPECT_EQ(summed.summary.toJsonText(),
              R"({"entity":"voucher_entry","hit_count":1,"agg":"sum","sum":250.0,"rows":[{"voucher_no":"记-2","side_label":"贷",)"
              R"("class_name":"银行存款","amount":250.0,"resume":"转账"}],"no_data":false})");
    // With no line to add up, the entry query answers agg "none" although a sum was asked for.
    const AgentStepLocalResult none = query(args(R"({"entity": "entry", "agg": "sum", "filters": {"class_id": "9999"}})"));
    EXPECT_EQ(none.summary.value("agg").toText(), "none");
}

TEST_F(VoucherEntitiesTest, RecycleBinOfEveryPeriod)
{
    seed([](LedgerFixture &books) {
        books.voucher("2024-01", "一月作废", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")}, State::trashed);
        const qint64 attached = books.voucher("2024-03", "三月作废", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")}, State::trashed);
        books.attach(attached);
        // Voided without being trashed, so it is no part of the bin: 2 vouchers, not 3.
        books.voucher("2024-03", "只是冲销", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")}, State::voided);
    });
    // No voucher was written in 2024-02, yet two come back: the bin does not follow the period
    // passed.
    const AgentStepLocalResult bin = query(args(R"({"entity": "recycle_bin", "fields": ["period", "voucher_no", "resume", "has_attachment"]})"), "2024-02");
    // The order of the two lines is left open, so each is looked for by itself after the heading.
    EXPECT_TRUE(bin.message.startsWith("回收站凭证 2 张：\n")) << bin.message.toStdString();
    EXPECT_TRUE(bin.message.contains("· 2024-01 记-1 一月作废〔无附件〕")) << bin.message.toStdString();
    EXPECT_TRUE(bin.message.contains("· 2024-03 记-1 三月作废〔有附件〕")) << bin.message.toStdString();
    // Leaves the January voucher alone, as the one of March has a file.
    EXPECT_EQ(query(args(R"({"entity": "voucher_trash", "filters": {"has_attachment": false}})")).summary.value("hit_count").toInteger(), 1);
    EXPECT_EQ(query(args(R"({"entity": "trashed_voucher", "filters": {"keyword": "没有"}})")).message, "还没有相关数据。回收站还没有符合条件的凭证。");
}

} // namespace
