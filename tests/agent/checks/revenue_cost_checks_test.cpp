/*
 * Pins down the revenue_cost and margin_breakdown answers, which match revenue with cost by day
 * and spread the overall margin over customers or products. Tests first fill one or more companies
 * through seedCompany, then pass a table of expected answers to expectCases, which selects the
 * company of each row before it runs the check. Both helpers change the inherited taxId, so a
 * direct call to check works on whichever company was set last. Messages and summaries are
 * compared as whole text in the tables, so wording, key order and rounding are part of the
 * contract.
 */
#include "support/agent_ledger_fixture.h"

namespace {

// One row of a table: the books to select, the JSON arguments, and the complete message and
// summary expected. The two results are QString because some rows join them from shared pieces.
struct RevenueCostCase {
    const char *company;
    const char *args;
    QString message;
    QString summary;
};

// Each situation is a company of its own; every case runs on 2024-03 through the real runner.
class RevenueCostChecksTest : public AgentLedgerTest {
protected:
    void seedCompany(const char *id, std::function<void(LedgerFixture &books)> write)
    {
        // taxId has to be set before seeding, since the books are written for the current company.
        // It stays set afterwards, and tests that call check directly rely on that.
        taxId = QString::fromLatin1(id);
        seed(std::move(write));
    }

    void expectCases(const std::vector<RevenueCostCase> &cases)
    {
        for (const RevenueCostCase &c : cases) {
            // Rows may name companies in any order and more than once, because all the books were
            // written before the table runs.
            taxId = QString::fromLatin1(c.company);
            const AgentStepLocalResult result = check(args(c.args));
            EXPECT_TRUE(result.ok) << c.company << ' ' << result.message.toStdString();
            EXPECT_EQ(result.message, c.message) << c.company << ' ' << c.args;
            EXPECT_EQ(result.summary.toJsonText(), c.summary) << c.company << ' ' << c.args;
        }
    }

    // Posts revenue on the credit side of 5001. Tests that look at single days pass a date; the
    // others leave it empty and depend on the period alone.
    static void sale(LedgerFixture &books, const QString &period, const QString &amount, const QString &date = {})
    {
        books.voucher(period, "销售", {dr("1122", "应收账款", amount), cr("5001", "主营业务收入", amount)}, LedgerFixture::State::live, date);
    }
    // The counterpart of sale: it posts cost on the debit side of 5401, so a sale and a cost with
    // the same date meet in one day's comparison.
    static void cost(LedgerFixture &books, const QString &period, const QString &amount, const QString &date = {})
    {
        books.voucher(period, "结转成本", {dr("5401", "主营业务成本", amount), cr("1405", "库存商品", amount)}, LedgerFixture::State::live, date);
    }
};

TEST_F(RevenueCostChecksTest, RevenueAndCostDayByDay)
{
    // Each day sits on one side of a limit. 499.99 without cost is below the 500 minimum and
    // passes, while 500.00 is reported. With revenue of 1000, a cost of 1500 is still accepted and
    // 1500.01 is reported, so cost must exceed one and a half times revenue.
    seedCompany("RC-DAYS", [](LedgerFixture &books) {
        sale(books, "2024-03", "499.99", "2024-03-01");
        sale(books, "2024-03", "500.00", "2024-03-02");
        sale(books, "2024-03", "1000", "2024-03-03");
        cost(books, "2024-03", "1500", "2024-03-03");
        sale(books, "2024-03", "1000", "2024-03-04");
        cost(books, "2024-03", "1500.01", "2024-03-04");
        // A revenue line on the debit side counts nowhere.
        books.voucher("2024-03", "冲销", {dr("5001", "主营业务收入", "800"), cr("1122", "应收账款", "800")}, LedgerFixture::State::live,
                      "2024-03-05");
    });
    // Cost without any revenue is still data: the ratio is given as 0 instead of dividing by zero,
    // and the day is not reported because its revenue is below 500.
    seedCompany("RC-COST", [](LedgerFixture &books) { cost(books, "2024-03", "300"); });
    // This company has a voucher but no main revenue or cost, while RC-NONE has no voucher at all.
    // The two cases share a summary but differ in their message.
    seedCompany("RC-OTHER", [](LedgerFixture &books) {
        books.voucher("2024-03", "房租", {dr("5602", "管理费用", "100"), cr("1002", "银行存款", "100")});
    });
    seedCompany("RC-NONE", [](LedgerFixture &) {});
    const char *revenueCost = R"({"check":"revenue_cost"})";
    // In the first row 3000.01 / 2999.99 rounds to 1.0 and 100.0%. The month's totals include days
    // that are not reported, and the hits key is present only when some day is.
    expectCases({
        {"RC-DAYS", revenueCost,
         "2024年3月收入 2999.99 元，营业成本 3000.01 元，成本/收入约 100.0%。\n可疑日期 2 个：\n· 2024-03-02 有收入无成本：收入 500.00 / 成本 0.00\n"
         "· 2024-03-04 成本显著高于收入：收入 1000.00 / 成本 1500.01",
         R"({"check":"revenue_cost","hit_count":2,"period_revenue":2999.99,"period_cost":3000.01,"ratio":1.0,"hits":[)"
         R"({"date":"2024-03-02","revenue":500.0,"cost":0.0,"issue":"有收入无成本"},{"date":"2024-03-04","revenue":1000.0,"cost":1500.01,"issue":"成本显著高于收入"}]})"},
        {"RC-COST", revenueCost, "2024年3月收入 0.00 元，营业成本 300.00 元，成本/收入约 0.0%。\n按日抽查（收入≥500 元），未发现明显配比异常。",
         R"({"check":"revenue_cost","hit_count":0,"period_revenue":0.0,"period_cost":300.0,"ratio":0.0})"},
        {"RC-OTHER", revenueCost, "还没有相关数据。2024年3月暂无主营收入/成本发生额可配比", R"({"check":"revenue_cost","hit_count":0})"},
        {"RC-NONE", revenueCost, "还没有相关数据。2024年3月暂无凭证可做收入成本配比", R"({"check":"revenue_cost","hit_count":0})"},
    });
}

TEST_F(RevenueCostChecksTest, RevenueCostKeepsTheTwelveEarliestDays)
{
    seedCompany("RC-MANY", [](LedgerFixture &books) {
        // Days are written from the 15th back to the 1st, so the ascending order of the answer
        // cannot come from the order of entry.
        for (int day = 15; day >= 1; --day)
            sale(books, "2024-03", "600", QStringLiteral("2024-03-%1").arg(day, 2, 10, QLatin1Char('0')));
    });
    const AgentStepLocalResult result = check(args(R"({"check":"revenue_cost"})"));
    // The heading and hit_count give all 15 days, but the list ends with 12 March, the twelfth
    // earliest.
    EXPECT_TRUE(result.message.contains(QStringLiteral("\n可疑日期 15 个：\n· 2024-03-01 有收入无成本：收入 600.00 / 成本 0.00\n")));
    EXPECT_TRUE(result.message.endsWith(QStringLiteral("\n· 2024-03-12 有收入无成本：收入 600.00 / 成本 0.00")));
    EXPECT_EQ(result.message.count(QStringLiteral("\n· ")), 12);
    EXPECT_EQ(result.summary.value("hit_count").toJsonText(), "15");
    EXPECT_EQ(result.summary.value("hits").toList().size(), 12u);
}

TEST_F(RevenueCostChecksTest, MarginBreakdownByCustomerOrProduct)
{
    // The two 客户A invoices differ only in outer spaces and must be joined to 300 + 200 = 500.
    // Blank names get a group of their own. The direction 2 invoice of 999 must not enter the
    // sales total of 900. The vouchers supply the overall margin: (1000 - 600) / 1000 = 40%.
    seedCompany("MB-MAIN", [](LedgerFixture &books) {
        sale(books, "2024-03", "1000");
        cost(books, "2024-03", "600");
        books.invoice({.invoiceDate = "2024-03-10", .amount = 300, .counterpart = "客户A", .goodsName = "钢材"});
        books.invoice({.invoiceDate = "2024-03-11", .amount = 200, .counterpart = " 客户A ", .goodsName = " 钢材 "});
        books.invoice({.invoiceDate = "2024-03-12", .amount = 300, .counterpart = "客户B"});
        books.invoice({.invoiceDate = "2024-03-13", .amount = 100, .goodsName = "水泥"});
        books.invoice({.invoiceDate = "2024-03-14", .direction = 2, .amount = 999, .counterpart = "供应商Z", .goodsName = "原料"});
    });
    // With nothing but a direction 2 invoice there are no sales to split, which must give the
    // no-data answer.
    seedCompany("MB-INPUT", [](LedgerFixture &books) {
        books.invoice({.invoiceDate = "2024-03-14", .direction = 2, .amount = 999, .counterpart = "供应商Z"});
    });
    const QString head = QStringLiteral("2024年3月按");
    const QString tail = QStringLiteral("\n前 8 合计约占销项 100.0%。说明：本地无分客户/商品成本核算，毛利为整体毛利率示意分摊，仅供结构分析。");
    const QString byCustomer = head + "客户拆分销项（共 3 个客户，不含税合计 900.00 元）。公司整体毛利率约 40.00%（收入 1000.00 / 成本 600.00）。前 8 大：\n"
        "· 客户A：开票不含税 500.00 元（占销项 55.6%），按整体毛利率示意毛利约 200.00 元\n"
        "· 客户B：开票不含税 300.00 元（占销项 33.3%），按整体毛利率示意毛利约 120.00 元\n"
        "· （未填客户）：开票不含税 100.00 元（占销项 11.1%），按整体毛利率示意毛利约 40.00 元" + tail;
    // Shared by the default and the "supplier" row: an unknown focus is echoed in the summary but
    // grouped by customer. The estimated profit is the invoice amount times the overall margin, so
    // 客户B gets 300 * 0.40 = 120.
    const char *customerHits = R"("party_count":3,"output_total":900.0,"overall_margin_pct":40.0,"top_share_pct":100.0,"hit_count":3,"hits":[)"
                               R"({"name":"客户A","amount":500.0,"share_pct":55.56,"est_gross":200.0},)"
                               R"({"name":"客户B","amount":300.0,"share_pct":33.33,"est_gross":120.0},)"
                               R"({"name":"（未填客户）","amount":100.0,"share_pct":11.11,"est_gross":40.0}]})";
    expectCases({
        // Three customers under the default count: "前 8" in the message, three listed.
        {"MB-MAIN", R"({"check":"margin_breakdown"})", byCustomer,
         QStringLiteral(R"({"check":"margin_breakdown","focus":"customer","top_n":8,)") + customerHits},
        {"MB-MAIN", R"({"check":"margin_breakdown","focus":"supplier"})", byCustomer,
         QStringLiteral(R"({"check":"margin_breakdown","focus":"supplier","top_n":8,)") + customerHits},
        {"MB-MAIN", R"({"check":"margin_breakdown","focus":" Product "})",
         head + "商品拆分销项（共 3 个商品，不含税合计 900.00 元）。公司整体毛利率约 40.00%（收入 1000.00 / 成本 600.00）。前 8 大：\n"
                "· 钢材：开票不含税 500.00 元（占销项 55.6%），按整体毛利率示意毛利约 200.00 元\n"
                "· （未填商品名称）：开票不含税 300.00 元（占销项 33.3%），按整体毛利率示意毛利约 120.00 元\n"
                "· 水泥：开票不含税 100.00 元（占销项 11.1%），按整体毛利率示意毛利约 40.00 元" + tail,
         R"({"check":"margin_breakdown","focus":"product","top_n":8,"party_count":3,"output_total":900.0,"overall_margin_pct":40.0,)"
         R"("top_share_pct":100.0,"hit_count":3,"hits":[{"name":"钢材","amount":500.0,"share_pct":55.56,"est_gross":200.0},)"
         R"({"name":"（未填商品名称）","amount":300.0,"share_pct":33.33,"est_gross":120.0},{"name":"水泥","amount":100.0,"share_pct":11.11,"est_gross":40.0}]})"},
        {"MB-INPUT", R"({"check":"margin_breakdown"})", "还没有相关数据。2024年3月暂无销项发票可按客户拆分",
         R"({"check":"margin_breakdown","hit_count":0,"focus":"customer"})"},
    });
}

TEST_F(RevenueCostChecksTest, MarginBreakdownCount)
{
    seedCompany("MB-COUNT", [](LedgerFixture &books) {
        // Amounts rise from 10 to 200, so the largest customer is the last one entered and has to
        // be moved to the front.
        for (int i = 1; i <= 20; ++i)
            books.invoice({.invoiceDate = "2024-03-10", .amount = double(i * 10), .counterpart = QStringLiteral("客户%1").arg(i)});
    });
    // Each pair holds the argument and the number of rows expected. Values are held between 3 and
    // 15, unreadable text gives the default of 8, 5.9 is cut to 5, and " 4 " is trimmed before
    // parsing.
    const std::vector<std::pair<const char *, int>> counts = {
        {R"("top_n":20)", 15}, {R"("top_n":1)", 3}, {R"("top_n":2)", 3}, {R"("top_n":"many")", 8}, {R"("top_n":5.9)", 5}, {R"("top_n":" 4 ")", 4}};
    for (const auto &[topN, listed] : counts) {
        // The joined string is a temporary that lives until the end of this statement, so the
        // pointer from c_str stays valid while args and check run.
        const AgentStepLocalResult result = check(args((std::string(R"({"check":"margin_breakdown",)") + topN + "}").c_str()));
        EXPECT_EQ(result.summary.value("top_n").toJsonText(), QString::number(listed)) << topN;
        // Here hit_count is the number of customers listed, not the 20 found, unlike revenue_cost,
        // which counts every suspicious day.
        EXPECT_EQ(result.summary.value("hit_count").toJsonText(), QString::number(listed)) << topN;
        EXPECT_EQ(result.message.count(QStringLiteral("\n· ")), listed) << topN;
        EXPECT_TRUE(result.message.contains(QStringLiteral("\n· 客户20：开票不含税 200.00 元"))) << topN;
    }
}

} // namespace
