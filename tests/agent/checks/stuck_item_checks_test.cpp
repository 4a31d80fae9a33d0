/*
 * Seeds small sets of books and runs the advance_stuck, suspense_stuck and employee_loan checks on
 * them, comparing the reply text and the JSON summary. All three checks look at open items first
 * and turn to account balances when no matching item is old enough, so the tests come in pairs,
 * one for each source. Ages are counted in months back from the period asked for, 2024-12
 * throughout the seeded cases. A test seeds its books, runs the check, and may then point the
 * shared taxId at a company without books to get the no-data answer, so runs that need the seeded
 * books must come before that switch.
 */
#include "support/agent_ledger_fixture.h"

namespace {

class StuckItemChecksTest : public AgentLedgerTest {
protected:
    // Parses the arguments and then puts the check id into them, so the JSON in a test holds just
    // the options under test. The default period is the month that the seeded ages are worked out
    // against; another default would shift every expected age.
    AgentStepLocalResult checkWith(const char *id, const char *json, const QString &period = QStringLiteral("2024-12"))
    {
        QJsonObject stepArgs = args(json);
        stepArgs.insert("check", QString::fromUtf8(id));
        return check(stepArgs, period);
    }
};

// The threshold is held between 3 and 24 months and falls back to 6 when it is absent or not a
// number. Nothing is seeded here, so this also shows that the no-data summary reports the
// threshold in use.
TEST_F(StuckItemChecksTest, AgeThresholdArgument)
{
    struct Case {
        const char *args;
        qint64 min;
    };
    // 1 is raised to 3 and 36 lowered to 24; the text "12" is read as a number, and 7.8 loses its
    // fraction instead of rounding to 8.
    const Case cases[] = {{R"({"age_months_min": 1})", 3},   {R"({"age_months_min": 36})", 24}, {R"({"age_months_min": "12"})", 12},
                          {R"({"age_months_min": 7.8})", 7}, {R"({"age_months_min": "abc"})", 6}, {R"({})", 6}};
    for (const Case &c : cases) {
        for (const char *id : {"advance_stuck", "suspense_stuck"})
            EXPECT_EQ(checkWith(id, c.args).summary.value("age_months_min"), OrderedJsonValue(c.min)) << id << c.args;
    }
}

// The risk overview runs it with {"age_months_min": 6}, reads long_count (else hit_count) for its
// line and hit_count for its issue test; the no-data answer is not the general one.
TEST_F(StuckItemChecksTest, AdvancesOfTwoAndEightMonths)
{
    seed([](LedgerFixture &books) {
        // Two months old in 2024-12, so it stays out at a threshold of 6 and at 3 as well.
        books.openItem({.period = "2024-10", .remaining = 1000, .counterpart = "甲"});
        // Booked on a revenue account, yet it counts as an advance because of its item type. April
        // to December gives the 8 months expected below.
        books.openItem({.period = "2024-04", .remaining = 2500, .classId = "6001", .className = "收入", .counterpart = "乙",
                        .itemType = "advance"});
        // Ten months old, but nothing in its account, type or text marks it as an advance, so age
        // alone must not bring it in.
        books.openItem({.period = "2024-02", .remaining = 10, .classId = "1221", .className = "其他应收款", .counterpart = "丙"});
        // Same account as the item above; the summary text is what makes this one an advance. At
        // three months it appears once the threshold drops to 3.
        books.openItem({.period = "2024-09", .remaining = 20, .classId = "1221", .className = "其他应收款", .counterpart = "丁",
                        .resume = "预收定金"});
    });
    const AgentStepLocalResult result = checkWith("advance_stuck", R"({"age_months_min": 6})");
    EXPECT_EQ(result.message, "2024年12月预收挂账关注 1 项，合计约 2500.00 元（其中 ≥6 个月 1 项）：\n"
                              "· 乙 2500.00 元（约 8 个月）\n"
                              "建议核对是否应确认收入或退款。");
    // The summary is compared as text, so the order of the keys and the form of the numbers
    // (2500.0, not 2500) are part of what is fixed here.
    EXPECT_EQ(result.summary.toJsonText(),
              R"({"check":"advance_stuck","hit_count":1,"long_count":1,"age_months_min":6,"total":2500.0,"hits":[)"
              R"({"name":"乙","amount":2500.0,"period":"2024-04","age_months":8,"source":"open_item"}]})");
    const OrderedJsonList fromThree = checkWith("advance_stuck", R"({"age_months_min": 3})").summary.value("hits").toList();
    ASSERT_EQ(fromThree.size(), 2u);
    EXPECT_EQ(fromThree.back().toMap().value("name").toText(), "丁");

    // No books exist under this id. The no-data summary then has no long_count, total or hits, so
    // a reader of those keys must cope with their absence.
    taxId = QStringLiteral("NOTHING");
    const AgentStepLocalResult none = checkWith("advance_stuck", R"({"age_months_min": 6})");
    EXPECT_EQ(none.message, "2024年12月未发现预收长期挂账（阈值 ≥6 个月；科目余额亦无预收明细）。");
    EXPECT_EQ(none.summary.toJsonText(), R"({"check":"advance_stuck","hit_count":0,"age_months_min":6})");
}

// The one open item is a month old, under the default of 6, so the reply lists balances instead.
// One row qualifies through the advances account and the other through its name alone, on 1221. A
// balance has no known age: age_months is 0, long_count is 0 and the text says the age is unknown.
// Rows follow the account code, 1221 before 220301, not the amount.
TEST_F(StuckItemChecksTest, AdvancesTooYoungFallBackToBalances)
{
    seed([](LedgerFixture &books) {
        books.openItem({.period = "2024-11", .remaining = 1000, .counterpart = "甲"});
        books.voucher("2024-12", "预收", {dr("1002", "银行存款", "800"), cr("220301", "预收账款-丙", "800")});
        books.voucher("2024-12", "预收", {dr("1002", "银行存款", "5"), cr("1221", "其他应收款-预收押金", "5")});
    });
    const AgentStepLocalResult result = checkWith("advance_stuck", R"({})");
    EXPECT_EQ(result.message, "2024年12月预收挂账关注 2 项，合计约 805.00 元（开放项账龄不足，下列为科目余额）：\n"
                              "· 其他应收款-预收押金 5.00 元（账龄未知(科目余额)）\n"
                              "· 预收账款-丙 800.00 元（账龄未知(科目余额)）\n"
                              "建议核对是否应确认收入或退款。");
    EXPECT_EQ(result.summary.toJsonText(),
              R"({"check":"advance_stuck","hit_count":2,"long_count":0,"age_months_min":6,"total":805.0,"hits":[)"
              R"({"name":"其他应收款-预收押金","amount":5.0,"period":"2024-12","age_months":0,"source":"balance"},)"
              R"({"name":"预收账款-丙","amount":800.0,"period":"2024-12","age_months":0,"source":"balance"}]})");
}

// Items qualify by account or by item type, and the result lists the oldest first. The total is
// 300 + 50 + 900 + 500 = 1750, without the three-month item and the advance.
TEST_F(StuckItemChecksTest, SuspenseByFocusAndAge)
{
    seed([](LedgerFixture &books) {
        books.openItem({.period = "2024-03", .remaining = 900, .classId = "1221", .className = "其他应收款", .counterpart = "张三"});
        books.openItem({.period = "2024-03", .remaining = 500, .classId = "2241", .className = "其他应付款", .counterpart = "李四"});
        // Has no counterpart, so the account name stands in as the name of the hit.
        books.openItem({.period = "2024-01", .remaining = 300, .classId = "1901", .className = "待处理财产损溢"});
        books.openItem({.period = "2024-09", .remaining = 40, .classId = "1221", .className = "其他应收款", .counterpart = "太新"});
        // The account says nothing about other payables; the item type does, and it also places
        // the item under the payable focus below.
        books.openItem({.period = "2024-02", .remaining = 50, .classId = "6602", .className = "杂项", .counterpart = "王五",
                        .itemType = "OTHER_PAY_misc"});
        // The oldest item of all at 22 months, but an advance belongs to the other check and must
        // not appear here.
        books.openItem({.period = "2023-02", .remaining = 60, .classId = "2203", .className = "预收账款", .counterpart = "无关"});
    });
    const AgentStepLocalResult all = checkWith("suspense_stuck", R"({})");
    EXPECT_EQ(all.message, "2024年12月其他往来/待处理挂账关注 4 项，合计约 1750.00 元（其中 ≥6 个月 4 项）：\n"
                           "· 待处理财产损溢 300.00 元（约 11 个月）\n"
                           "· 王五 50.00 元（约 10 个月）\n"
                           "· 张三 900.00 元（约 9 个月）\n"
                           "· 李四 500.00 元（约 9 个月）\n"
                           "建议核对是否应清理、结转费用或收回/偿付。");
    EXPECT_EQ(all.summary.toJsonText(),
              R"({"check":"suspense_stuck","hit_count":4,"long_count":4,"age_months_min":6,"focus":"all","total":1750.0,"hits":[)"
              R"({"name":"待处理财产损溢","class_name":"待处理财产损溢","amount":300.0,"period":"2024-01","age_months":11,"source":"open_item"},)"
              R"({"name":"王五","class_name":"杂项","amount":50.0,"period":"2024-02","age_months":10,"source":"open_item"},)"
              R"({"name":"张三","class_name":"其他应收款","amount":900.0,"period":"2024-03","age_months":9,"source":"open_item"},)"
              R"({"name":"李四","class_name":"其他应付款","amount":500.0,"period":"2024-03","age_months":9,"source":"open_item"}]})");

    struct Case {
        const char *args;
        const char *focus;
        QStringList names;
    };
    // The focus is trimmed and lowercased. An unknown one such as xyz filters nothing but is still
    // echoed in the summary; with a threshold of 10 it keeps the items of 11 and 10 months. The
    // names are compared as a list, so their order counts too.
    const Case cases[] = {
        {R"({"focus": " PAYABLE "})", "payable", {"王五", "李四"}},
        {R"({"focus": "receivable", "age_months_min": 3})", "receivable", {"张三", "太新"}},
        {R"({"focus": "pending"})", "pending", {"待处理财产损溢"}},
        {R"({"focus": "xyz", "age_months_min": 10})", "xyz", {"待处理财产损溢", "王五"}},
        {R"({"age_months_min": "3"})", "all", {"待处理财产损溢", "王五", "张三", "李四", "太新"}},
    };
    for (const Case &c : cases) {
        const OrderedJsonMap summary = checkWith("suspense_stuck", c.args).summary;
        QStringList names;
        for (const OrderedJsonValue &hit : summary.value("hits").toList())
            names << hit.toMap().value("name").toText();
        EXPECT_EQ(names, c.names) << c.args;
        EXPECT_EQ(summary.value("focus").toText(), QString(c.focus)) << c.args;
    }
}

// With no open items the balances are listed with the side they stand on. The receivable carries a
// credit of 200, shown as a positive amount with side 贷, and the total adds amounts whatever their
// side: 200 + 30 = 230. The stock account, also moved by these vouchers, is not a suspense account
// and stays out.
TEST_F(StuckItemChecksTest, SuspenseFallsBackToBalancesWithTheirSide)
{
    seed([](LedgerFixture &books) {
        books.voucher("2024-12", "暂收员工款", {dr("1002", "银行存款", "200"), cr("122101", "其他应收款-员工", "200")});
        books.voucher("2024-12", "待处理", {dr("1901", "待处理财产损溢", "30"), cr("1405", "库存商品", "30")});
    });
    const AgentStepLocalResult result = checkWith("suspense_stuck", R"({})");
    EXPECT_EQ(result.message, "2024年12月其他往来/待处理挂账关注 2 项，合计约 230.00 元（开放项账龄不足，下列为科目余额）：\n"
                              "· 其他应收款-员工 200.00 元（账龄未知(科目余额)）\n"
                              "· 待处理财产损溢 30.00 元（账龄未知(科目余额)）\n"
                              "建议核对是否应清理、结转费用或收回/偿付。");
    EXPECT_EQ(result.summary.toJsonText(),
              R"({"check":"suspense_stuck","hit_count":2,"long_count":0,"age_months_min":6,"focus":"all","total":230.0,"hits":[)"
              R"({"name":"其他应收款-员工","class_name":"其他应收款-员工","amount":200.0,"period":"2024-12","age_months":0,"source":"balance","side":"贷"},)"
              R"({"name":"待处理财产损溢","class_name":"待处理财产损溢","amount":30.0,"period":"2024-12","age_months":0,"source":"balance","side":"借"}]})");

    // Must run before taxId changes, since it shows that an unknown focus still finds both
    // balances. Its result is tested at the end.
    const AgentStepLocalResult anyKind = checkWith("suspense_stuck", R"({"focus": "XYZ"})");
    taxId = QStringLiteral("NOTHING");
    const AgentStepLocalResult empty = checkWith("suspense_stuck", R"({"focus": "XYZ"})");
    // The no-data text names the focus when it is something other than all, in its lowercased
    // form.
    EXPECT_EQ(empty.message, "2024年12月未发现其他应收/其他应付/待处理财产损溢挂账（focus=xyz）（开放项账龄阈值 ≥6 个月）。");
    EXPECT_EQ(empty.summary.toJsonText(), R"({"check":"suspense_stuck","hit_count":0,"age_months_min":6,"focus":"xyz"})");
    EXPECT_EQ(checkWith("suspense_stuck", R"({"focus": "all"})").message,
              "2024年12月未发现其他应收/其他应付/待处理财产损溢挂账（开放项账龄阈值 ≥6 个月）。");
    EXPECT_EQ(anyKind.summary.value("hit_count"), OrderedJsonValue(2));
}

// The limit is 12 months and inclusive: 2023-12 is exactly 12 and counts, while 2024-01 is 11 and
// does not, even with a petty cash text. The company payable is 18 months old but has no sign of
// an employee. The raw material item gets in through its text alone and, lacking a counterpart,
// takes the account name. Unlike the suspense list, the oldest does not come first.
TEST_F(StuckItemChecksTest, EmployeeLoansOfAYearOrMore)
{
    seed([](LedgerFixture &books) {
        books.openItem({.period = "2023-12", .remaining = 3000, .classId = "1221", .className = "其他应收款", .counterpart = "赵员工"});
        books.openItem({.period = "2024-01", .remaining = 800, .classId = "1221", .className = "其他应收款", .counterpart = "钱员工",
                        .resume = "备用金"});
        books.openItem({.period = "2023-06", .remaining = 700, .classId = "2241", .className = "其他应付款", .counterpart = "某公司",
                        .resume = "往来"});
        books.openItem({.period = "2023-01", .remaining = 60, .classId = "1403", .className = "原材料", .resume = "备用金"});
    });
    const AgentStepLocalResult result = check("employee_loan", "2024-12");
    EXPECT_EQ(result.message, "员工/个人借款超一年或长期挂账 2 笔，可能涉及视同分红等涉税风险：\n"
                              "· 赵员工 3000.00 元（约 12 个月）\n"
                              "· 原材料 60.00 元（约 23 个月）");
    EXPECT_EQ(result.summary.toJsonText(), R"({"check":"employee_loan","hit_count":2,"hits":[)"
                                           R"({"name":"赵员工","amount":3000.0,"period":"2023-12","age_months":12},)"
                                           R"({"name":"原材料","amount":60.0,"period":"2023-01","age_months":23}]})");
}

// The open item is 11 months old, so named balances are used. The account name decides: 张三 alone
// does not mark an employee, while 员工 and 个人 do, even on 1299 instead of 1221. These lines carry
// no age note in the text.
TEST_F(StuckItemChecksTest, EmployeeLoansFallBackToNamedBalances)
{
    seed([](LedgerFixture &books) {
        books.openItem({.period = "2024-01", .remaining = 800, .classId = "1221", .className = "其他应收款", .counterpart = "钱员工"});
        books.voucher("2024-12", "借出", {dr("122101", "其他应收款-张三", "100"), cr("1002", "银行存款", "100")});
        books.voucher("2024-12", "借出", {dr("122102", "其他应收款-员工借款", "200"), cr("1002", "银行存款", "200")});
        books.voucher("2024-12", "借出", {dr("1299", "其他应收-个人", "5"), cr("1002", "银行存款", "5")});
    });
    const AgentStepLocalResult result = check("employee_loan", "2024-12");
    EXPECT_EQ(result.message, "员工/个人借款超一年或长期挂账 2 笔，可能涉及视同分红等涉税风险：\n"
                              "· 其他应收款-员工借款 200.00 元\n"
                              "· 其他应收-个人 5.00 元");
    EXPECT_EQ(result.summary.toJsonText(), R"({"check":"employee_loan","hit_count":2,"hits":[)"
                                           R"({"name":"其他应收款-员工借款","amount":200.0,"period":"2024-12","age_months":0},)"
                                           R"({"name":"其他应收-个人","amount":5.0,"period":"2024-12","age_months":0}]})");

    taxId = QStringLiteral("NOTHING");
    const AgentStepLocalResult none = check("employee_loan", "2024-12");
    EXPECT_EQ(none.message, "还没有相关数据。暂无超过一年未归还的员工借款明细");
    EXPECT_EQ(none.summary.toJsonText(), R"({"check":"employee_loan","hit_count":0})");
}

// All twenty items are 30 months old and qualify. hit_count gives the full number, while the hits
// and the text lines both stop at twelve.
TEST_F(StuckItemChecksTest, EmployeeLoansListTwelveOfTwenty)
{
    seed([](LedgerFixture &books) {
        for (int i = 0; i < 20; ++i)
            books.openItem({.period = "2022-06", .remaining = 100, .classId = "1221", .className = "其他应收款",
                            .counterpart = QStringLiteral("员工%1").arg(i)});
    });
    const AgentStepLocalResult result = check("employee_loan", "2024-12");
    EXPECT_EQ(result.summary.value("hit_count"), OrderedJsonValue(20));
    EXPECT_EQ(result.summary.value("hits").toList().size(), 12u);
    EXPECT_EQ(result.message.count("\n· "), 12);
}

TEST_F(StuckItemChecksTest, FailuresReachTheRunner)
{
    // Binding owner 0 leaves the ledger uninitialised. Each check must then return a failure
    // carrying the ledger's own error, not a no-data answer that would look like clean books.
    await(ledger.bindOwner(0));
    for (const char *checkId : {"aging", "dual_hang", "ar_concentration", "advance_stuck", "suspense_stuck", "employee_loan"})
        EXPECT_EQ(check(checkId), AgentStepLocalResult::failure("账本核对失败：LocalLedger 未初始化")) << checkId;
}

} // namespace
