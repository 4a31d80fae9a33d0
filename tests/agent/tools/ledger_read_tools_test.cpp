/*
 * Checks the tools that answer questions from the books: subject balances, statement lines,
 * available cash, money owed and vouchers. Each test seeds a small ledger whose totals can be
 * added up by hand, runs a tool through the executor and compares both the sentence for the user
 * and the JSON summary. Successful answers mostly go through expectAnswers, which insists on ok
 * and an empty error code, while refusals are compared as whole results. Larger ledgers test the
 * cut-offs, where summary and message may show different numbers of entries. The question set on
 * the fixture matters as well, because some empty answers quote it.
 */
#include "agent_tools_fixture.h"
#include "agent/tools/ledger_read_answers.h"
#include "agent/queries/local_agent_ledger_query.h"

#include <QJsonArray>

#include <functional>
#include <iterator>

namespace {

class LedgerReadToolsTest : public AgentToolsTest {
protected:
    AgentStepLocalResult runTool(const char *tool, const char *argsJson, const QString &period = QStringLiteral("2024-03"))
    {
        // The company is fixed here, so the test without one calls runStep itself. An empty period
        // is passed on unchanged, which the voucher test uses to search more than one month.
        return runStep(AgentJobStep{.tool = tool, .args = args(argsJson)}, company(), period);
    }

    // args and summary are bare pointers, so text assembled at run time has to stay alive in a
    // named std::string until expectAnswers returns. That is why the tests below keep such
    // variables.
    struct Case {
        const char *why;
        const char *args;
        QString message;
        const char *summary;
    };

    // One call covers one period. Tests that need a second month make a second call.
    void expectAnswers(const char *tool, std::initializer_list<Case> cases, const QString &period = QStringLiteral("2024-03"))
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.why);
            const AgentStepLocalResult result = runTool(tool, c.args, period);
            EXPECT_TRUE(result.ok);
            EXPECT_EQ(result.message, c.message);
            // Compared as text, so key order and number format count too: 1000.0 and 1000 would
            // differ.
            EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(c.summary));
            EXPECT_EQ(result.errorCode, "");
        }
    }
};

TEST_F(LedgerReadToolsTest, ArgumentReaders)
{
    using E = LocalAgentExecutor;
    // Full-width and ordinary commas, the mark 、 and blanks all separate names. The trailing comma
    // and the doubled separators add no empty entries.
    EXPECT_EQ(LocalAgentLedgerQuery::stringList(QJsonValue(" 应收账款，应付账款 银行存款、 其他, ")),
              QStringList({"应收账款", "应付账款", "银行存款", "其他"}));
    // In an array the elements are turned into text and trimmed: the number 2202 and the value
    // true become strings, and the empty one is dropped.
    EXPECT_EQ(LocalAgentLedgerQuery::stringList(QJsonArray{" 1122 ", 2202, "", true}), QStringList({"1122", "2202", "true"}));
    // A bare number is neither text nor an array, so it gives an empty list. The class_ids case in
    // the next test relies on this.
    EXPECT_EQ(LocalAgentLedgerQuery::stringList(QJsonValue(1122)), QStringList());
    // The single class_id comes first, then the codes of class_ids that are not there yet: 1122 is
    // taken once and the repeated 2202 once.
    EXPECT_EQ(E::_parseClassIds(args(R"({"class_id": 1122, "class_ids": ["2202", "1122", "2202"]})")),
              QStringList({"1122", "2202"}));
    // A blank class_id counts as absent, so together with an unusable class_ids no code is left.
    EXPECT_EQ(E::_parseClassIds(args(R"({"class_id": " ", "class_ids": 1122})")), QStringList());
}

TEST_F(LedgerReadToolsTest, SubjectBalanceQuery)
{
    // 1002 is a parent without a name of its own (the chart does not know it).
    seed([](LedgerFixture &books) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "1000"), cr("6001", "主营业务收入", "1000")});
        books.voucher("2024-03", "采购", {dr("1403", "原材料", "300"), cr("2202", "应付账款", "300")});
        // Posted to the child alone. The parent 1002 still gets a row with the child's 500, which
        // the code searches below expect.
        books.voucher("2024-03", "存款", {dr("100201", "银行存款-工商银行", "500"), cr("1001", "库存现金", "500")});
        // The amount is below one cent and rounds to 0.0, yet it creates a row. That allows a hit
        // without a balance to be told apart from no hit.
        books.voucher("2024-03", "尾差", {dr("1221", "其他应收款", "0.005"), cr("4001", "实收资本", "0.005")});
    });
    // Quoted by the answer to the keyword that finds nothing. The other answers here do not
    // mention it.
    question = QStringLiteral("应收还剩多少");
    const char *receivable = R"({"class_id":"1122","class_name":"应收账款","ending_balance":1000.0,"period_debit":1000.0,"period_credit":0.0,"level":1})";
    // Balances are debit minus credit, so a payable of 300 is expected as -300.0.
    const char *payable = R"({"class_id":"2202","class_name":"应付账款","ending_balance":-300.0,"period_debit":0.0,"period_credit":300.0,"level":1})";
    const char *bankLeaf = R"({"class_id":"100201","class_name":"银行存款-工商银行","ending_balance":500.0,"period_debit":500.0,"period_credit":0.0,"level":2})";
    // Joins a head, the hits and an optional tail into the expected JSON. It returns std::string
    // because the cases store pointers: the results are kept in the variables below, which outlive
    // the calls that read them.
    const auto summary = [](const char *head, std::initializer_list<const char *> hits, const char *tail = "") {
        QStringList joined;
        for (const char *hit : hits)
            joined << QString::fromUtf8(hit);
        return QString(QString::fromUtf8(head) + "[" + joined.join(",") + "]" + tail + R"(,"tool":"subject_balance_query"})").toStdString();
    };
    const std::string threeNames = summary(R"({"keyword":"","class_ids":[],"class_names":["应收账款","应付账款","银行存款"],"hit_count":3,"hits":)",
                                           {receivable, payable, bankLeaf});
    const std::string oneCode = summary(R"({"keyword":"","class_ids":["1122"],"class_names":[],"hit_count":1,"hits":)", {receivable});
    // The asked code 1002 has a row, so its child 100201 is left out even though it begins with
    // the same digits. The amount is the child's 500, carried up to the parent.
    const std::string exactCode = summary(R"({"keyword":"","class_ids":["1002"],"class_names":[],"hit_count":1,"hits":)",
                                          {R"({"class_id":"1002","class_name":"","ending_balance":500.0,"period_debit":500.0,"period_credit":0.0,"level":1})"});
    // No row has the code 100, so it is used as a prefix. Parent and child both appear, which
    // means the same 500 is listed twice; the hits are not meant to be added up.
    const std::string prefix = summary(
        R"({"keyword":"","class_ids":["100"],"class_names":[],"hit_count":3,"hits":)",
        {R"({"class_id":"1001","class_name":"库存现金","ending_balance":-500.0,"period_debit":0.0,"period_credit":500.0,"level":1})",
         R"({"class_id":"1002","class_name":"","ending_balance":500.0,"period_debit":500.0,"period_credit":0.0,"level":1})", bankLeaf});
    const std::string twoCodes = summary(R"({"keyword":"","class_ids":["1122","2202"],"class_names":[],"hit_count":2,"hits":)",
                                         {receivable, payable});
    // The summary repeats the keyword 原材 although it played no part: the name had already found a
    // row, and 1403 is not among the hits.
    const std::string keywordIgnored = summary(R"({"keyword":"原材","class_ids":[],"class_names":["应付账款"],"hit_count":1,"hits":)", {payable});
    const std::string keywordAlone = summary(
        R"({"keyword":"原材","class_ids":[],"class_names":[],"hit_count":1,"hits":)",
        {R"({"class_id":"1403","class_name":"原材料","ending_balance":300.0,"period_debit":300.0,"period_credit":0.0,"level":1})"});
    const std::string nameOfLeaf = summary(R"({"keyword":"","class_ids":[],"class_names":["银行存款-工商银行"],"hit_count":1,"hits":)", {bankLeaf});
    // One hit and still no_balance true, because the rounded amounts are all zero. The message
    // then says that the subject has no balance.
    const std::string halfCent = summary(
        R"({"keyword":"","class_ids":["1221"],"class_names":[],"hit_count":1,"hits":)",
        {R"({"class_id":"1221","class_name":"其他应收款","ending_balance":0.0,"period_debit":0.0,"period_credit":0.0,"level":1})"},
        R"(,"no_balance":true)");
    // An asked code without rows is reported as having no balance, while an unknown keyword below
    // is reported as not found. The flag no_balance tells the two apart.
    const std::string unknownCode = summary(R"({"keyword":"","class_ids":["9999"],"class_names":[],"hit_count":0,"hits":)", {}, R"(,"no_balance":true)");
    const std::string unknownKeyword = summary(R"({"keyword":"咨询","class_ids":[],"class_names":[],"hit_count":0,"hits":)", {}, R"(,"no_balance":false)");

    // Ends without a full stop because the cases add it themselves, some with details after it.
    const QString receivableHead = "2024年3月「应收账款」(1122) 期末余额 1000.00 元（本期借方 1000.00，贷方 0.00）";
    // The first hit makes the sentence with period debit and credit, and further hits follow after
    // 明细 with code and balance only. Hits are ordered by level before code, so 2202 on level 1
    // stands ahead of 100201 on level 2.
    expectAnswers("subject_balance_query", {
        {"three names, parents first; the nameless parent 1002 is not found by name",
         R"({"class_names": "应收账款，应付账款 银行存款"})",
         receivableHead + "。\n明细：应付账款(2202) 余额 -300.00 元；银行存款-工商银行(100201) 余额 500.00 元。", threeNames.c_str()},
        {"class_id as a number; class_ids as a number reads as none", R"({"class_id": 1122, "class_ids": 1002})",
         receivableHead + "。", oneCode.c_str()},
        {"a code with a row of its own finds that row only", R"({"class_id": "1002"})",
         "2024年3月「」(1002) 期末余额 500.00 元（本期借方 500.00，贷方 0.00）。", exactCode.c_str()},
        {"a code without a row finds every code it begins", R"({"class_id": "100"})",
         "2024年3月「库存现金」(1001) 期末余额 -500.00 元（本期借方 0.00，贷方 500.00）。\n明细：(1002) 余额 500.00 元；"
         "银行存款-工商银行(100201) 余额 500.00 元。",
         prefix.c_str()},
        {"class_id with class_ids asks each code once", R"({"class_id": "1122", "class_ids": ["1122", "2202"]})",
         receivableHead + "。\n明细：应付账款(2202) 余额 -300.00 元。", twoCodes.c_str()},
        {"a keyword is ignored when a name found something", R"({"class_name": "应付账款", "q": "原材"})",
         "2024年3月「应付账款」(2202) 期末余额 -300.00 元（本期借方 0.00，贷方 300.00）。", keywordIgnored.c_str()},
        {"a keyword alone", R"({"keyword": "原材"})",
         "2024年3月「原材料」(1403) 期末余额 300.00 元（本期借方 300.00，贷方 0.00）。", keywordAlone.c_str()},
        {"an asked name containing a row's name finds it; a nameless row is never found by name",
         R"({"class_names": ["银行存款-工商银行"]})",
         "2024年3月「银行存款-工商银行」(100201) 期末余额 500.00 元（本期借方 500.00，贷方 0.00）。", nameOfLeaf.c_str()},
        {"a half cent is no amount", R"({"class_id": "1221"})", "2024年3月「其他应收款」该科目没有余额。", halfCent.c_str()},
        {"an asked code without rows", R"({"class_id": "9999"})", "2024年3月「9999」该科目没有余额。", unknownCode.c_str()},
        {"a keyword without rows", R"({"keyword": "咨询"})",
         "按您的问题「应收还剩多少」，本地还没有相关数据。2024年3月账上没找到叫「咨询」的科目。", unknownKeyword.c_str()},
    });

    // A keyword of blanks is no keyword, and with no code or name either the tool has nothing to
    // search for. It must refuse and not list all subjects.
    EXPECT_EQ(runTool("subject_balance_query", R"({"keyword": "  "})"),
              (AgentStepLocalResult{.ok = false, .message = "请说明要查询的科目名称或编码，例如「应收账款」",
                                    .summary = {{"tool", "subject_balance_query"}}, .errorCode = "exec_failed"}));
}

TEST_F(LedgerReadToolsTest, SubjectBalanceQueryShowsFifteenOfTwentyHits)
{
    seed([](LedgerFixture &books) {
        for (int i = 1; i <= 20; ++i) {
            // Padding to two digits gives 660201 to 660220, so the order by code is also the order
            // of i. Without it 660210 would have the same shape as a deeper code of another item
            // and the fifteenth hit would be hard to predict.
            const QString code = QStringLiteral("6602%1").arg(i, 2, 10, QLatin1Char('0'));
            books.voucher("2024-03", "费用", {dr(code, QStringLiteral("项目%1").arg(i), QString::number(i)), cr("1001", "库存现金", QString::number(i))});
        }
    });
    const AgentStepLocalResult result = runTool("subject_balance_query", R"({"keyword": "项目"})");
    // The count is taken before the cut, 20, while the list below stops at 15. The parent 6602 is
    // not among them, as its name does not contain the keyword.
    EXPECT_EQ(result.summary.value("hit_count").toInteger(), 20);
    const OrderedJsonList &hits = result.summary.value("hits").toList();
    ASSERT_EQ(hits.size(), 15u);
    EXPECT_EQ(hits.back().toMap().value("class_id").toText(), "660215");
    QStringList details;
    // The message names nine subjects: the first in the opening sentence and items 2 to 9 as
    // details. The first arg call fills both places marked %1, for i = 3 the name 项目3 and the
    // amount 3.00, and the second fills the padded code 03.
    for (int i = 2; i <= 9; ++i)
        details << QStringLiteral("项目%1(6602%2) 余额 %1.00 元").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(result.message, QString("2024年3月「项目1」(660201) 期末余额 1.00 元（本期借方 1.00，贷方 0.00）。\n明细：" + details.join("；") + "。"));
}

TEST_F(LedgerReadToolsTest, ReportQuery)
{
    // 应收账款: 200 at the start of the year, 250 at the start of March, 1250 at its end.
    seed([](LedgerFixture &books) {
        // Booked in the year before, so it appears in the year-start column of the balance sheet
        // and in no income figure of 2024.
        books.voucher("2023-12", "投入", {dr("1122", "应收账款", "200"), cr("4001", "实收资本", "200")});
        // Makes the two income columns differ: March alone is 1000, and the year to date is 50 +
        // 1000 = 1050.
        books.voucher("2024-02", "销售", {dr("1122", "应收账款", "50"), cr("6001", "主营业务收入", "50")});
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "1000"), cr("6001", "主营业务收入", "1000")});
    });
    question = QStringLiteral("现金流怎么样");
    const QString revenueLine = "一、营业收入这个月 1000.00 元，今年累计 1050.00 元";
    // Operating profit, total profit and net profit share this text, because no cost or tax is
    // booked and all three equal the income.
    const QString profitLine = "这个月 1000.00 元，今年累计 1050.00 元";
    // The type is trimmed and put in lower case before use, so BS is returned as bs. The argument
    // names type and q work in place of report_type and keyword. One hit gives a single sentence,
    // several give a list. A line of zeros such as 消费税 is shown when its keyword asks for it, but
    // is left out when there is no keyword.
    expectAnswers("report_query", {
        {"an unlisted word selects the income statement and is kept", R"({"report_type": "profit", "keyword": "营业收入"})",
         "2024年3月：" + revenueLine + "。",
         R"({"report_type":"profit","keyword":"营业收入","hit_count":1,"hits":[{"name":"一、营业收入","row_no":1,)"
         R"("period_amount":1000.0,"ytd_amount":1050.0}],"tool":"report_query"})"},
        {"without a keyword: lines with amounts and the bold totals", "{}",
         "2024年3月利润表查到这些：\n· " + revenueLine + "\n· 二、营业利润（亏损以“-”号填列）" + profitLine
             + "\n· 三、利润总额（亏损总额以“-”号填列）" + profitLine + "\n· 四、净利润（净亏损以“-”号填列）" + profitLine,
         R"({"report_type":"income","keyword":"","hit_count":4,"hits":[)"
         R"({"name":"一、营业收入","row_no":1,"period_amount":1000.0,"ytd_amount":1050.0},)"
         R"({"name":"二、营业利润（亏损以“-”号填列）","row_no":21,"period_amount":1000.0,"ytd_amount":1050.0},)"
         R"({"name":"三、利润总额（亏损总额以“-”号填列）","row_no":30,"period_amount":1000.0,"ytd_amount":1050.0},)"
         R"({"name":"四、净利润（净亏损以“-”号填列）","row_no":32,"period_amount":1000.0,"ytd_amount":1050.0}],"tool":"report_query"})"},
        {"a statement line keeps its leading blanks", R"({"q": "消费税"})",
         "2024年3月：    其中：消费税这个月 0.00 元，今年累计 0.00 元。",
         R"({"report_type":"income","keyword":"消费税","hit_count":1,"hits":[{"name":"    其中：消费税","row_no":4,)"
         R"("period_amount":0.0,"ytd_amount":0.0}],"tool":"report_query"})"},
        {"a balance-sheet line: trimmed, with the year-start column", R"({"type": "BS", "keyword": "应收账款"})",
         "2024年3月：应收账款现在是 1250.00 元（年初 200.00 元）。",
         R"({"report_type":"bs","keyword":"应收账款","hit_count":1,"hits":[{"name":"应收账款","row_no":4,"ending":1250.0,)"
         R"("opening":200.0}],"tool":"report_query"})"},
        {"nothing matches the keyword", R"({"type": " CashFlow ", "keyword": "利息收入"})",
         "按您的问题「现金流怎么样」，本地还没有相关数据。2024年3月的现金流量表里，没找到跟「利息收入」对应的数字。",
         R"({"report_type":"cashflow","keyword":"利息收入","hit_count":0,"hits":[],"tool":"report_query"})"},
    });
    // June 2022 lies before the first voucher, so no line has an amount. The answer is still ok
    // and consists of the heading and its line break.
    expectAnswers("report_query", {
        {"a balance sheet without amounts lists nothing", R"({"report_type": "balance"})", "2022年6月资产负债表查到这些：\n",
         R"({"report_type":"balance","keyword":"","hit_count":0,"hits":[],"tool":"report_query"})"},
    }, "2022-06");

    // 23 cash flow lines name 现金: twelve are shown.
    const AgentStepLocalResult many = runTool("report_query", R"({"type": " CashFlow ", "keyword": "现金"})");
    EXPECT_EQ(many.summary.value("report_type").toText(), "cashflow");
    // All matches are counted, while the summary and the message both stop at twelve.
    EXPECT_EQ(many.summary.value("hit_count").toInteger(), 23);
    EXPECT_EQ(many.summary.value("hits").toList().size(), 12u);
    const QStringList lines = many.message.split('\n');
    // One heading plus twelve lines.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "2024年3月现金流量表查到这些：");
    EXPECT_EQ(lines[1], "· 一、经营活动产生的现金流量：这个月 0.00 元，今年累计 0.00 元");

    // An invalid month is a failed query and not an empty statement: ok is false and the reason
    // follows the tool's own prefix.
    EXPECT_EQ(runTool("report_query", "{}", "2024-13"),
              (AgentStepLocalResult{.ok = false, .message = "报表查询失败：请选择有效的会计期间",
                                    .summary = {{"tool", "report_query"}}, .errorCode = "exec_failed"}));
}

TEST_F(LedgerReadToolsTest, CashBalanceByBank)
{
    struct Scenario {
        const char *why;
        // Held as a function so that the ledger is filled later, inside the loop, once the
        // scenario has its own company.
        std::function<void(LedgerFixture &)> books;
        QString message;
        const char *summary;
    };
    // Puts an amount on a money account against paid-in capital, which is not a money account, so
    // the total rises by exactly that amount.
    const auto money = [](LedgerFixture &books, const QString &code, const QString &name, const QString &amount) {
        books.voucher("2024-03", "资金", {dr(code, name, amount), cr("4001", "实收资本", amount)});
    };
    // The first scenario gives 80 + 500 = 580; the account with 200 in and 200 out ends at zero
    // and is not listed. In the second the parent's own 100 is not added, because only accounts
    // without children count. In the overdraft 10 - 10 = 0, yet both accounts are listed, since
    // neither is zero by itself. A single account gets the wording 都在 and no list of details.
    const Scenario scenarios[] = {
        {"cash and two bank accounts, one of them empty",
         [&](LedgerFixture &books) {
             money(books, "1001", "库存现金", "80");
             money(books, "100201", "银行存款-工商银行", "500");
             books.voucher("2024-03", "转存", {dr("100202", "银行存款—建设银行", "200"), cr("100202", "银行存款—建设银行", "200")});
         },
         "2024年3月账上可用资金一共 580.00 元。\n其中：库存现金 80.00 元；工商银行 500.00 元。",
         R"({"period":"2024-03","total":580.0,"cash":80.0,"bank":500.0,"other_monetary":0.0,"details":[)"
         R"({"label":"库存现金","class_id":"1001","ending_balance":80.0},{"label":"工商银行","class_id":"100201","ending_balance":500.0}],)"
         R"("detail_count":2,"tool":"cash_balance_by_bank"})"},
        {"100 on 1002 beside 300 on its child counts 300; a leaf named 银行存款",
         [&](LedgerFixture &books) {
             money(books, "1002", "银行存款", "100");
             money(books, "100201", "银行存款", "300");
         },
         "2024年3月账上可用资金一共 300.00 元，都在银行存款。",
         R"({"period":"2024-03","total":300.0,"cash":0.0,"bank":300.0,"other_monetary":0.0,"details":[)"
         R"({"label":"银行存款","class_id":"100201","ending_balance":300.0}],"detail_count":1,"tool":"cash_balance_by_bank"})"},
        {"a nameless other monetary fund",
         [&](LedgerFixture &books) { money(books, "101201", "", "50"); },
         "2024年3月账上可用资金一共 50.00 元，都在其他货币资金。",
         R"({"period":"2024-03","total":50.0,"cash":0.0,"bank":0.0,"other_monetary":50.0,"details":[)"
         R"({"label":"其他货币资金","class_id":"101201","ending_balance":50.0}],"detail_count":1,"tool":"cash_balance_by_bank"})"},
        {"an overdraft lowers the total to 0",
         [&](LedgerFixture &books) {
             money(books, "100201", "银行存款_工商银行", "10");
             books.voucher("2024-03", "透支", {dr("6602", "管理费用", "10"), cr("100202", "其他货币资金-建设银行", "10")});
         },
         "2024年3月账上可用资金一共 0.00 元。\n其中：工商银行 10.00 元；建设银行 -10.00 元。",
         R"({"period":"2024-03","total":0.0,"cash":0.0,"bank":0.0,"other_monetary":0.0,"details":[)"
         R"({"label":"工商银行","class_id":"100201","ending_balance":10.0},{"label":"建设银行","class_id":"100202","ending_balance":-10.0}],)"
         R"("detail_count":2,"tool":"cash_balance_by_bank"})"},
        {"no money at all",
         [&](LedgerFixture &books) { books.voucher("2024-03", "费用", {dr("6602", "管理费用", "5"), cr("2241", "其他应付款", "5")}); },
         "2024年3月账上几乎没有可用资金（现金和银行存款都接近 0）。",
         R"({"period":"2024-03","total":0.0,"cash":0.0,"bank":0.0,"other_monetary":0.0,"details":[],"detail_count":0,"tool":"cash_balance_by_bank"})"},
    };
    int companyNo = 0;
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.why);
        // A new tax ID for each scenario gives it empty books, so amounts from the one before
        // cannot enter the total. It must be set before seeding and before the tool runs, so that
        // both use the same company.
        taxId = QStringLiteral("91330100CASH%1").arg(++companyNo);
        seed(s.books);
        const AgentStepLocalResult result = runTool("cash_balance_by_bank", "{}");
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.message, s.message);
        EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(s.summary));
    }
    // The name is trimmed, and the subject name is cut off together with the long dash after it.
    EXPECT_EQ(LedgerReadAnswers::bankDisplayName(" 其他货币资金—存出投资款 ", "其他货币资金"), "存出投资款");
    // Nothing is left after the prefix and its dash, so the fallback given as second argument is
    // returned.
    EXPECT_EQ(LedgerReadAnswers::bankDisplayName("银行存款- ", "其他货币资金"), "其他货币资金");
    // A name without a known prefix stays whole, and the fallback may be omitted.
    EXPECT_EQ(LedgerReadAnswers::bankDisplayName("农业银行"), "农业银行");
}

TEST_F(LedgerReadToolsTest, CounterpartyBalance)
{
    seed([](LedgerFixture &books) {
        // Receivables come from three subjects, 800 + 200 + 50 = 1050. The last has no name, so it
        // is expected under the label 未分明细.
        books.voucher("2024-03", "销售", {dr("112201", "应收账款-甲公司", "800"), dr("122101", "其他应收款—乙公司", "200"),
                                          dr("1121", "", "50"), cr("6001", "主营业务收入", "1050")});
        books.voucher("2024-03", "采购", {dr("1403", "原材料", "300"), cr("220201", "应付账款-丙公司", "300")});
        // A debit on a payable subject: it stays on the payable side as -40 and lowers the book
        // total to 300 - 40 = 260. It does not move to the receivables.
        books.voucher("2024-03", "多付", {dr("224101", "丁", "40"), cr("1001", "库存现金", "40")});
        // Open items are added to the payables from the books: 120 + 60 = 180, so 260 + 180 = 440
        // is owed in all. Their labels come from the item type, with the counterpart appended if
        // there is one.
        books.openItem({.period = "2023-11", .remaining = 120, .classId = "2221", .className = "应交税费", .itemType = "iit"});
        books.openItem({.period = "2024-03", .remaining = 60, .classId = "2211", .className = "应付职工薪酬",
                        .counterpart = "张三", .itemType = "payroll_net"});
        // Must stay out of all totals. If it were counted, the open items would come to 279 and
        // not 180.
        books.openItem({.period = "2024-03", .remaining = 99, .status = 2}); // written off
    });
    question = QStringLiteral("谁欠咱们钱");
    const char *receivables =
        R"("receivables":[{"label":"甲公司","class_id":"112201","class_name":"应收账款-甲公司","amount":800.0,"source":"subject"},)"
        R"({"label":"乙公司","class_id":"122101","class_name":"其他应收款—乙公司","amount":200.0,"source":"subject"},)"
        R"({"label":"未分明细","class_id":"1121","class_name":"","amount":50.0,"source":"subject"}])";
    // The summary lists the subjects from the books first and the open items after them. The
    // message below ranks all four by amount instead, so 120 stands before 60 there and the
    // negative one is last.
    const char *payables =
        R"("payables":[{"label":"丙公司","class_id":"220201","class_name":"应付账款-丙公司","amount":300.0,"source":"subject"},)"
        R"({"label":"丁","class_id":"224101","class_name":"丁","amount":-40.0,"source":"subject"},)"
        R"({"label":"实发工资-张三","class_id":"2211","class_name":"应付职工薪酬","amount":60.0,"source":"open_item","item_type":"payroll_net"},)"
        R"({"label":"个人所得税","class_id":"2221","class_name":"应交税费","amount":120.0,"source":"open_item","item_type":"iit"}])";
    const QString receivableText = "2024年3月还有人欠咱们钱，一共 1050.00 元：\n· 甲公司 800.00 元\n· 乙公司 200.00 元\n· 未分明细 50.00 元";
    const QString payableText =
        "2024年3月咱们还欠外面一共 440.00 元：\n· 丙公司 300.00 元\n· 个人所得税 120.00 元\n· 实发工资-张三 60.00 元\n· 丁 -40.00 元";
    // Built as std::string and kept in a variable, since the case holds only a pointer to its
    // characters.
    const std::string both = std::string(R"({"period":"2024-03","side":"both","receivable_total":1050.0,"payable_total":440.0,)")
        + R"("payable_book_total":260.0,"open_item_total":180.0,)" + receivables + "," + payables + R"(,"tool":"counterparty_balance"})";
    const std::string ar = std::string(R"({"period":"2024-03","side":"ar","receivable_total":1050.0,"payable_total":0.0,)")
        + R"("payable_book_total":0.0,"open_item_total":0.0,)" + receivables + R"(,"payables":[],"tool":"counterparty_balance"})";
    // The side is trimmed and put in lower case, and the summary returns it in that form. For ar
    // the payable figures are zero, which means they were not asked for and not that nothing is
    // owed. An unknown side is no error: the answer is ok with an empty message.
    expectAnswers("counterparty_balance", {
        {"both sides by default", "{}", receivableText + "\n\n" + payableText, both.c_str()},
        {"AR with blanks lists receivables only", R"({"side": " AR "})", receivableText, ar.c_str()},
        {"an unknown side lists nothing", R"({"side": "客户"})", "",
         R"({"period":"2024-03","side":"客户","receivable_total":0.0,"payable_total":0.0,"payable_book_total":0.0,)"
         R"("open_item_total":0.0,"receivables":[],"payables":[],"tool":"counterparty_balance"})"},
    });
    // The vouchers of March are not yet part of January, so the book figures are zero. The open
    // items do not depend on the asked month and still give 180. The two sides are worded
    // separately, which is why an answer without receivables is followed by a list of payables.
    expectAnswers("counterparty_balance", {
        {"an empty month still has the open items", R"({"side": "both"})",
         "按您的问题「谁欠咱们钱」，本地还没有相关数据。2024年1月目前没有人欠咱们钱（应收账款等明细都接近 0）。\n\n"
         "2024年1月咱们还欠外面一共 180.00 元：\n· 个人所得税 120.00 元\n· 实发工资-张三 60.00 元",
         R"({"period":"2024-01","side":"both","receivable_total":0.0,"payable_total":180.0,"payable_book_total":0.0,)"
         R"("open_item_total":180.0,"receivables":[],"payables":[)"
         R"({"label":"实发工资-张三","class_id":"2211","class_name":"应付职工薪酬","amount":60.0,"source":"open_item","item_type":"payroll_net"},)"
         R"({"label":"个人所得税","class_id":"2221","class_name":"应交税费","amount":120.0,"source":"open_item","item_type":"iit"}],)"
         R"("tool":"counterparty_balance"})"},
    }, "2024-01");

    // Both entries begin the name tested next. The longer one comes first and is the one expected
    // to be cut off; cutting the shorter would leave 款— in front of the label.
    const QStringList prefixes = {"其他应收款—", "其他应收"};
    EXPECT_EQ(LedgerReadAnswers::stripSubjectPrefix(" 其他应收款—乙公司 ", prefixes), "乙公司");
    // A name without any of the prefixes is returned unchanged.
    EXPECT_EQ(LedgerReadAnswers::stripSubjectPrefix("甲公司", prefixes), "甲公司");
}

TEST_F(LedgerReadToolsTest, CounterpartyBalanceKeepsThirtyOfThirtyFiveReceivables)
{
    seed([](LedgerFixture &books) {
        for (int i = 1; i <= 35; ++i)
            books.voucher("2024-03", "销售", {dr(QStringLiteral("1122%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("应收账款-客户%1").arg(i),
                                                 QString::number(100 + i)),
                                              cr("6001", "主营业务收入", QString::number(100 + i))});
    });
    // The side may also be written as receivable, which acts like ar.
    const AgentStepLocalResult result = runTool("counterparty_balance", R"({"side": "receivable"})");
    const OrderedJsonList &kept = result.summary.value("receivables").toList();
    ASSERT_EQ(kept.size(), 30u);
    EXPECT_EQ(kept.front().toMap().value("label").toText(), "客户35"); // largest first
    // The total covers all 35 customers, not just the 30 kept: 35 × 100 + (1 + … + 35) = 3500 +
    // 630 = 4130.
    EXPECT_EQ(result.summary.value("receivable_total").toDouble(), 35 * 100 + 35 * 36 / 2);
    const QStringList lines = result.message.split('\n');
    // One heading and 20 customers. The message is cut shorter than the summary, and the heading
    // says so.
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], "2024年3月还有人欠咱们钱，一共 4130.00 元（列出前 20 家）：");
    // Customer i owes 100 + i and the largest comes first, so the twentieth is 35 - 19 = 16 with
    // 116.
    EXPECT_EQ(lines[20], "· 客户16 116.00 元");
}

TEST_F(LedgerReadToolsTest, VoucherQuery)
{
    seed([](LedgerFixture &books) {
        // The amounts carry a thousands separator on purpose; a reader that stopped at the comma
        // would find 1 and not 1000.
        books.voucher("2024-03", "收到货款", {dr("1002", "银行存款", "1,000.00"), cr("1122", "应收账款", "1,000.00")});
        // The fourth argument is a summary of the line itself. It is the only place where 咨询
        // occurs, so that keyword tests the search in lines.
        books.voucher("2024-03", "ABC 服务费", {dr("6602", "管理费用", "200", "咨询"), cr("1002", "银行存款", "200")});
        std::vector<FixtureLine> five;
        for (int i = 0; i < 5; ++i)
            five.push_back(dr("6602", "管理费用", QString::number(10 + i)));
        // Balances the five debits, 10 + 11 + 12 + 13 + 14 = 60. The voucher has more matching
        // lines than a preview shows.
        five.push_back(cr("1001", "库存现金", "60"));
        books.voucher("2024-03", "报销", five);
        books.voucher("2024-03", "", {dr("660201", "管理费用-办公", "5"), cr("1001", "库存现金", "5")});
        // Would match 管理费用 both by its summary and by a subject, so it is missing from the hits
        // purely because it is voided.
        books.voucher("2024-03", "作废的管理费用", {dr("6602", "管理费用", "1"), cr("1001", "库存现金", "1")}, LedgerFixture::State::voided);
    });
    question = QStringLiteral("查凭证");
    const QString fees = "2024年3月跟「管理费用」有关的记账共 3 笔：\n· 记-4（2024-03-15），金额约 5.00 元\n"
                         "· 记-3（2024-03-15） 报销，金额约 60.00 元\n· 记-2（2024-03-15） ABC 服务费，金额约 200.00 元";
    // In these cases the preview holds the lines that match the keyword, three at most, or the
    // voucher's summary if no line matches. The number 6602 is read as text and also matches the
    // code 660201, so it finds the same three vouchers. Their message is a copy of fees with just
    // the quoted word in the heading replaced. When keyword is given, q is ignored.
    expectAnswers("voucher_query", {
        {"the summary matches; the one amount reader adds 1,000.00", R"({"q": "货款"})",
         "2024年3月跟「货款」有关的记账共 1 笔：\n· 记-1（2024-03-15） 收到货款，金额约 1000.00 元",
         R"({"keyword":"货款","hit_count":1,"hits":[{"voucher":"记-1","date":"2024-03-15","resume":"收到货款","debit_total":1000.0,)"
         R"("preview":"收到货款"}],"tool":"voucher_query"})"},
        {"subject names, first three lines previewed, blank summary, voided left out", R"({"keyword": "管理费用"})", fees,
         R"({"keyword":"管理费用","hit_count":3,"hits":[)"
         R"({"voucher":"记-4","date":"2024-03-15","resume":"","debit_total":5.0,"preview":"借管理费用-办公 5"},)"
         R"({"voucher":"记-3","date":"2024-03-15","resume":"报销","debit_total":60.0,"preview":"借管理费用 10，借管理费用 11，借管理费用 12"},)"
         R"({"voucher":"记-2","date":"2024-03-15","resume":"ABC 服务费","debit_total":200.0,"preview":"借管理费用 200"}],"tool":"voucher_query"})"},
        {"a numeric keyword matches codes; a line summary matches", R"({"keyword": 6602, "q": "ignored"})",
         QString(fees).replace("管理费用」", "6602」"),
         R"({"keyword":"6602","hit_count":3,"hits":[)"
         R"({"voucher":"记-4","date":"2024-03-15","resume":"","debit_total":5.0,"preview":"借管理费用-办公 5"},)"
         R"({"voucher":"记-3","date":"2024-03-15","resume":"报销","debit_total":60.0,"preview":"借管理费用 10，借管理费用 11，借管理费用 12"},)"
         R"({"voucher":"记-2","date":"2024-03-15","resume":"ABC 服务费","debit_total":200.0,"preview":"借管理费用 200"}],"tool":"voucher_query"})"},
        {"case matters", R"({"keyword": "abc"})", "按您的问题「查凭证」，本地还没有相关数据。2024年3月没找到跟「abc」有关的记账。",
         R"({"keyword":"abc","hit_count":0,"hits":[],"tool":"voucher_query"})"},
        {"a line's own summary", R"({"keyword": "咨询"})",
         "2024年3月跟「咨询」有关的记账共 1 笔：\n· 记-2（2024-03-15） ABC 服务费，金额约 200.00 元",
         R"({"keyword":"咨询","hit_count":1,"hits":[{"voucher":"记-2","date":"2024-03-15","resume":"ABC 服务费","debit_total":200.0,)"
         R"("preview":"借管理费用 200"}],"tool":"voucher_query"})"},
    });
    // A keyword that is present but blank does not fall back to q, although 货款 alone would find a
    // voucher.
    EXPECT_EQ(runTool("voucher_query", R"({"keyword": " ", "q": "货款"})"),
              (AgentStepLocalResult{.ok = false, .message = "请说明要查找的凭证关键词，例如摘要或科目",
                                    .summary = {{"tool", "voucher_query"}}, .errorCode = "exec_failed"}));
}

TEST_F(LedgerReadToolsTest, VoucherQueryGivesTheTwelveLatestOfThirty)
{
    seed([](LedgerFixture &books) {
        for (const char *month : {"2024-02", "2024-03"}) {
            for (int i = 0; i < 15; ++i)
                books.voucher(month, "房租", {dr("6602", "管理费用", "100"), cr("1002", "银行存款", "100")});
        }
    });
    // The empty period lifts the restriction to one month, and the message then says 本期 in place
    // of a month.
    const AgentStepLocalResult result = runTool("voucher_query", R"({"keyword": "房租"})", "");
    // Here the count is taken after the cut: 30 vouchers match and 12 are reported, unlike the
    // balance query, which counts all its matches.
    EXPECT_EQ(result.summary.value("hit_count").toInteger(), 12);
    const OrderedJsonList &hits = result.summary.value("hits").toList();
    ASSERT_EQ(hits.size(), 12u);
    EXPECT_EQ(hits.front().toMap().value("date").toText(), "2024-03-15");
    // Numbers start again each month, so the newest of the 30 is number 15 of March. Twelve
    // vouchers back from there end at 15 - 11 = 4, and none of February is reached.
    EXPECT_EQ(hits.front().toMap().value("voucher").toText(), "记-15");
    EXPECT_EQ(hits.back().toMap().value("voucher").toText(), "记-4");
    EXPECT_TRUE(result.message.startsWith("本期跟「房租」有关的记账共 12 笔：\n· 记-15（2024-03-15） 房租，金额约 100.00 元\n"));
}

TEST_F(LedgerReadToolsTest, WithoutACompanyOrBooks)
{
    // The order must agree with prefixes below, because the second loop pairs the two arrays by
    // index.
    const char *tools[] = {"subject_balance_query", "report_query", "cash_balance_by_bank", "counterparty_balance", "voucher_query"};
    for (const char *tool : tools) {
        // The keyword satisfies the tools that require one, so the missing company is the only
        // reason left for a refusal.
        const AgentStepLocalResult result = runStep(AgentJobStep{.tool = tool, .args = args(R"({"keyword": "x"})")}, std::nullopt, "2024-03");
        EXPECT_EQ(result, noCompanyResult(tool)) << tool;
    }
    // Takes the ledger away from its owner, after which reads fail. It comes after the first loop,
    // and nothing later in this test can use the books.
    await(ledger.bindOwner(0));
    const char *prefixes[] = {"科目余额查询失败：", "报表查询失败：", "现金余额查询失败：", "往来欠款查询失败：", "凭证查询失败："};
    // A company is given this time, so the step passes that check and fails in the ledger. Each
    // tool must turn the failure into a result with its own prefix and exec_failed, and let no
    // exception out. The bound is the size of tools, so a tool added there needs a prefix too.
    for (size_t i = 0; i < std::size(tools); ++i) {
        const AgentStepLocalResult result = runTool(tools[i], R"({"keyword": "x"})");
        EXPECT_EQ(result, (AgentStepLocalResult{.ok = false,
                                                .message = QString::fromUtf8(prefixes[i]) + "LocalLedger 未初始化",
                                                .summary = {{"tool", tools[i]}}, .errorCode = "exec_failed"}))
            << tools[i];
    }
}

} // namespace
