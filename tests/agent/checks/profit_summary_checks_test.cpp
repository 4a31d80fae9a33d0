/*
 * Runs the profit_plain, gross_margin, profit_cash_gap, cash_earned and non_operating checks on
 * seeded ledgers and compares message and JSON summary word for word. Each test writes its
 * companies first and then runs a table of cases, with taxId naming the company for both steps.
 * The accounts on the other side of each voucher matter: a sale booked to receivables raises
 * profit only, while one booked to the bank also raises operating cash. The cash tests get their
 * gaps from that difference.
 */
#include "support/agent_ledger_fixture.h"

namespace {

// A row of a table. The expected message is a QString so that rows can join shared pieces such as
// plainTail with +; the summary stays a raw UTF-8 literal.
struct ProfitCase {
    const char *company;
    const char *args;
    QString message;
    const char *summary;
};

// Each situation is a company of its own; every case runs on 2024-03 through the real runner.
class ProfitSummaryChecksTest : public AgentLedgerTest {
protected:
    // Sets taxId before writing, and leaves it there afterwards. The last company seeded remains
    // current until a case or a test chooses another.
    void seedCompany(const char *id, std::function<void(LedgerFixture &books)> write)
    {
        taxId = QString::fromLatin1(id);
        seed(std::move(write));
    }

    // Sets taxId for each row, so several rows can run different checks on one ledger, as CG-CLOSE
    // does. A mismatch is recorded and the loop goes on to the next row.
    void expectCases(const std::vector<ProfitCase> &cases)
    {
        for (const ProfitCase &c : cases) {
            taxId = QString::fromLatin1(c.company);
            const AgentStepLocalResult result = check(args(c.args));
            EXPECT_TRUE(result.ok) << c.company << ' ' << result.message.toStdString();
            EXPECT_EQ(result.message, c.message) << c.company << ' ' << c.args;
            // Compares the serialized text, so a key that should be absent, such as
            // gross_margin_pct without revenue, fails the case if it appears.
            EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(c.summary)) << c.company << ' ' << c.args;
        }
    }

    // With the default account the sale is still owed; with "1002" the money reaches the bank in
    // the same voucher and counts as operating cash.
    static void sale(LedgerFixture &books, const char *period, const char *amount, const char *debitCode = "1122")
    {
        // The QStringLiteral makes this a comparison of text. Two const char pointers would be
        // compared by address.
        books.voucher(period, "销售", {dr(debitCode, debitCode == QStringLiteral("1002") ? "银行存款" : "应收账款", amount),
                                       cr("5001", "主营业务收入", amount)});
    }
    // Takes the cost out of inventory, so profit falls and cash does not move.
    static void cost(LedgerFixture &books, const char *period, const char *amount)
    {
        books.voucher(period, "结转成本", {dr("5401", "主营业务成本", amount), cr("1405", "库存商品", amount)});
    }
    // Credits receivables and not the bank, so this expense lowers profit without any cash flow.
    static void expense(LedgerFixture &books, const char *period, const char *amount)
    {
        books.voucher(period, "办公费", {dr("5602", "管理费用", amount), cr("1122", "应收账款", amount)});
    }
};

// Closes each profit_plain answer that has figures. The "no data" answer comes without it.
const QString plainTail = QStringLiteral("这是本地账本大白话，未含纳税调整。");

// The basis is net profit unless that is zero and another figure is not; then total profit is
// used, and after it revenue less cost. The label in the message and in profit_label names the
// basis taken.
TEST_F(ProfitSummaryChecksTest, ProfitPlainPicksItsBasisAndComparesWithLastMonth)
{
    // Net profit zero after income tax: total profit is the basis; the previous month is read as its
    // total profit too.
    seedCompany("PP-TOTAL", [](LedgerFixture &books) {
        sale(books, "2024-02", "300");
        sale(books, "2024-03", "1000");
        cost(books, "2024-03", "500");
        // The tax of 500 uses up the whole profit of 1000 - 500, which makes net profit zero and
        // moves the basis to total profit. On that basis February has 300, so March is 200 better
        // and the year stands at 300 + 500 = 800.
        books.voucher("2024-03", "计提所得税", {dr("5801", "所得税费用", "500"), cr("2221", "应交税费", "500")});
    });
    // Operating, total and net profit all zero, but revenue and cost: the rough gross profit.
    seedCompany("PP-GROSS", [](LedgerFixture &books) {
        // 1000 - 800 - 200 = 0 leaves only the gross figure 1000 - 800 = 200, a margin of 20 %.
        // The year's profit stays 0, which the message words as not yet clear. February has no
        // figures and counts as 0 in the comparison.
        sale(books, "2024-03", "1000");
        cost(books, "2024-03", "800");
        expense(books, "2024-03", "200");
    });
    // Net profit is -300, so the first basis already holds. Against an empty February this reads
    // as 300 less.
    seedCompany("PP-LOSS", [](LedgerFixture &books) { expense(books, "2024-03", "300"); });
    // March has no voucher at all, yet the answer is "even" and not "no data": the year still
    // shows 40 + 100 - 100 = 40.
    seedCompany("PP-EVEN", [](LedgerFixture &books) {
        sale(books, "2024-02", "100");
        expense(books, "2024-02", "100");
        sale(books, "2024-01", "40");
    });
    // The only voucher moves cash between two asset accounts. Month and year both lack profit
    // figures, so the summary has just the check name and a zero count.
    seedCompany("PP-EMPTY", [](LedgerFixture &books) {
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
    });
    const char *plain = R"({"check":"profit_plain"})";
    expectCases({
        {"PP-TOTAL", plain,
         "2024年3月这个月大概赚了 500.00 元（口径：利润总额）。收入大约 1000.00 元，成本大约 500.00 元。毛利率大约 50.0%。"
         "比 2024年2月 大约多赚 200.00 元。今年累计大约赚了 800.00 元。" + plainTail,
         R"({"check":"profit_plain","revenue":1000.0,"cost":500.0,"profit":500.0,"profit_label":"利润总额","ytd_profit":800.0,"gross_margin_pct":50.0})"},
        {"PP-GROSS", plain,
         "2024年3月这个月大概赚了 200.00 元（口径：毛利粗算（收入-成本））。收入大约 1000.00 元，成本大约 800.00 元。毛利率大约 20.0%。"
         "比 2024年2月 大约多赚 200.00 元。今年累计盈亏还看不太清。" + plainTail,
         R"({"check":"profit_plain","revenue":1000.0,"cost":800.0,"profit":200.0,"profit_label":"毛利粗算（收入-成本）","ytd_profit":0.0,"gross_margin_pct":20.0})"},
        // No revenue: no margin sentence and no margin key.
        {"PP-LOSS", plain,
         "2024年3月这个月大概亏了 300.00 元（口径：净利润）。收入大约 0.00 元，成本大约 0.00 元。比 2024年2月 大约少 300.00 元。"
         "今年累计大约亏了 300.00 元。" + plainTail,
         R"({"check":"profit_plain","revenue":0.0,"cost":0.0,"profit":-300.0,"profit_label":"净利润","ytd_profit":-300.0})"},
        // A month without figures after an even one: no comparison, only the year.
        {"PP-EVEN", plain, "2024年3月这个月基本打平（口径：净利润）。收入大约 0.00 元，成本大约 0.00 元。今年累计大约赚了 40.00 元。" + plainTail,
         R"({"check":"profit_plain","revenue":0.0,"cost":0.0,"profit":0.0,"profit_label":"净利润","ytd_profit":40.0})"},
        {"PP-EMPTY", plain, "还没有相关数据。2024年3月利润表暂无足够数据判断盈亏", R"({"check":"profit_plain","hit_count":0})"},
    });
}

// The margin is revenue less cost, divided by revenue, and the change is measured in percentage
// points. A change counts as large from 5 points, or from 3 under the sensitivity "high",
// whichever way it goes.
TEST_F(ProfitSummaryChecksTest, GrossMarginAgainstLastMonth)
{
    // 30 % last month; 33 % (a change of exactly 3 points) and 32.99 % this month.
    seedCompany("GM-3", [](LedgerFixture &books) {
        // The change is 33 - 30 = 3.00 points. Under " HIGH ", which is trimmed and lower-cased,
        // it just reaches the limit of 3, so the limit itself counts. "higher" is not taken for
        // "high" and keeps the limit of 5.
        sale(books, "2024-02", "100");
        cost(books, "2024-02", "70");
        sale(books, "2024-03", "100");
        cost(books, "2024-03", "67");
    });
    // 3299 / 10000 = 32.99 %, a change of 2.99 points that stays under 3. The plain sentence
    // rounds to one decimal and says 33.0, but the decision uses the finer value.
    seedCompany("GM-299", [](LedgerFixture &books) {
        sale(books, "2024-02", "100");
        cost(books, "2024-02", "70");
        sale(books, "2024-03", "10000");
        cost(books, "2024-03", "6701");
    });
    // Sales and cost both double, so the margin stays at 60 / 200 = 30 %. A zero change is printed
    // with a plus sign.
    seedCompany("GM-SAME", [](LedgerFixture &books) {
        sale(books, "2024-02", "100");
        cost(books, "2024-02", "70");
        sale(books, "2024-03", "200");
        cost(books, "2024-03", "140");
    });
    // (100 - 120) / 100 = -20 %, a fall of 50 points that is large by its absolute size. With a
    // negative margin the closing sentence warns about price or cost instead of saying what is
    // left of 100.
    seedCompany("GM-DOWN", [](LedgerFixture &books) {
        sale(books, "2024-02", "100");
        cost(books, "2024-02", "70");
        sale(books, "2024-03", "100");
        cost(books, "2024-03", "120");
    });
    // February has no revenue, so there is no margin to compare with. The summary still shows
    // delta_pp 40, but changed_a_lot stays false although 40 is above the limit.
    seedCompany("GM-FIRST", [](LedgerFixture &books) {
        sale(books, "2024-03", "1000");
        cost(books, "2024-03", "600");
    });
    // Cost without revenue keeps the statement's figures: margin 0.
    seedCompany("GM-COST", [](LedgerFixture &books) { cost(books, "2024-03", "500"); });
    // Seeds a company without a single voucher; the check answers that there is no data.
    seedCompany("GM-EMPTY", [](LedgerFixture &) {});
    // Shared by the two GM-3 rows. Between this piece and the closing sentence only the verdict on
    // the change differs, so the rows show that sensitivity alters the limit and nothing else.
    const QString at3 = QStringLiteral("2024年3月营业收入 100.00 元，营业成本 67.00 元，毛利约 33.00 元，毛利率 33.00%。上期（2024年2月）毛利率 30.00%，变化 +3.00 个百分点");
    const QString keep33 = QStringLiteral("。通俗说：卖 100 元货大约留下 33.0 元毛利。");
    expectCases({
        {"GM-3", R"({"check":"gross_margin","sensitivity":" HIGH "})", at3 + "（变动较大，阈值 3 个百分点）" + keep33,
         R"({"check":"gross_margin","revenue":100.0,"cost":67.0,"gross_profit":33.0,"margin_pct":33.0,"prev_margin_pct":30.0,"delta_pp":3.0,)"
         R"("alert_pp":3,"changed_a_lot":true})"},
        {"GM-3", R"({"check":"gross_margin","sensitivity":"higher"})", at3 + "（变动不大）" + keep33,
         R"({"check":"gross_margin","revenue":100.0,"cost":67.0,"gross_profit":33.0,"margin_pct":33.0,"prev_margin_pct":30.0,"delta_pp":3.0,)"
         R"("alert_pp":5,"changed_a_lot":false})"},
        {"GM-299", R"({"check":"gross_margin","sensitivity":"high"})",
         "2024年3月营业收入 10000.00 元，营业成本 6701.00 元，毛利约 3299.00 元，毛利率 32.99%。上期（2024年2月）毛利率 30.00%，"
         "变化 +2.99 个百分点（变动不大）。通俗说：卖 100 元货大约留下 33.0 元毛利。",
         R"({"check":"gross_margin","revenue":10000.0,"cost":6701.0,"gross_profit":3299.0,"margin_pct":32.99,"prev_margin_pct":30.0,"delta_pp":2.99,)"
         R"("alert_pp":3,"changed_a_lot":false})"},
        {"GM-SAME", R"({"check":"gross_margin"})",
         "2024年3月营业收入 200.00 元，营业成本 140.00 元，毛利约 60.00 元，毛利率 30.00%。上期（2024年2月）毛利率 30.00%，"
         "变化 +0.00 个百分点（变动不大）。通俗说：卖 100 元货大约留下 30.0 元毛利。",
         R"({"check":"gross_margin","revenue":200.0,"cost":140.0,"gross_profit":60.0,"margin_pct":30.0,"prev_margin_pct":30.0,"delta_pp":0.0,)"
         R"("alert_pp":5,"changed_a_lot":false})"},
        {"GM-DOWN", R"({"check":"gross_margin"})",
         "2024年3月营业收入 100.00 元，营业成本 120.00 元，毛利约 -20.00 元，毛利率 -20.00%。上期（2024年2月）毛利率 30.00%，"
         "变化 -50.00 个百分点（变动较大，阈值 5 个百分点）。通俗说：成本高于收入，毛利率为负，需要重点看看定价或成本入账。",
         R"({"check":"gross_margin","revenue":100.0,"cost":120.0,"gross_profit":-20.0,"margin_pct":-20.0,"prev_margin_pct":30.0,"delta_pp":-50.0,)"
         R"("alert_pp":5,"changed_a_lot":true})"},
        {"GM-FIRST", R"({"check":"gross_margin"})",
         "2024年3月营业收入 1000.00 元，营业成本 600.00 元，毛利约 400.00 元，毛利率 40.00%。上期暂无收入，无法对比毛利率变化。"
         "通俗说：卖 100 元货大约留下 40.0 元毛利。",
         R"({"check":"gross_margin","revenue":1000.0,"cost":600.0,"gross_profit":400.0,"margin_pct":40.0,"prev_margin_pct":0.0,"delta_pp":40.0,)"
         R"("alert_pp":5,"changed_a_lot":false})"},
        {"GM-COST", R"({"check":"gross_margin"})",
         "2024年3月营业收入 0.00 元，营业成本 500.00 元，毛利约 -500.00 元，毛利率 0.00%。上期暂无收入，无法对比毛利率变化。"
         "通俗说：卖 100 元货大约留下 0.0 元毛利。",
         R"({"check":"gross_margin","revenue":0.0,"cost":500.0,"gross_profit":-500.0,"margin_pct":0.0,"prev_margin_pct":0.0,"delta_pp":0.0,)"
         R"("alert_pp":5,"changed_a_lot":false})"},
        {"GM-EMPTY", R"({"check":"gross_margin"})", "还没有相关数据。2024年3月利润表暂无收入/成本数据，算不出毛利率",
         R"({"check":"gross_margin","hit_count":0})"},
    });
}

// Sets the month's profit against net operating cash; the gap is profit less cash. cash_earned
// puts the same two figures side by side for the year to date.
TEST_F(ProfitSummaryChecksTest, ProfitAgainstOperatingCash)
{
    // Profit 5000, operating cash 4500.50: a gap of 499.50 is close.
    seedCompany("CG-CLOSE", [](LedgerFixture &books) {
        sale(books, "2024-03", "5000", "1002");
        // Stock bought from the bank lowers cash but not profit, which leaves 5000 - 499.50 =
        // 4500.50 in cash.
        books.voucher("2024-03", "采购", {dr("1405", "库存商品", "499.50"), cr("1002", "银行存款", "499.50")});
    });
    // 1000.00 apart: the difference is reported.
    seedCompany("CG-APART", [](LedgerFixture &books) {
        // Profit is 5000 + 1000 = 6000, but only the first sale reached the bank, so the gap is
        // the unpaid 1000.
        sale(books, "2024-03", "5000", "1002");
        sale(books, "2024-03", "1000");
    });
    // The sale is unpaid and the stock is paid for: cash is -300 and the gap 1000 - (-300) = 1300.
    // A profit with cash flowing out gets its own explanation in place of the plain difference.
    seedCompany("CG-OUT", [](LedgerFixture &books) {
        sale(books, "2024-03", "1000");
        books.voucher("2024-03", "采购", {dr("1405", "库存商品", "300"), cr("1002", "银行存款", "300")});
    });
    seedCompany("CG-EMPTY", [](LedgerFixture &) {});
    const char *gap = R"({"check":"profit_cash_gap"})";
    // March is the only month booked, so the year's figures equal those of the month in the
    // CG-CLOSE row.
    const char *earned = R"({"check":"cash_earned"})";
    // The label of the gap uses the minus sign U+2212, while negative amounts use the ASCII
    // hyphen. The texts are compared exactly, so the two must not be swapped.
    expectCases({
        {"CG-CLOSE", gap,
         "2024年3月利润 vs 经营现金流：利润约 5000.00 元，经营活动现金流净额约 4500.50 元，差额（利润\u2212经营现金流） 499.50 元。"
         "利润与经营现金流大体接近，差异不大。",
         R"({"check":"profit_cash_gap","profit":5000.0,"op_cf":4500.5,"gap":499.5})"},
        {"CG-APART", gap,
         "2024年3月利润 vs 经营现金流：利润约 6000.00 元，经营活动现金流净额约 5000.00 元，差额（利润\u2212经营现金流） 1000.00 元。"
         "利润高于经营现金流，差额约 1000.00 元，钱未必都进了口袋。",
         R"({"check":"profit_cash_gap","profit":6000.0,"op_cf":5000.0,"gap":1000.0})"},
        {"CG-OUT", gap,
         "2024年3月利润 vs 经营现金流：利润约 1000.00 元，经营活动现金流净额约 -300.00 元，差额（利润\u2212经营现金流） 1300.00 元。"
         "通俗说：账面上赚钱了，但经营现金在净流出——常见于回款慢、存货积压、或应付还得多。",
         R"({"check":"profit_cash_gap","profit":1000.0,"op_cf":-300.0,"gap":1300.0})"},
        {"CG-EMPTY", gap, "还没有相关数据。2024年3月暂无利润/经营现金流可对比", R"({"check":"profit_cash_gap","hit_count":0})"},
        {"CG-CLOSE", earned,
         "今年到现在：账面净利润约 5000.00 元；经营活动现金流净额约 4500.50 元。「挣到手里」更接近经营现金流，而不只是利润。",
         R"({"check":"cash_earned","ytd_net_profit":5000.0,"ytd_op_cf":4500.5})"},
        {"CG-EMPTY", earned, "还没有相关数据。本年暂无足够数据估算「挣到手里」的钱", R"({"check":"cash_earned","hit_count":0})"},
    });
}

// Lists the vouchers that touch non-operating accounts, the highest number first. Each entry shows
// one amount and the names of its matching accounts.
TEST_F(ProfitSummaryChecksTest, NonOperatingVouchers)
{
    seedCompany("NO-FEW", [](LedgerFixture &books) {
        // The voucher's own text is empty, so the text of its line, 罚款, stands in. The two lines
        // on the same account give 100 + 50 = 150, and the account is named once.
        books.voucher("2024-03", "", {dr("5711", "营业外支出", "100", "罚款"), dr("5711", "营业外支出", "50"), cr("1002", "银行存款", "150")});
        // Two different accounts match in one voucher: the amount is 200 + 30.5 = 230.5, and the
        // names are joined in the order of the lines.
        books.voucher("2024-03", "收到赔偿", {dr("1002", "银行存款", "230.5"), cr("5301", "营业外收入", "200"), cr("6711", "其他营业外支出", "30.5")});
        // An ordinary sale in the same month, which must not appear among the hits.
        sale(books, "2024-03", "800");
    });
    seedCompany("NO-MANY", [](LedgerFixture &books) {
        // Five vouchers more than the list shows, so that the cut at 15 becomes visible.
        for (int i = 0; i < 20; ++i)
            books.voucher("2024-03", "滞纳金", {dr("5711", "营业外支出", "10"), cr("1002", "银行存款", "10")});
    });
    seedCompany("NO-NONE", [](LedgerFixture &books) { sale(books, "2024-03", "800"); });
    const char *nonOperating = R"({"check":"non_operating"})";
    expectCases({
        {"NO-FEW", nonOperating,
         "2024年3月营业外相关业务 2 笔：\n· 记-2 营业外收入、其他营业外支出：收到赔偿 约 230.50 元\n· 记-1 营业外支出：罚款 约 150.00 元",
         R"({"check":"non_operating","hit_count":2,"hits":[{"voucher":"记-2","date":"2024-03-15","resume":"收到赔偿","amount":230.5,)"
         R"("subjects":"营业外收入、其他营业外支出"},{"voucher":"记-1","date":"2024-03-15","resume":"罚款","amount":150.0,"subjects":"营业外支出"}]})"},
        {"NO-NONE", nonOperating, "还没有相关数据。2024年3月暂无营业外收入/支出相关记账", R"({"check":"non_operating","hit_count":0})"},
    });

    // The table left taxId on NO-NONE. This ledger is checked by hand because the list is long and
    // only its length and its two ends matter.
    taxId = QStringLiteral("NO-MANY");
    const AgentStepLocalResult many = check(args(nonOperating));
    // The headline has no line break before it and each entry has one, so 15 breaks mean 15
    // entries.
    EXPECT_EQ(many.message.count(QLatin1Char('\n')), 15);
    EXPECT_TRUE(many.message.startsWith(QStringLiteral("2024年3月营业外相关业务 15 笔：\n· 记-20 营业外支出：滞纳金 约 10.00 元\n")));
    // Counting down from 记-20, the fifteenth entry is 记-6; the five oldest vouchers are the ones
    // dropped.
    EXPECT_TRUE(many.message.endsWith(QStringLiteral("\n· 记-6 营业外支出：滞纳金 约 10.00 元")));
    // The count gives the entries listed, 15, and not the 20 vouchers booked.
    EXPECT_EQ(many.summary.value("hit_count").toJsonText(), "15");
    EXPECT_EQ(many.summary.value("hits").toList().size(), 15u);
}

} // namespace
