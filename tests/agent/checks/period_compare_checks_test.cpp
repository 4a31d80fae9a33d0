/*
 * Runs the period_compare, consecutive_loss and expense_yoy checks against small seeded ledgers
 * and compares their message and JSON summary with exact expected text. A test first writes all
 * its companies, then runs a table of cases, each of which picks one company and one argument
 * string. The member taxId links the two halves: it names the company being seeded and later the
 * company being checked. It keeps its last value, so a check made outside the table has to set it
 * again first.
 */
#include "support/agent_ledger_fixture.h"

namespace {

// One row of a table: the ledger to read, the arguments to pass and the two outputs expected.
// Several rows may name the same company, since a case only runs a check on it.
struct CompareCase {
    const char *company;
    const char *args;
    QString message;
    // Expected JSON as UTF-8 text. It is compared as a string, so key order and number form count:
    // 3.0 and 3 would not match.
    const char *summary;
};

// Each situation is a company of its own; every case runs on 2024-03 through the real runner.
class PeriodCompareChecksTest : public AgentLedgerTest {
protected:
    // Leaves taxId on the company just written. The assignment comes before seed() so that the
    // vouchers belong to this company and not to the one before.
    void seedCompany(const char *id, std::function<void(LedgerFixture &books)> write)
    {
        taxId = QString::fromLatin1(id);
        seed(std::move(write));
    }

    // Selects the company anew for each case, so the rows do not depend on the order of seeding.
    // The EXPECT macros let the remaining rows run after a mismatch, and the streamed company and
    // arguments tell which row failed.
    void expectCases(const std::vector<CompareCase> &cases)
    {
        for (const CompareCase &c : cases) {
            taxId = QString::fromLatin1(c.company);
            const AgentStepLocalResult result = check(args(c.args));
            // Required of the "no data" rows too: a ledger without figures is an ordinary answer
            // with a message, not a failed step.
            EXPECT_TRUE(result.ok) << c.company << ' ' << result.message.toStdString();
            EXPECT_EQ(result.message, c.message) << c.company << ' ' << c.args;
            EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(c.summary)) << c.company << ' ' << c.args;
        }
    }

    // Debits receivables, so the sale raises revenue without moving the bank account. Both lines
    // carry the same amount, which keeps the voucher balanced.
    static void sale(LedgerFixture &books, const char *period, const char *amount)
    {
        books.voucher(period, "销售", {dr("1122", "应收账款", amount), cr("5001", "主营业务收入", amount)});
    }
    // The caller passes the account, so the same helper books on a four-digit subject such as 5602
    // or on a child such as 560201. The expense_yoy cases depend on that difference.
    static void expense(LedgerFixture &books, const char *period, const char *code, const char *name, const char *amount)
    {
        books.voucher(period, "费用", {dr(code, name, amount), cr("1002", "银行存款", amount)});
    }
};

// A line is reported when it moves by at least 10 % or by at least 1000. Hits with a percentage
// come first, the largest leading; those with a previous amount of zero have a null percentage and
// follow.
TEST_F(PeriodCompareChecksTest, PeriodCompareAgainstLastMonth)
{
    // Nothing is booked in February, so the expense goes from 0 to 1500 and net profit from 0 to
    // -1500. Both qualify by amount alone, because no percentage can be formed.
    seedCompany("PC-PREV0", [](LedgerFixture &books) { expense(books, "2024-03", "5602", "管理费用", "1500"); });
    // From 95 to 100 is a change of 5, about 5.3 %, which is below both limits. The summary then
    // carries a count of zero and neither hits nor previous_period.
    seedCompany("PC-SMALL", [](LedgerFixture &books) {
        sale(books, "2024-02", "95");
        sale(books, "2024-03", "100");
    });
    // 4850 - 5000 = -150, or -3.0 %, misses both general limits. The three focus values on this
    // ledger give three answers: "revenue" reports the fall, "income" finds nothing notable, and "
    // EXPENSE " is trimmed and lower-cased, then answers that there is no data because no expense
    // was booked.
    seedCompany("PC-REV", [](LedgerFixture &books) {
        sale(books, "2024-02", "5000");
        sale(books, "2024-03", "4850");
    });
    // February nets 1000 - 1000 = 0 and March 1200 - 2000 - 500 = -1300. Net profit therefore has
    // no percentage and comes last, although its difference is the largest of the three hits.
    seedCompany("PC-UP", [](LedgerFixture &books) {
        sale(books, "2024-02", "1000");
        sale(books, "2024-03", "1200");
        expense(books, "2024-02", "5602", "管理费用", "1000");
        expense(books, "2024-03", "5602", "管理费用", "2000");
        expense(books, "2024-03", "5601", "销售费用", "500");
    });
    expectCases({
        // No previous amount: a finding without a percentage; equal keys keep the statement's order.
        {"PC-PREV0", R"({"check":"period_compare"})",
         "2024年3月相对 2024年2月 的费用/收入异动：\n· 管理费用：本期 1500.00，上期 0.00，差异 1500.00（上期为 0，无法算比例）\n"
         "· 净利润：本期 -1500.00，上期 0.00，差异 -1500.00（上期为 0，无法算比例）",
         R"({"check":"period_compare","hit_count":2,"focus":"all","previous_period":"2024-02","hits":[)"
         R"({"name":"管理费用","current":1500.0,"previous":0.0,"delta":1500.0,"pct":null},)"
         R"({"name":"净利润","current":-1500.0,"previous":0.0,"delta":-1500.0,"pct":null}]})"},
        {"PC-SMALL", R"({"check":"period_compare"})", "2024年3月相对 2024年2月，主要损益项目暂无显著异动（阈值：变动≥10% 或金额差≥1000 元）。",
         R"({"check":"period_compare","hit_count":0,"focus":"all"})"},
        // A fall of 150 (3 %) counts only under the focus "revenue".
        {"PC-REV", R"({"check":"period_compare","focus":"revenue"})",
         "通俗说：本期收入比上月少了 150.00 元（约降 3.0%）。\n2024年3月相对 2024年2月 的费用/收入异动：\n· 营业收入：本期 4850.00，上期 5000.00，差异 -150.00，约 -3.0%",
         R"({"check":"period_compare","hit_count":1,"focus":"revenue","previous_period":"2024-02","hits":[)"
         R"({"name":"营业收入","current":4850.0,"previous":5000.0,"delta":-150.0,"pct":-3.0}]})"},
        {"PC-REV", R"({"check":"period_compare","focus":"income"})", "2024年3月相对 2024年2月，主要损益项目暂无显著异动（阈值：变动≥10% 或金额差≥1000 元）。",
         R"({"check":"period_compare","hit_count":0,"focus":"income"})"},
        {"PC-REV", R"({"check":"period_compare","focus":" EXPENSE "})", "还没有相关数据。2024年3月与 2024年2月 暂无利润表数据可对比",
         R"({"check":"period_compare","hit_count":0,"focus":"expense"})"},
        {"PC-UP", R"({"check":"period_compare","focus":" EXPENSE "})",
         "2024年3月相对 2024年2月 的费用/收入异动：\n· 管理费用：本期 2000.00，上期 1000.00，差异 1000.00，约 100.0%",
         R"({"check":"period_compare","hit_count":1,"focus":"expense","previous_period":"2024-02","hits":[)"
         R"({"name":"管理费用","current":2000.0,"previous":1000.0,"delta":1000.0,"pct":100.0}]})"},
        // Revenue up 20 %: the plain sentence names the rise; the larger percentage leads. Selling
        // expense of 500 after none is below both thresholds.
        {"PC-UP", R"({"check":"period_compare"})",
         "通俗说：本期收入比上月多了 200.00 元（约增 20.0%）。\n2024年3月相对 2024年2月 的费用/收入异动：\n"
         "· 管理费用：本期 2000.00，上期 1000.00，差异 1000.00，约 100.0%\n"
         "· 营业收入：本期 1200.00，上期 1000.00，差异 200.00，约 20.0%\n"
         "· 净利润：本期 -1300.00，上期 0.00，差异 -1300.00（上期为 0，无法算比例）",
         R"({"check":"period_compare","hit_count":3,"focus":"all","previous_period":"2024-02","hits":[)"
         R"({"name":"管理费用","current":2000.0,"previous":1000.0,"delta":1000.0,"pct":100.0},)"
         R"({"name":"营业收入","current":1200.0,"previous":1000.0,"delta":200.0,"pct":20.0},)"
         R"({"name":"净利润","current":-1300.0,"previous":0.0,"delta":-1300.0,"pct":null}]})"},
    });
}

// The streak counts losing months backwards from March and ends at the first month that is not a
// loss, while loss_months counts the losses in the whole window. The months are listed newest
// first.
TEST_F(PeriodCompareChecksTest, ConsecutiveLossStreaks)
{
    // January +300, February -50, March -100: the streak is 2 and ends at January. The case passes
    // a look-back of 2.9, which is reported as 3 and covers exactly these three months.
    seedCompany("CL-TWO", [](LedgerFixture &books) {
        sale(books, "2024-01", "300");
        expense(books, "2024-02", "5602", "管理费用", "50");
        expense(books, "2024-03", "5602", "管理费用", "100");
    });
    // Two losses followed by a profit in March: the streak is 0 although loss_months is 2, so
    // hit_count is 0 as well. The look-back arrives as the string "3" and is accepted like a
    // number.
    seedCompany("CL-RECOVER", [](LedgerFixture &books) {
        expense(books, "2024-01", "5602", "管理费用", "10");
        expense(books, "2024-02", "5602", "管理费用", "20");
        sale(books, "2024-03", "100");
    });
    // A cash withdrawal moves money between two asset accounts and touches no profit account. The
    // ledger has a voucher but no profit figures, which gives the "no data" answer instead of
    // twelve even months.
    seedCompany("CL-FLAT", [](LedgerFixture &books) {
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
    });
    expectCases({
        {"CL-TWO", R"({"check":"consecutive_loss","lookback":2.9})",
         "2024年3月连续亏损检查（回看 3 个月）：已连续亏损 2 个月，建议盯一下下月能否扭亏。\n近况：2024年3月 亏 -100.00；2024年2月 亏 -50.00；2024年1月 盈 300.00",
         R"({"check":"consecutive_loss","lookback":3,"streak":2,"loss_months":2,"hit_count":2,"months":[)"
         R"({"period":"2024-03","profit":-100.0,"loss":true},{"period":"2024-02","profit":-50.0,"loss":true},{"period":"2024-01","profit":300.0,"loss":false}]})"},
        {"CL-RECOVER", R"({"check":"consecutive_loss","lookback":"3"})",
         "2024年3月连续亏损检查（回看 3 个月）：当前月末未处于连续亏损状态（近 3 个月中有 2 个月亏损）。\n近况：2024年3月 盈 100.00；2024年2月 亏 -20.00；2024年1月 亏 -10.00",
         R"({"check":"consecutive_loss","lookback":3,"streak":0,"loss_months":2,"hit_count":0,"months":[)"
         R"({"period":"2024-03","profit":100.0,"loss":false},{"period":"2024-02","profit":-20.0,"loss":true},{"period":"2024-01","profit":-10.0,"loss":true}]})"},
        {"CL-FLAT", R"({"check":"consecutive_loss"})", "还没有相关数据。近 12 个月暂无足够利润数据判断是否连续亏损",
         R"({"check":"consecutive_loss","hit_count":0,"streak":0})"},
    });

    // The table above ended on CL-FLAT, so the company has to be chosen again before this direct
    // call.
    taxId = QStringLiteral("CL-TWO");
    const AgentStepLocalResult longest = check(args(R"({"check":"consecutive_loss","lookback":"30"})"));
    // A look-back of 30 is cut to 24, the longest window the check reports.
    EXPECT_EQ(longest.summary.value("lookback").toJsonText(), "24");
    // Months before the first voucher still get an entry, so the list has the full length of the
    // window.
    EXPECT_EQ(longest.summary.value("months").toList().size(), 24u);
    // The message stops after the six newest months, October 2023 being the last, while the
    // summary keeps all 24. Months without vouchers read as even with 0.00.
    EXPECT_TRUE(longest.message.endsWith(QStringLiteral("近况：2024年3月 亏 -100.00；2024年2月 亏 -50.00；2024年1月 盈 300.00；"
                                                        "2023年12月 平 0.00；2023年11月 平 0.00；2023年10月 平 0.00")));
}

// What the risk overview reads when it runs the check with no arguments: a look-back of 12 months,
// integers for the streak and the count, no count below a streak of 2.
TEST_F(PeriodCompareChecksTest, ConsecutiveLossWithEmptyArgumentsAsTheRiskOverviewRunsIt)
{
    // Counting March 2024 as the first month, April 2023 is the twelfth. The profit of 10 sits on
    // that edge, so a window one month too short would lose it.
    seedCompany("CL-ONE", [](LedgerFixture &books) {
        expense(books, "2024-03", "5602", "管理费用", "100");
        sale(books, "2023-04", "10");
    });
    taxId = QStringLiteral("CL-ONE");
    const AgentStepLocalResult result = check("consecutive_loss");
    // Only the first line, the verdict, is compared; the line with the recent months is left out.
    EXPECT_EQ(result.message.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("2024年3月连续亏损检查（回看 12 个月）：本月亏损，但尚未形成连续亏损（上月未亏或持平）。"));
    // Together with the endsWith below, this pins the fixed keys and the oldest month and leaves
    // the entries between them unchecked.
    const QString head = R"({"check":"consecutive_loss","lookback":12,"streak":1,"loss_months":1,"hit_count":0,"months":[)";
    EXPECT_TRUE(result.summary.toJsonText().startsWith(head)) << result.summary.toJsonText().toStdString();
    EXPECT_TRUE(result.summary.toJsonText().endsWith(R"({"period":"2023-04","profit":10.0,"loss":false}]})"));
}

// Compares expense accounts without children with the same month a year earlier. An account is
// reported from a change of 30 % or a difference of 3000. Unlike in period_compare, the hit
// without a percentage leads the list here.
TEST_F(PeriodCompareChecksTest, ExpenseSubjectsAgainstTheSameMonthLastYear)
{
    // Office costs double and are reported. Rent goes from 5000 to 5200, only 4 % and 200, and is
    // left out. Advertising has no earlier amount but qualifies with its 5000.
    seedCompany("EY-MAIN", [](LedgerFixture &books) {
        expense(books, "2024-03", "560201", "管理费用-办公费", "2000");
        expense(books, "2023-03", "560201", "管理费用-办公费", "1000");
        expense(books, "2024-03", "560202", "管理费用-房租", "5200");
        expense(books, "2023-03", "560202", "管理费用-房租", "5000");
        // The parent 5601 carries 6000 against nothing, but only its children are compared.
        expense(books, "2024-03", "560101", "销售费用-广告费", "5000");
        // No amount last year means no percentage, and 1000 is below 3000, so this account stays
        // out of the hits.
        expense(books, "2024-03", "560102", "销售费用-运输费", "1000");
        // Booked only a year ago, it still has a row this month (its balance is never carried): a
        // fall of 100 %, after the office costs with the same percentage and a larger difference.
        expense(books, "2023-03", "560301", "财务费用-手续费", "300");
    });
    // Booked on 5602 itself, which has no children in this ledger and so counts as a leaf. The
    // rise of 200 is 4 % and below both limits.
    seedCompany("EY-QUIET", [](LedgerFixture &books) {
        expense(books, "2024-03", "5602", "管理费用", "5200");
        expense(books, "2023-03", "5602", "管理费用", "5000");
    });
    // A sale alone leaves no expense account to compare, which gives the "no data" answer and not
    // the "nothing notable" one. The summary names the compared month in both.
    seedCompany("EY-NONE", [](LedgerFixture &books) { sale(books, "2024-03", "100"); });
    const char *yoy = R"({"check":"expense_yoy"})";
    expectCases({
        {"EY-MAIN", yoy,
         "2024年3月费用科目同比（对照 2023年3月）异常 3 项：\n· 销售费用-广告费(560101)：本期 5000.00 / 去年同期 0.00，差 5000.00（去年同期为 0）\n"
         "· 管理费用-办公费(560201)：本期 2000.00 / 去年同期 1000.00，差 1000.00，约 100.0%\n"
         "· 财务费用-手续费(560301)：本期 0.00 / 去年同期 300.00，差 -300.00，约 -100.0%",
         R"({"check":"expense_yoy","yoy_period":"2023-03","hit_count":3,"hits":[)"
         R"({"class_id":"560101","class_name":"销售费用-广告费","current":5000.0,"previous":0.0,"delta":5000.0,"pct":null},)"
         R"({"class_id":"560201","class_name":"管理费用-办公费","current":2000.0,"previous":1000.0,"delta":1000.0,"pct":100.0},)"
         R"({"class_id":"560301","class_name":"财务费用-手续费","current":0.0,"previous":300.0,"delta":-300.0,"pct":-100.0}]})"},
        {"EY-QUIET", yoy, "2024年3月相对 2023年3月，费用/成本叶子科目暂无显著同比异动（阈值：变动≥30% 或差额≥3000 元）。",
         R"({"check":"expense_yoy","hit_count":0,"yoy_period":"2023-03"})"},
        {"EY-NONE", yoy, "还没有相关数据。2024年3月暂无费用科目可做同比", R"({"check":"expense_yoy","hit_count":0,"yoy_period":"2023-03"})"},
    });
}

} // namespace
