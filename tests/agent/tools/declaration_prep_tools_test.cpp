/*
 * Checks the two steps that prepare a declaration: building the three statements from the books,
 * and getting a payroll roster in which everyone has an ID number. Each step goes through a
 * LocalAgentExecutor over the fixture's ledger. The roster step uses stored rows if there are
 * some, and otherwise reads persons from a local test server, stores them and then judges them.
 * The tests therefore compare the returned result, the rows left in the ledger and the number of
 * payroll calls.
 */
#include "agent_tools_fixture.h"
#include "models/roster_placeholder.h"
#include "support/agent_desk_server.h"

#include <QJsonArray>

namespace {

// The payroll reading of the roster is served by the agent desk server over loopback HTTP.
class DeclarationPrepToolsTest : public AgentLedgerTest {
protected:
    // Served from the start, so that a reading which should not happen is counted.
    DeclarationPrepToolsTest() { desk.setPayrollPersons({}); }

    AgentStepLocalResult runStep(const AgentJobStep &step, const QString &period = QStringLiteral("2024-03"),
                                 std::optional<CompanyItem> of = std::nullopt)
    {
        // A fresh executor for each step means nothing carries over between steps except what the
        // ledger and the server hold. It is a local that outlives the run, because await returns
        // the finished result first.
        LocalAgentExecutor executor(ledger, postingApi, declareApi, question);
        // An omitted company falls back to company(), so this helper cannot express a step without
        // one. WithoutACompany builds its own executor for that reason.
        return await(executor.run(of ? std::move(of) : std::optional<CompanyItem>(company()), nullptr, period,
                                  QStringLiteral("tax_flow"), {}, step));
    }

    AgentStepLocalResult runTool(const char *tool, const QString &period = QStringLiteral("2024-03"))
    {
        return runStep(AgentJobStep{.tool = tool}, period);
    }

    static QJsonArray personsOf(const char *json) { return QJsonDocument::fromJson(json).array(); }

    std::vector<IitEmployeeRow> storedRoster() { return await(ledger.listIitEmployees("2024-03", taxId)); }

    // The order of these members matters, since members are constructed in the order they are
    // declared: the desk and the client's base URL need the server, and both APIs need the client.
    TestServer server;
    AgentDeskServer desk{server};
    ApiClient client{server.baseUrl(), nullptr};
    PostingApi postingApi{client};
    DeclareApi declareApi{client};
};

TEST_F(DeclarationPrepToolsTest, ReportsFromTheBooks)
{
    // Income is 1000 in February and 200 in March. The year to date is thus 1200 in both cases,
    // while the period amount is 1200 for the quarter from January to March and 200 for March
    // alone.
    seed([](LedgerFixture &books) {
        books.voucher("2024-02", "服务", {dr("1002", "银行存款", "1,000.00"), cr("6001", "主营业务收入", "1,000.00")});
        books.voucher("2024-03", "服务", {dr("1002", "银行存款", "200"), cr("6001", "主营业务收入", "200")});
    });
    struct Case {
        QString taxType;
        QString message;
        const char *granularity;
        const char *firstIncomeLine;
    };
    const Case cases[] = {
        {"小规模纳税人", "已从账本生成三大表（quarter · 2024-03）；净利润累计 1200.0", "quarter",
         R"({"name":"一、营业收入","row_no":1,"period_amount":1200.0,"ytd_amount":1200.0})"},
        {"一般纳税人", "已从账本生成三大表（month · 2024-03）；净利润累计 1200.0", "month",
         R"({"name":"一、营业收入","row_no":1,"period_amount":200.0,"ytd_amount":1200.0})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.taxType.toStdString());
        // Has to be set before the step runs, because the taxpayer type is the one input that
        // differs between the cases and decides between quarter and month.
        taxType = c.taxType;
        const AgentStepLocalResult result = runTool("ensure_reports");
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.message, c.message);
        // The list comparison also fixes the order of the keys, with tool at the end.
        EXPECT_EQ(result.summary.keys(), QStringList({"ready", "from_ledger", "income_rows", "balance_rows", "cash_flow_rows",
                                                      "reports", "tool"}));
        // Income and cash flow have a fixed number of lines, 32 and 22, even though the books hold
        // just two vouchers. The balance sheet is checked below only for agreement between its
        // count and its list.
        EXPECT_EQ(result.summary.value("income_rows").toInteger(), 32);
        EXPECT_EQ(result.summary.value("cash_flow_rows").toInteger(), 22);
        const OrderedJsonMap reports = result.summary.value("reports").toMap();
        EXPECT_EQ(reports.keys(), QStringList({"granularity", "anchor", "income", "cash_flow", "balance"}));
        EXPECT_EQ(reports.value("granularity").toText(), QString(c.granularity));
        EXPECT_EQ(reports.value("anchor").toText(), "2024-03");
        const OrderedJsonList &income = reports.value("income").toList();
        EXPECT_EQ(qint64(income.size()), result.summary.value("income_rows").toInteger());
        EXPECT_EQ(qint64(reports.value("balance").toList().size()), result.summary.value("balance_rows").toInteger());
        EXPECT_EQ(income.front().toMap().toJsonText(), QString(c.firstIncomeLine));
        // The last income line is the net profit. No costs are booked, so it equals the income of
        // 1200 whichever granularity is used.
        EXPECT_EQ(income.back().toMap().value("ytd_amount").toDouble(), 1200.0);
    }
}

TEST_F(DeclarationPrepToolsTest, ReportsRefusedByTheBuilder)
{
    const AgentStepLocalResult refused = AgentStepLocalResult{
        .ok = false,
        .message = "账本无法生成三大表：属期无效。请确认属期凭证齐全后重试",
        .missing = {"账本报表"},
        .summary = {{"from_ledger", true}, {"error", "属期无效"}, {"tool", "ensure_reports"}},
        .errorCode = "missing_reports",
    };
    // Month 13 has the shape of a period but is no month, and bad has not even the shape. Both
    // must end in the same refusal.
    EXPECT_EQ(runTool("ensure_reports", "2024-13"), refused);
    // This step carries a step type and no tool name. It is expected to reach the same tool, and
    // its summary still says ensure_reports.
    EXPECT_EQ(runStep(AgentJobStep{.stepType = "local.ensure_reports"}, "bad"), refused);
}

TEST_F(DeclarationPrepToolsTest, WithoutACompany)
{
    for (const char *tool : {"ensure_reports", "ensure_iit_roster"}) {
        LocalAgentExecutor executor(ledger, postingApi, declareApi, question);
        const AgentStepLocalResult result = await(executor.run(std::nullopt, nullptr, "2024-03", "tax_flow", {}, AgentJobStep{.tool = tool}));
        EXPECT_EQ(result, noCompanyResult(tool)) << tool;
    }
    // The desk serves payroll from the constructor on, so a call made before the company check
    // would have been counted here.
    EXPECT_EQ(desk.count(AgentDeskServer::Call::payroll), 0);
}

TEST_F(DeclarationPrepToolsTest, AStoredPlaceholderCountsAsMissingAndNothingIsSent)
{
    seed([](LedgerFixture &books) {
        books.rosterPerson("2024-03", {.name = "张三", .income = 8000});
        // The middle person holds a placeholder where the number belongs, and is the one expected
        // in missing_id_count. The others leave the number to the helper's default and count as
        // complete.
        books.rosterPerson("2024-03", {.name = "李四", .idNumber = RosterPlaceholder::idNumberAt(1), .income = 6000});
        books.rosterPerson("2024-03", {.name = "王五", .income = 5000});
    });
    const AgentStepLocalResult result = runTool("ensure_iit_roster");
    EXPECT_EQ(result, (AgentStepLocalResult{.ok = false,
                                            .message = "花名册有 1 人缺证件号，请到智能申报补全后再继续",
                                            .missing = {"证件号码"},
                                            .summary = {{"count", 3}, {"missing_id_count", 1}, {"tool", "ensure_iit_roster"}},
                                            .errorCode = "missing_roster"}));
    EXPECT_EQ(desk.count(AgentDeskServer::Call::payroll), 0) << "a stored roster is used as it is";
}

TEST_F(DeclarationPrepToolsTest, RosterReadFromThePayroll)
{
    struct Case {
        const char *why;
        const char *persons;
        AgentStepLocalResult expected;
        QStringList stored; // name and ID number as kept in the books
    };
    // Shared by the cases in which no usable person is left, whether the reading was empty or its
    // entries were all dropped.
    const AgentStepLocalResult empty{.ok = false,
                                     .message = "本属期花名册为空：请先智能分录上传工资表，或到经典做账 · 智能申报手动添加",
                                     .missing = {"个税花名册"},
                                     .summary = {{"count", 0}, {"tool", "ensure_iit_roster"}},
                                     .errorCode = "missing_roster"};
    // The total line 合计 is dropped although it has an amount. A person without a number is kept if
    // there is pay and dropped if there is neither. Kept values are tidied: blanks around a number
    // are cut, and an empty source becomes payroll.
    const Case cases[] = {
        {"no persons", "[]", empty, {}},
        {"only a total line and a person without number or pay: nothing is stored",
         R"([{"xm": "合计", "sre": 9000}, {"xm": "李四"}])", empty, {}},
        {"a person with pay and no number is stored with the placeholder of its position",
         R"([{"xm": "张三", "zzhm": " 330102199001011234 ", "sre": 8000, "source": "工资表"}, {"xm": "合计", "sre": 8000},
             {"xm": "王五", "zzhm": " ", "sre": 5000, "source": ""}])",
         {.ok = false,
          .message = "花名册有 1 人缺证件号，请到智能申报补全后再继续",
          .missing = {"证件号码"},
          .summary = {{"count", 2}, {"missing_id_count", 1}, {"tool", "ensure_iit_roster"}},
          .errorCode = "missing_roster"},
         {"张三 330102199001011234 工资表", "王五 __pending__2 payroll"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A roster stored by the case before would be used in place of a reading, so the month is
        // emptied first. The period matches the default of runTool and the one in storedRoster.
        await(ledger.replaceIitEmployees({}, "2024-03", taxId));
        desk.setPayrollPersons(personsOf(c.persons));
        // The desk keeps counting across the cases, so the check below compares with the count
        // before this run and not with a fixed number.
        const int reads = desk.count(AgentDeskServer::Call::payroll);
        EXPECT_EQ(runTool("ensure_iit_roster"), c.expected);
        EXPECT_EQ(desk.count(AgentDeskServer::Call::payroll), reads + 1);
        QStringList stored;
        for (const IitEmployeeRow &row : storedRoster())
            stored << row.xm + " " + row.zzhm + " " + row.source;
        // In the last case the step is refused and yet both persons are expected in the books: the
        // rows are stored so that the missing number can be filled in later.
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(DeclarationPrepToolsTest, ACompleteRosterReachesTheServerOnlyInTheAnswer)
{
    // The values are chosen to show the clean-up: the date 2020/1/2 comes back as 2020-01-02, the
    // insurance amounts left out become 0.0, and the document and employment types get their
    // defaults.
    desk.setPayrollPersons(personsOf(R"([{"xm": "张三", "zzhm": "330102199001011234", "lxdh": "13800001111",
                                          "rzsgrq": "2020/1/2", "sre": 8000, "zfgjj": 300.5, "source": "payroll"}])"));
    const AgentStepLocalResult first = runTool("ensure_iit_roster");
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.message, "花名册已就绪，共 1 人（当次草稿，不落长期库）");
    EXPECT_EQ(first.summary.toJsonText(),
              R"({"count":1,"employees":[{"role":"employee","xm":"张三","zzlx":"居民身份证","zzhm":"330102199001011234",)"
              R"("lxdh":"13800001111","rzsgrq":"2020-01-02","sfgy":"雇员","sre":8000.0,"jbylaobxf":0.0,"jbylbxf":0.0,)"
              R"("sybxf":0.0,"zfgjj":300.5,"source":"payroll"}],"tool":"ensure_iit_roster"})");
    // The second run reads the stored roster.
    EXPECT_EQ(runTool("ensure_iit_roster"), first);
    // Still one call after two runs with equal results, which shows that the second was answered
    // from the ledger.
    EXPECT_EQ(desk.count(AgentDeskServer::Call::payroll), 1);

    desk.setFailing(AgentDeskServer::Call::payroll);
    // Without emptying the month the stored roster would answer, and the failing server would not
    // be asked. The failure ends in the same missing_roster code as an empty roster, but with a
    // message of its own.
    await(ledger.replaceIitEmployees({}, "2024-03", taxId));
    EXPECT_EQ(runTool("ensure_iit_roster"),
              (AgentStepLocalResult{.ok = false, .message = "服务暂不可用", .missing = {"个税花名册"},
                                    .summary = {{"count", 0}, {"tool", "ensure_iit_roster"}}, .errorCode = "missing_roster"}));
}

} // namespace
