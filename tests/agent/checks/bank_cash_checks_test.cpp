/*
 * Seeds vouchers and bank flows and checks the answers of the bank_in_out, bank_unmatched,
 * bank_overdraft, bank_recon and cash_on_hand checks. Most tests go through expectAnswer, which
 * runs one check for a period and compares the whole message and summary; the longer lists and the
 * gap cases look at single lines and values instead. The table tests give each case a new taxId
 * before seeding, since balances would otherwise add up across cases. Several amounts sit exactly
 * on a limit or a fraction of a cent beside it, so changing one can remove what its case proves.
 */
#include "support/agent_ledger_fixture.h"

namespace {

// Each case keeps its own books under its own tax id: balances carry over from month to month.
class BankCashChecksTest : public AgentLedgerTest {
protected:
    struct Expected {
        QJsonObject args;
        QString message;
        const char *summary;
    };

    // The summary is compared as JSON text, so the order of keys and the form of numbers count:
    // 5800.0 would not match 5800. The label carries the arguments and the tax id because one test
    // may ask for several companies.
    void expectAnswer(const Expected &e, const QString &period = QStringLiteral("2024-03"))
    {
        const QString label = QString::fromUtf8(QJsonDocument(e.args).toJson(QJsonDocument::Compact)) + " of " + taxId;
        const AgentStepLocalResult result = check(e.args, period);
        EXPECT_TRUE(result.ok) << label.toStdString();
        EXPECT_EQ(result.message, e.message) << label.toStdString();
        EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(e.summary)) << label.toStdString();
    }

    static QJsonObject id(const char *check) { return {{"check", QString::fromUtf8(check)}}; }
};

TEST_F(BankCashChecksTest, FlowsInOutAndUnmatched)
{
    // The fields are date, direction, amount, counterpart, text, voucher id and the accrual flag.
    // Direction 1 is income, while both 2 and 3 are expected as expense: 1200.50 + 300 = 1500.50.
    // The February and April flows must not enter the March figures.
    seed([](LedgerFixture &books) {
        books.flow({"2024-03-05", 1, 5000, "杭州甲公司", "货款", 1});
        // The blanks around name and text are expected to be trimmed in the answer, and the flag
        // adds 需暂估 to the line.
        books.flow({"2024-03-08", 2, 1200.5, " 张三 ", " 报销 ", 0, true});
        // The voucher id left out here, the 0 above and the -1 below all count as unmatched; a
        // positive id counts as linked.
        books.flow({"2024-03-10", 3, 300});
        books.flow({"2024-03-12", 1, 800, "乙公司", "", -1});
        books.flow({"2024-02-20", 2, 99, "二月", "", {}});
        books.flow({"2024-04-02", 2, 450, "丙公司", "服务费", 7});
        books.flow({"2024-04-01", 1, 50, "丁公司", "", 8});
    });
    // A flow of another company in the same ledger and month: if the tax id were ignored, March
    // expenses would be 9277.50 instead of 1500.50.
    auto other = ledger.withDb([](SqliteDatabase &db) { LedgerFixture(db, "OTHER").flow({"2024-03-06", 2, 7777}); });
    await(std::move(other));

    expectAnswer({id("bank_in_out"), "2024年3月对公账户（银行流水）共收入 5800.00 元、支出 1500.50 元，净流入 4299.50 元（4 笔）。",
                  R"({"check":"bank_in_out","in":5800.0,"out":1500.5,"net":4299.5,"count":4})"});
    // Three of the four March flows have no voucher, and they are listed by date with the latest
    // first. Empty counterpart and text leave out the brackets.
    expectAnswer({id("bank_unmatched"),
                  "2024年3月未匹配凭证的流水 3 笔（收入 800.00 / 支出 1500.50）：\n"
                  "· 2024-03-12 收入 800.00 元（乙公司）\n"
                  "· 2024-03-10 支出 300.00 元\n"
                  "· 2024-03-08 支出 1200.50 元（张三 · 报销 · 需暂估）",
                  R"({"check":"bank_unmatched","hit_count":3,"flow_count":4,"unmatched_in":800.0,"unmatched_out":1500.5,"hits":[)"
                  R"({"date":"2024-03-12","direction":"收入","amount":800.0,"counterpart":"乙公司","resume":"","need_accrue":false},)"
                  R"({"date":"2024-03-10","direction":"支出","amount":300.0,"counterpart":"","resume":"","need_accrue":false},)"
                  R"({"date":"2024-03-08","direction":"支出","amount":1200.5,"counterpart":"张三","resume":"报销","need_accrue":true}]})"});
    // With no unmatched flow the summary keeps the flow count but has neither totals nor a hit
    // list.
    expectAnswer({id("bank_unmatched"), "2024年4月银行流水 2 笔均已关联凭证。",
                  R"({"check":"bank_unmatched","hit_count":0,"flow_count":2})"},
                 "2024-04");
    expectAnswer({id("bank_in_out"), "2024年4月对公账户（银行流水）共收入 50.00 元、支出 450.00 元，净流入 -400.00 元（2 笔）。",
                  R"({"check":"bank_in_out","in":50.0,"out":450.0,"net":-400.0,"count":2})"},
                 "2024-04");
    // With a question set, the no-data answer opens by quoting it instead of the plain 还没有相关数据.
    question = QStringLiteral("银行流水对得上吗");
    const QString asked = QStringLiteral("按您的问题「银行流水对得上吗」，本地还没有相关数据。");
    expectAnswer({id("bank_in_out"), asked + "2024年5月暂无银行流水", R"({"check":"bank_in_out","hit_count":0})"}, "2024-05");
    expectAnswer({id("bank_unmatched"), asked + "2024年5月暂无银行流水", R"({"check":"bank_unmatched","hit_count":0})"}, "2024-05");
}

// The close blockers and the risk overview read hit_count and the first line.
TEST_F(BankCashChecksTest, UnmatchedListsTheFifteenLatestOfAll)
{
    seed([](LedgerFixture &books) {
        // Day and amount rise together, from 101.00 on the 1st to 120.00 on the 20th, so an amount
        // identifies its day. The day is padded to two digits to keep the date in its usual form.
        for (int day = 1; day <= 20; ++day)
            books.flow({QStringLiteral("2024-03-%1").arg(day, 2, 10, QLatin1Char('0')), 2, 100.0 + day});
        // The latest flow of the month is linked: it belongs in the flow count of 21 but must not
        // head the list of unmatched ones.
        books.flow({"2024-03-25", 1, 1, "已核销", "", 3});
    });
    const AgentStepLocalResult result = check("bank_unmatched");
    EXPECT_EQ(result.summary.value("hit_count"), OrderedJsonValue(20));
    EXPECT_EQ(result.summary.value("flow_count"), OrderedJsonValue(21));
    // Count and sum cover all twenty unmatched flows, 20 × 100 + 210 = 2210.00; the fifteen listed
    // ones alone would give 1695.00.
    EXPECT_EQ(result.message.section('\n', 0, 0), "2024年3月未匹配凭证的流水 20 笔（收入 0.00 / 支出 2210.00）：");
    const QStringList lines = result.message.split('\n').mid(1);
    // The size is asserted because first() and last() need a list that is not empty. Fifteen lines
    // counted back from the 20th end on the 6th.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines.first(), "· 2024-03-20 支出 120.00 元");
    EXPECT_EQ(lines.last(), "· 2024-03-06 支出 106.00 元");
    const OrderedJsonList hits = result.summary.value("hits").toList();
    ASSERT_EQ(hits.size(), 15u);
    EXPECT_EQ(hits.front().toMap().value("date").toText(), "2024-03-20");
    EXPECT_EQ(hits.back().toMap().value("date").toText(), "2024-03-06");
}

TEST_F(BankCashChecksTest, OverdraftOnLeavesOnly)
{
    struct Case {
        const char *name;
        std::function<void(LedgerFixture &)> books;
        QString message;
        const char *summary;
    };
    // An overdraft is a credit balance on a single leaf account, listed with the largest first.
    const Case cases[] = {
        {"two overdrawn children under one parent",
         [](LedgerFixture &books) {
             // The accounts end at -500.00, 200.00 and -1200.40. The total is 500.00 + 1200.40 =
             // 1700.40: the positive account does not reduce it, and no line for a parent 1002
             // with -1500.40 may appear.
             books.voucher("2024-03", "付货款", {dr("2202", "应付账款", "500"), cr("100201", "银行存款-工行", "500")});
             books.voucher("2024-03", "收款", {dr("100202", "银行存款-建行", "200"), cr("1122", "应收账款", "200")});
             books.voucher("2024-03", "付房租", {dr("5602", "管理费用", "1,200.40"), cr("100203", "银行存款-农行", "1200.4")});
         },
         "2024年3月银行存款透支/贷方余额 2 户，合计约 1700.40 元：\n"
         "· 100203 银行存款-农行 期末 -1200.40 元（透支约 1200.40）\n"
         "· 100201 银行存款-工行 期末 -500.00 元（透支约 500.00）\n"
         "提示：可能是未达账、错记或真实透支，请核对银行对账单。",
         R"({"check":"bank_overdraft","hit_count":2,"total_overdraft":1700.4,"hits":[)"
         R"({"class_id":"100203","class_name":"银行存款-农行","ending":-1200.4,"overdraft":1200.4},)"
         R"({"class_id":"100201","class_name":"银行存款-工行","ending":-500.0,"overdraft":500.0}]})"},
        {"half a cent is no overdraft",
         [](LedgerFixture &books) { books.voucher("2024-03", "手续费", {dr("5603", "财务费用", "0.005"), cr("1002", "银行存款", "0.005")}); },
         "2024年3月银行存款科目未见贷方余额/透支。", R"({"check":"bank_overdraft","hit_count":0})"},
        {"a named bank subject that is also cash",
         [](LedgerFixture &books) {
             // The name mentions both cash and bank deposits. Its credit balance of 80.00 is not
             // reported, yet the account still counts as bank data, so the answer is "none found"
             // and not the no-data answer that the pure cash case gets.
             books.voucher("2024-03", "转出", {dr("5602", "管理费用", "80"), cr("1012", "库存现金及银行存款", "80")});
         },
         "2024年3月银行存款科目未见贷方余额/透支。", R"({"check":"bank_overdraft","hit_count":0})"},
        {"a bank account named outside 1002",
         [](LedgerFixture &books) {
             // The code does not start with 1002, so only the 银行存款 in its name can make this
             // account count as a bank account.
             books.voucher("2024-03", "转出", {dr("5602", "管理费用", "80"), cr("101201", "其他货币资金-银行存款", "80")});
         },
         "2024年3月银行存款透支/贷方余额 1 户，合计约 80.00 元：\n· 101201 其他货币资金-银行存款 期末 -80.00 元（透支约 80.00）\n"
         "提示：可能是未达账、错记或真实透支，请核对银行对账单。",
         R"({"check":"bank_overdraft","hit_count":1,"total_overdraft":80.0,"hits":[)"
         R"({"class_id":"101201","class_name":"其他货币资金-银行存款","ending":-80.0,"overdraft":80.0}]})"},
        {"no bank subject",
         [](LedgerFixture &books) { books.voucher("2024-03", "付现", {dr("5602", "管理费用", "80"), cr("1001", "库存现金", "80")}); },
         "还没有相关数据。2024年3月暂无银行存款科目余额", R"({"check":"bank_overdraft","hit_count":0})"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The new id comes before seed so that each case starts from empty books; under a shared
        // id the overdrafts of earlier cases would show up again.
        taxId = QStringLiteral("OVERDRAFT%1").arg(++n);
        seed(c.books);
        SCOPED_TRACE(c.name);
        expectAnswer({id("bank_overdraft"), c.message, c.summary});
    }
}

TEST_F(BankCashChecksTest, ReconciliationAgainstFlowsAndVouchers)
{
    // Bank accounts move by 3000 - 20 + 1000 - 500 = 3480.00 and flows by 3000 - 520 + 60 =
    // 2540.00, which leaves a gap of 940.00.
    seed([](LedgerFixture &books) {
        books.voucher("2024-03", "收回货款", {dr("100201", "银行存款-工行", "3000"), cr("1122", "应收账款", "3000")});
        // The voucher's own text has no reconciliation word; 银行调节 stands only on its debit line.
        // The voucher must still be listed as related, under its own text 手续费.
        const qint64 fee = books.voucher("2024-03", "手续费", {dr("5603", "财务费用", "20", "银行调节"), cr("100201", "银行存款-工行", "20")});
        // The amount on the bank side is written with a thousands separator and has to be read as
        // 1000 for the book total to come out.
        books.voucher("2024-03", "上月未达款项", {dr("100202", "银行存款-建行", "1,000.00"), cr("1122", "应收账款", "1000")});
        books.voucher("2024-03", "付款", {dr("2202", "应付账款", "500"), cr("100202", "银行存款-建行", "500")});
        // The link to the fee voucher is enough to count as matched, although 3000 and 20 differ:
        // the id decides, not the amount.
        books.flow({"2024-03-03", 1, 3000, "甲公司", "货款", fee});
        books.flow({"2024-03-09", 2, 520, " 乙公司 ", "货款"});
        books.flow({"2024-03-11", 1, 60, "", "利息", 0});
    });
    // The hit count of 5 is made up of two unlinked flows, two related vouchers and one for the
    // gap. Ending balance and movement are both 3480.00 because these books have no earlier month.
    // The related vouchers share a date and come with the higher number first.
    expectAnswer({id("bank_recon"),
                  "2024年3月银行未达账项粗扫：\n"
                  "· 账面银行存款期末约 3480.00 元\n"
                  "· 本期科目借贷净发生 3480.00，流水净额 2540.00（差额 940.00）\n"
                  "· 未关联凭证流水 2 笔（常视为未达线索）\n"
                  "未达流水线索：\n"
                  "· 2024-03-11 银行已收企业未记（粗） 60.00 元\n"
                  "· 2024-03-09 银行已付企业未记（粗） 520.00 元 · 乙公司\n"
                  "相关凭证：\n"
                  "· 记-3（2024-03-15）上月未达款项 1000.00 元\n"
                  "· 记-2（2024-03-15）手续费 20.00 元\n"
                  "说明：本地无完整银行对账单时，仅能按「未关联流水 + 科目与流水差额」粗扫；正式调节请对照对账单。",
                  R"({"check":"bank_recon","hit_count":5,"book_ending":3480.0,"book_net":3480.0,"flow_net":2540.0,"move_gap":940.0,)"
                  R"("unmatched_count":2,"unmatched":[)"
                  R"({"date":"2024-03-11","direction":"收入","amount":60.0,"counterpart":"","resume":"利息","kind":"银行已收企业未记（粗）"},)"
                  R"({"date":"2024-03-09","direction":"支出","amount":520.0,"counterpart":"乙公司","resume":"货款","kind":"银行已付企业未记（粗）"}],)"
                  R"("recon_hints":[{"voucher":"记-3","date":"2024-03-15","amount":1000.0,"resume":"上月未达款项","kind":"凭证摘要含未达/调节"},)"
                  R"({"voucher":"记-2","date":"2024-03-15","amount":20.0,"resume":"手续费","kind":"凭证摘要含未达/调节"}]})"});
}

TEST_F(BankCashChecksTest, ReconciliationGapAndNoData)
{
    struct Case {
        const char *name;
        std::function<void(LedgerFixture &)> books;
        QString headlineTail; // the second listed line; empty for the no-data answer
        qint64 hitCount;
    };
    // A gap above 1.00 adds one hit and the 差额 part of the line; up to 1.00 both are missing.
    const Case cases[] = {
        {"a gap of exactly 1.00 does not count, also when its binary difference lies just above",
         [](LedgerFixture &books) {
             books.voucher("2024-03", "收款", {dr("1002", "银行存款", "2.20"), cr("1122", "应收账款", "2.20")});
             // The flows in these cases carry a voucher id, so no unlinked flow adds to the hit
             // count and the gap alone decides it.
             books.flow({"2024-03-02", 1, 0.01, "", "", 1});
             books.flow({"2024-03-03", 1, 1.19, "", "", 1});
         },
         "· 本期科目借贷净发生 2.20，流水净额 1.20", 0},
        {"a gap of 1.004 counts, though its two-decimal text is 1.00",
         [](LedgerFixture &books) {
             // 2.204 - 1.20 = 1.004 has to be compared before rounding, since its rounded text
             // 1.00 would pass as no gap.
             books.voucher("2024-03", "收款", {dr("1002", "银行存款", "2.204"), cr("1122", "应收账款", "2.204")});
             books.flow({"2024-03-02", 1, 1.20, "", "", 1});
         },
         "· 本期科目借贷净发生 2.20，流水净额 1.20（差额 1.00）", 1},
        {"a gap of 1.01 counts",
         [](LedgerFixture &books) {
             books.voucher("2024-03", "收款", {dr("1002", "银行存款", "1000.11"), cr("1122", "应收账款", "1000.11")});
             books.flow({"2024-03-02", 1, 999.10, "", "", 1});
         },
         "· 本期科目借贷净发生 1000.11，流水净额 999.10（差额 1.01）", 1},
        {"movement that cancels out is no data",
         [](LedgerFixture &books) {
             // The transfer and its return leave both accounts at zero, and there are no flows.
             // Vouchers alone are therefore not enough for a reconciliation answer.
             books.voucher("2024-03", "转存", {dr("100202", "银行存款-建行", "700"), cr("100201", "银行存款-工行", "700")});
             books.voucher("2024-03", "转回", {dr("100201", "银行存款-工行", "700"), cr("100202", "银行存款-建行", "700")});
         },
         {}, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        taxId = QStringLiteral("RECON%1").arg(++n);
        seed(c.books);
        SCOPED_TRACE(c.name);
        const AgentStepLocalResult result = check("bank_recon");
        // An empty expectation stands for the no-data answer, which has a single line; it is
        // compared whole, and the line and hit comparisons below are skipped.
        if (c.headlineTail.isEmpty()) {
            EXPECT_EQ(result.message, "还没有相关数据。2024年3月暂无银行存款科目/流水可做未达粗扫");
            EXPECT_EQ(result.summary.toJsonText(), R"({"check":"bank_recon","hit_count":0})");
            continue;
        }
        // Section 2 is the third line of the message, after the headline and the line with the
        // ending balance.
        EXPECT_EQ(result.message.section('\n', 2, 2), c.headlineTail);
        EXPECT_EQ(result.summary.value("hit_count"), OrderedJsonValue(c.hitCount));
    }
}

TEST_F(BankCashChecksTest, CashOnHandAgainstThresholdAndRevenue)
{
    struct Case {
        const char *name;
        std::function<void(LedgerFixture &)> books;
        const char *args;
        QString message;
        const char *summary;
    };
    // Returns a function that seeds the books. Cash is collected from receivables, so it does not
    // change revenue, and the ratio is simply cash / sales: 3000 / 10000 = 0.3. The copied
    // pointers stay valid because the arguments are string literals.
    const auto cashAndSales = [](const char *cash, const char *sales) {
        return [=](LedgerFixture &books) {
            books.voucher("2024-03", "销售", {dr("1122", "应收账款", sales), cr("5001", "主营业务收入", sales)});
            books.voucher("2024-03", "收现", {dr("100101", "库存现金-总部", cash), cr("1122", "应收账款", cash)});
            books.voucher("2024-03", "收现", {dr("100102", "库存现金-门店", "0"), cr("1122", "应收账款", "0")});
        };
    };
    // Two leaves whose binary sum lies just beside the cents they add up to.
    const auto centsInTwoLeaves = [](const char *first, const char *second, const char *sales) {
        // In binary 0.10 + 0.20 lies just above 0.30 and 0.30 + 0.60 just below 0.90. Compared
        // raw, the first would wrongly exceed 30 % of a revenue of 1, and the second would miss a
        // threshold of 0.9.
        return [=](LedgerFixture &books) {
            books.voucher("2024-03", "销售", {dr("1002", "银行存款", sales), cr("5001", "主营业务收入", sales)});
            books.voucher("2024-03", "收现", {dr("100101", "库存现金-总部", first), cr("1122", "应收账款", first)});
            books.voucher("2024-03", "收现", {dr("100102", "库存现金-门店", second), cr("1122", "应收账款", second)});
        };
    };
    // Capital paid in as cash gives a balance without revenue, so the summary is expected to have
    // no vs_revenue at all.
    const auto capitalInCash = [](LedgerFixture &books) {
        books.voucher("2024-03", "投入", {dr("1001", "库存现金", "20000"), cr("3001", "实收资本", "20000")});
    };
    // Cash equal to the threshold already counts as high, whereas the ratio has to exceed 0.3 to
    // be mentioned. Only the threshold sets the hit count: 3333.33 of 10000 is called a high share
    // but gives 0 hits. The message shows the threshold in whole yuan, so 0.9 reads as 1 and
    // 19999.6 as 20000, while the summary keeps the decimals.
    const Case cases[] = {
        {"a ratio of exactly 0.3 and cash equal to the threshold", cashAndSales("3000", "10000"), R"({"threshold": 3000})",
         "2024年3月库存现金期末约 3000.00 元。已超过关注阈值 3000 元，现金留存偏多，注意坐支与安全保管。",
         R"({"check":"cash_on_hand","cash":3000.0,"threshold":3000.0,"high":true,"hit_count":1,"vs_revenue":0.3})"},
        {"a ratio above 0.3", cashAndSales("3,333.33", "10000"), R"({})",
         "2024年3月库存现金期末约 3333.33 元。未超过关注阈值 50000 元。约为本期收入的 33.3%，占比偏高。",
         R"({"check":"cash_on_hand","cash":3333.33,"threshold":50000.0,"high":false,"hit_count":0,"vs_revenue":0.3333})"},
        {"leaves summing to 30 % of revenue", centsInTwoLeaves("0.10", "0.20", "1"), R"({"threshold": 1})",
         "2024年3月库存现金期末约 0.30 元。未超过关注阈值 1 元。",
         R"({"check":"cash_on_hand","cash":0.3,"threshold":1.0,"high":false,"hit_count":0,"vs_revenue":0.3})"},
        {"leaves summing to the threshold", centsInTwoLeaves("0.30", "0.60", "9"), R"({"threshold": 0.9})",
         "2024年3月库存现金期末约 0.90 元。已超过关注阈值 1 元，现金留存偏多，注意坐支与安全保管。",
         R"({"check":"cash_on_hand","cash":0.9,"threshold":0.9,"high":true,"hit_count":1,"vs_revenue":0.1})"},
        {"a text threshold reads as 50000, no revenue no ratio", capitalInCash, R"({"threshold": "abc"})",
         "2024年3月库存现金期末约 20000.00 元。未超过关注阈值 50000 元。",
         R"({"check":"cash_on_hand","cash":20000.0,"threshold":50000.0,"high":false,"hit_count":0})"},
        {"a negative threshold counts by its size", capitalInCash, R"({"threshold": -20000})",
         "2024年3月库存现金期末约 20000.00 元。已超过关注阈值 20000 元，现金留存偏多，注意坐支与安全保管。",
         R"({"check":"cash_on_hand","cash":20000.0,"threshold":20000.0,"high":true,"hit_count":1})"},
        {"a threshold written as text with decimals", capitalInCash, R"({"threshold": " 19999.6 "})",
         "2024年3月库存现金期末约 20000.00 元。已超过关注阈值 20000 元，现金留存偏多，注意坐支与安全保管。",
         R"({"check":"cash_on_hand","cash":20000.0,"threshold":19999.6,"high":true,"hit_count":1})"},
        {"no cash subject", [](LedgerFixture &books) { books.voucher("2024-03", "收款", {dr("1002", "银行存款", "5"), cr("5001", "主营业务收入", "5")}); },
         R"({"threshold": 1})", "还没有相关数据。2024年3月暂无库存现金科目余额", R"({"check":"cash_on_hand","hit_count":0})"},
    };
    int n = 0;
    for (const Case &c : cases) {
        taxId = QStringLiteral("CASH%1").arg(++n);
        seed(c.books);
        SCOPED_TRACE(c.name);
        // The cases give only their threshold, if they have one; the check id is added here.
        QJsonObject stepArgs = args(c.args);
        stepArgs.insert("check", "cash_on_hand");
        expectAnswer({stepArgs, c.message, c.summary});
    }
}

TEST_F(BankCashChecksTest, FailuresReachTheRunner)
{
    // The month has cash on hand, so the failures below cannot be mistaken for missing data.
    seed([](LedgerFixture &books) {
        books.voucher("2024-03", "投入", {dr("1001", "库存现金", "20000"), cr("3001", "实收资本", "20000")});
    });
    // A month 13 must come back as a failure with the reason in its text, not as a no-data answer.
    EXPECT_EQ(check("cash_on_hand", "2024-13"), AgentStepLocalResult::failure("账本核对失败：请选择有效的会计期间"));
    // This comes last because after binding owner 0 the ledger counts as not initialised, and each
    // of the five checks is expected to fail with the same message.
    await(ledger.bindOwner(0));
    for (const char *checkId : {"bank_in_out", "bank_unmatched", "bank_overdraft", "bank_recon", "cash_on_hand"})
        EXPECT_EQ(check(checkId), AgentStepLocalResult::failure("账本核对失败：LocalLedger 未初始化")) << checkId;
}

} // namespace
