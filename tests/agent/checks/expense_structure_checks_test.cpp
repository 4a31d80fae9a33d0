/*
 * Asserts how expenses are measured against revenue and split by department, on books small enough
 * to recompute by hand. Tests first seed several companies, each holding one situation, then run a
 * table of cases that switches taxId to the wanted company before calling the check. The shared
 * taxId decides both where vouchers are written and which books are read, so it has to be set
 * before either step. Messages and JSON summaries are mostly compared as whole texts, which fixes
 * key order and number format too.
 */
#include "support/agent_ledger_fixture.h"

namespace {

// One row of a table: which seeded company to read, the full JSON arguments including the check
// id, and the two exact texts expected back.
struct ExpenseCase {
    const char *company;
    const char *args;
    QString message;
    QString summary;
};

// Each situation is a company of its own; every case runs on 2024-03 through the real runner.
class ExpenseStructureChecksTest : public AgentLedgerTest {
protected:
    void seedCompany(const char *id, std::function<void(LedgerFixture &books)> write)
    {
        // Must come before seed(), or the vouchers would land in the books of the company selected
        // before. The value stays selected afterwards, and expectCases replaces it row by row.
        taxId = QString::fromLatin1(id);
        seed(std::move(write));
    }

    void expectCases(const std::vector<ExpenseCase> &cases)
    {
        for (const ExpenseCase &c : cases) {
            taxId = QString::fromLatin1(c.company);
            const AgentStepLocalResult result = check(args(c.args));
            // These are EXPECT checks, so one failing row does not hide the rows after it. The
            // company and arguments are printed because all rows share these lines.
            EXPECT_TRUE(result.ok) << c.company << ' ' << result.message.toStdString();
            EXPECT_EQ(result.message, c.message) << c.company << ' ' << c.args;
            EXPECT_EQ(result.summary.toJsonText(), c.summary) << c.company << ' ' << c.args;
        }
    }

    // Books a balanced voucher that credits revenue and touches no expense subject, so the amount
    // is exactly the revenue it adds.
    static void sale(LedgerFixture &books, const char *period, const char *amount)
    {
        books.voucher(period, "销售", {dr("1122", "应收账款", amount), cr("5001", "主营业务收入", amount)});
    }
    // The subject code and name are free, which lets a test pick a parent subject such as 5602 or
    // a leaf such as 560201. Each call makes a voucher of its own.
    static void expense(LedgerFixture &books, const char *period, const char *code, const char *name, const char *amount)
    {
        books.voucher(period, "费用", {dr(code, name, amount), cr("1002", "银行存款", amount)});
    }
};

// Covers the three period expenses as a share of revenue, the 40 % hint, the comparison with the
// month before, and where the figures come from when the statement shows none.
TEST_F(ExpenseStructureChecksTest, ExpenseRatioAgainstRevenue)
{
    // 30 + 15 + 2 gives 47 on revenue of 100, so 47 % passes the limit and brings the hint. No
    // February books exist, so the comparison line is absent.
    seedCompany("ER-47", [](LedgerFixture &books) {
        sale(books, "2024-03", "100");
        expense(books, "2024-03", "5601", "销售费用", "30");
        expense(books, "2024-03", "5602", "管理费用", "15");
        expense(books, "2024-03", "5603", "财务费用", "2");
    });
    // Exactly 40 % must not bring the hint: the limit is exclusive. February adds a comparison of
    // 20 on 200, which is 10 %.
    seedCompany("ER-40", [](LedgerFixture &books) {
        sale(books, "2024-03", "100");
        expense(books, "2024-03", "5602", "管理费用", "40");
        sale(books, "2024-02", "200");
        expense(books, "2024-02", "5601", "销售费用", "20");
    });
    // Without revenue a ratio cannot be computed. The message prints "-" for both months, while
    // the summary keeps its numeric type and gives 0.0.
    seedCompany("ER-NOREV", [](LedgerFixture &books) {
        expense(books, "2024-03", "5602", "管理费用", "800");
        expense(books, "2024-02", "5602", "管理费用", "10");
    });
    // An administrative expense refunded within the month: the statement shows no expense at all, so
    // the three come from the vouchers' debit lines.
    seedCompany("ER-FALLBACK", [](LedgerFixture &books) {
        sale(books, "2024-03", "1000");
        expense(books, "2024-03", "5602", "管理费用", "100");
        books.voucher("2024-03", "退款", {dr("1002", "银行存款", "100"), cr("5602", "管理费用", "100")});
    });
    // One of the three on the statement: nothing is taken from the vouchers.
    seedCompany("ER-PARTIAL", [](LedgerFixture &books) {
        sale(books, "2024-03", "1000");
        expense(books, "2024-03", "5602", "管理费用", "100");
        books.voucher("2024-03", "退款", {dr("1002", "银行存款", "100"), cr("5602", "管理费用", "100")});
        expense(books, "2024-03", "5601", "销售费用", "50");
    });
    // Nothing is booked here, which is different from zero expenses beside revenue: the answer is
    // missing data, and the summary drops all amount fields.
    seedCompany("ER-EMPTY", [](LedgerFixture &) {});
    const char *ratio = R"({"check":"expense_ratio"})";
    expectCases({
        {"ER-47", ratio,
         "2024年3月营业收入 100.00 元；销售费用 30.00（30.00%），管理费用 15.00（15.00%），财务费用 2.00（2.00%）；三费合计 47.00 元，占收入 47.00%。"
         "\n提示：三费占收入超过 40%，建议结合业务看看是否偏高。",
         R"({"check":"expense_ratio","revenue":100.0,"selling":30.0,"admin":15.0,"finance":2.0,"total":47.0,"ratio":0.47})"},
        {"ER-40", ratio,
         "2024年3月营业收入 100.00 元；销售费用 0.00（0.00%），管理费用 40.00（40.00%），财务费用 0.00（0.00%）；三费合计 40.00 元，占收入 40.00%。"
         "\n对比 2024年2月：三费合计 20.00 元，占收入 10.00%。",
         R"({"check":"expense_ratio","revenue":100.0,"selling":0.0,"admin":40.0,"finance":0.0,"total":40.0,"ratio":0.4})"},
        {"ER-NOREV", ratio,
         "2024年3月营业收入 0.00 元；销售费用 0.00（-），管理费用 800.00（-），财务费用 0.00（-）；三费合计 800.00 元，占收入 -。"
         "\n提示：本期几乎没有营业收入，期间费用占比暂无法按收入计算。\n对比 2024年2月：三费合计 10.00 元，占收入 -。",
         R"({"check":"expense_ratio","revenue":0.0,"selling":0.0,"admin":800.0,"finance":0.0,"total":800.0,"ratio":0.0})"},
        {"ER-FALLBACK", ratio,
         "2024年3月营业收入 1000.00 元；销售费用 0.00（0.00%），管理费用 100.00（10.00%），财务费用 0.00（0.00%）；三费合计 100.00 元，占收入 10.00%。",
         R"({"check":"expense_ratio","revenue":1000.0,"selling":0.0,"admin":100.0,"finance":0.0,"total":100.0,"ratio":0.1})"},
        {"ER-PARTIAL", ratio,
         "2024年3月营业收入 1000.00 元；销售费用 50.00（5.00%），管理费用 0.00（0.00%），财务费用 0.00（0.00%）；三费合计 50.00 元，占收入 5.00%。",
         R"({"check":"expense_ratio","revenue":1000.0,"selling":50.0,"admin":0.0,"finance":0.0,"total":50.0,"ratio":0.05})"},
        {"ER-EMPTY", ratio, "还没有相关数据。2024年3月暂无期间费用/收入数据", R"({"check":"expense_ratio","hit_count":0})"},
    });
}

// Covers the share of single subjects, including how the threshold argument is limited and what is
// listed when no subject reaches it.
TEST_F(ExpenseStructureChecksTest, ExpenseShareOfRevenue)
{
    // Leaf subjects at 30 %, 8 % and 0.5 % of revenue; their parents are never counted.
    seedCompany("ES-MAIN", [](LedgerFixture &books) {
        // The smallest expense is booked first, so the falling order in the results has to come
        // from sorting. The total is 5 + 80 + 300 = 385, or 38.5 % of 1000.
        sale(books, "2024-03", "1000");
        expense(books, "2024-03", "560301", "财务费用-手续费", "5");
        expense(books, "2024-03", "560101", "销售费用-广告", "80");
        expense(books, "2024-03", "560201", "管理费用-工资", "300");
    });
    seedCompany("ES-NOREV", [](LedgerFixture &books) { expense(books, "2024-03", "5602", "管理费用", "800"); });
    seedCompany("ES-NONE", [](LedgerFixture &books) { sale(books, "2024-03", "1000"); });
    // The head stops right before the threshold and the total starts right after it, so each case
    // inserts the number it expects to have been applied: 5, 1 or 50.
    const QString head = QStringLiteral("2024年3月费用科目占收入（阈值 ≥");
    const QString wages = QStringLiteral("\n· 管理费用-工资(560201) 300.00 元，占收入 30.00%");
    const QString ads = QStringLiteral("\n· 销售费用-广告(560101) 80.00 元，占收入 8.00%");
    const QString fees = QStringLiteral("\n· 财务费用-手续费(560301) 5.00 元，占收入 0.50%");
    const char *hitsTwo = R"("hit_count":2,"hits":[{"class_id":"560201","class_name":"管理费用-工资","amount":300.0,"share_pct":30.0},)"
                          R"({"class_id":"560101","class_name":"销售费用-广告","amount":80.0,"share_pct":8.0}]})";
    // hit_count and hits differ on purpose. The count covers subjects that reach the threshold,
    // here none, while the list still carries the largest ones for the reader.
    const char *hitsTopThree = R"("hit_count":0,"hits":[{"class_id":"560201","class_name":"管理费用-工资","amount":300.0,"share_pct":30.0},)"
                               R"({"class_id":"560101","class_name":"销售费用-广告","amount":80.0,"share_pct":8.0},)"
                               R"({"class_id":"560301","class_name":"财务费用-手续费","amount":5.0,"share_pct":0.5}]})";
    const QString total = QStringLiteral("%）：费用合计 385.00 元，约占收入 38.50%。");
    // The threshold is held between 1 and 50 and text that is no number gives 5, so 80 becomes 50
    // and even the 30 % subject misses it. With no revenue the amounts are still listed, each with
    // a share of 0 and outside hit_count.
    expectCases({
        {"ES-MAIN", R"({"check":"expense_share","threshold_pct":"abc"})", head + "5" + total + wages + ads,
         QStringLiteral(R"({"check":"expense_share","revenue":1000.0,"expense_total":385.0,"threshold_pct":5.0,)") + hitsTwo},
        // 0.5 is raised to 1, so the 0.5 % subject stays out.
        {"ES-MAIN", R"({"check":"expense_share","threshold_pct":0.5})", head + "1" + total + wages + ads,
         QStringLiteral(R"({"check":"expense_share","revenue":1000.0,"expense_total":385.0,"threshold_pct":1.0,)") + hitsTwo},
        {"ES-MAIN", R"({"check":"expense_share","threshold_pct":80})",
         head + "50" + total + "\n未发现单科超过 50% 的科目，下列为占比最高的几项。" + wages + ads + fees,
         QStringLiteral(R"({"check":"expense_share","revenue":1000.0,"expense_total":385.0,"threshold_pct":50.0,)") + hitsTopThree},
        {"ES-NOREV", R"({"check":"expense_share"})", "2024年3月本期几乎无收入，下列为费用发生额（无法算占比）：\n· 管理费用(5602) 800.00 元，占收入 0.00%",
         R"({"check":"expense_share","revenue":0.0,"expense_total":800.0,"threshold_pct":5.0,"hit_count":0,"hits":[)"
         R"({"class_id":"5602","class_name":"管理费用","amount":800.0,"share_pct":0.0}]})"},
        {"ES-NONE", R"({"check":"expense_share"})", "还没有相关数据。2024年3月暂无期间费用科目可算占比", R"({"check":"expense_share","hit_count":0})"},
    });
}

TEST_F(ExpenseStructureChecksTest, ExpenseShareShowsTheEightLargestWhenNoneReachesTheThreshold)
{
    seedCompany("ES-MANY", [](LedgerFixture &books) {
        sale(books, "2024-03", "10000");
        // Subject i gets i * 10, so code and amount rise together: 560201 has 10 and 560210 has
        // 100. On revenue of 10000 the largest is 1 %, below the default 5 %, which forces the
        // fallback list.
        for (int i = 1; i <= 10; ++i)
            books.voucher("2024-03", "费用", {dr(QStringLiteral("5602%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("管理费用-%1").arg(i),
                                                 QString::number(i * 10)),
                                              cr("1002", "银行存款", QString::number(i * 10))});
    });
    taxId = QStringLiteral("ES-MANY");
    const AgentStepLocalResult result = check(args(R"({"check":"expense_share"})"));
    EXPECT_EQ(result.summary.value("hit_count").toJsonText(), "0");
    const OrderedJsonList hits = result.summary.value("hits").toList();
    // Must hold before front() and back() are used. Eight of ten subjects remain, from 560210 down
    // to 560203, so the amounts 20 and 10 are cut.
    ASSERT_EQ(hits.size(), 8u);
    EXPECT_EQ(hits.front().toMap().value("class_id").toJsonText(), "\"560210\"");
    EXPECT_EQ(hits.back().toMap().value("class_id").toJsonText(), "\"560203\"");
    EXPECT_EQ(result.message.count(QStringLiteral("\n· ")), 8);
    EXPECT_TRUE(result.message.contains(QStringLiteral("\n未发现单科超过 5% 的科目，下列为占比最高的几项。\n· 管理费用-10(560210) 100.00 元，占收入 1.00%")));
}

// A department is looked for in the texts of a voucher and in the subject name. What names none is
// gathered under 未标注部门, so its amount is not lost.
TEST_F(ExpenseStructureChecksTest, DepartmentsFromSummariesAndSubjectNames)
{
    seedCompany("DE-MAIN", [](LedgerFixture &books) {
        // Each debit line takes another path. The first finds its department in the line text and
        // keeps the leading 支付, the second finds it in the subject name, the third finds none. The
        // stock line names a department but is ignored, as it is neither a selling nor an
        // administrative expense.
        books.voucher("2024-03", "报销", {dr("5601", "销售费用", "500", "支付华东销售部差旅费"), dr("5602", "管理费用-财务部", "300"),
                                          dr("5602", "管理费用-办公费", "200"), dr("1405", "库存商品", "50", "仓储部"),
                                          cr("1002", "银行存款", "1050")});
        // Here the department stands only in the voucher summary, so that text has to serve lines
        // without one of their own.
        books.voucher("2024-03", "研发中心团建", {dr("5602", "管理费用", "100"), cr("1002", "银行存款", "100")});
    });
    // The hint about labelling appears when the unlabelled group is the only one. DE-MAIN has such
    // a group beside named departments and gets no hint.
    seedCompany("DE-PLAIN", [](LedgerFixture &books) { expense(books, "2024-03", "5602", "管理费用-办公费", "200"); });
    // Finance expense is outside this check, so a month holding nothing else counts as having no
    // data.
    seedCompany("DE-NONE", [](LedgerFixture &books) { expense(books, "2024-03", "5603", "财务费用", "200"); });
    const char *dept = R"({"check":"dept_expense"})";
    expectCases({
        {"DE-MAIN", dept,
         "2024年3月各部门费用汇总：\n· 支付华东销售部：销售 500.00，管理 0.00\n· 财务部：销售 0.00，管理 300.00\n· 未标注部门：销售 0.00，管理 200.00\n"
         "· 研发中心：销售 0.00，管理 100.00",
         R"({"check":"dept_expense","hit_count":4,"hits":[{"dept":"支付华东销售部","sale":500.0,"admin":0.0},{"dept":"财务部","sale":0.0,"admin":300.0},)"
         R"({"dept":"未标注部门","sale":0.0,"admin":200.0},{"dept":"研发中心","sale":0.0,"admin":100.0}]})"},
        {"DE-PLAIN", dept,
         "2024年3月各部门费用汇总：\n· 未标注部门：销售 0.00，管理 200.00\n提示：摘要/科目未标注部门时，已按「未标注部门」汇总；可在摘要写「销售部/财务部」便于归集。",
         R"({"check":"dept_expense","hit_count":1,"hits":[{"dept":"未标注部门","sale":0.0,"admin":200.0}]})"},
        {"DE-NONE", dept, "还没有相关数据。2024年3月暂无按部门可汇总的销售/管理费用", R"({"check":"dept_expense","hit_count":0})"},
    });
}

} // namespace
