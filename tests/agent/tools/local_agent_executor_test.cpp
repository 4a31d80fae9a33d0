/*
 * Runs single agent job steps through LocalAgentExecutor against a seeded ledger and compares the
 * AgentStepLocalResult that comes back. The fixture owns the API objects, the scripted dialogs and
 * a window object; a case sets the dialog's answer, awaits run() and then looks at which questions
 * were shown. Tagging, which adds the tool name and an error code to a result, is tested on its
 * own first, because a later test builds its expected values with it. The last test sends
 * oversized arguments through a long list of tools and bounds how much of them comes back.
 */
#include "agent/tools/local_agent_executor.h"

#include "api/api_client.h"
#include "api/declare_api.h"
#include "api/posting_api.h"
#include "support/agent_ledger_fixture.h"
#include "support/scripted_dialog_host.h"

#include <QJsonArray>
#include <QObject>

namespace {

// Expects the base fixture to supply the ledger, the company and the helpers that query it. What
// is added here is the rest of an executor's surroundings, so a test only has to choose the step,
// the company and the period.
class LocalAgentExecutorTest : public AgentLedgerTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before seed(), so the voucher is added to what it has prepared.
        AgentLedgerTest::SetUp();
        question = QStringLiteral("本月凭证平吗");
        seed([](LedgerFixture &books) {
            // One balanced voucher: debit 10 on 1002 equals credit 10 on 5001. It lies in 2024-03,
            // the default period of runStep, so a step without its own period finds data.
            books.voucher("2024-03", "收款", {dr("1002", "银行存款", "10"), cr("5001", "主营业务收入", "10")});
        });
    }

    AgentStepLocalResult runStep(const AgentJobStep &step, std::optional<CompanyItem> stepCompany,
                                 const QString &period = QStringLiteral("2024-03"))
    {
        // The executor is a local variable, so the task is awaited to its end here instead of
        // being returned; a task that outlived this function would work on a destroyed executor.
        LocalAgentExecutor executor(ledger, postingApi, declareApi, question, &dialogs);
        return await(executor.run(std::move(stepCompany), &window, period, QStringLiteral("agent"), {}, step));
    }

    // Leaves the step type empty unless one is given, so that the tool name alone decides what
    // runs.
    static AgentJobStep toolStep(const QString &tool, const char *argsJson = "{}", const QString &stepType = {})
    {
        return AgentJobStep{.stepType = stepType, .tool = tool, .args = args(argsJson)};
    }

    // Members are initialised in the order they are declared, so the client must stay above the
    // two APIs that are constructed from it.
    ApiClient client{QStringLiteral("http://127.0.0.1:9"), nullptr};
    PostingApi postingApi{client};
    DeclareApi declareApi{client};
    ScriptedDialogHost dialogs;
    QObject window;
};

// Needs no fixture, since _tagged is static and works on the result alone. The error code is
// filled in only for a failure: cancellation gives cancelled, a code already set is kept, and
// otherwise the words in the missing list decide, with exec_failed as the fallback.
TEST(AgentStepTagging, ToolNameAndErrorCode)
{
    struct Case {
        const char *name;
        AgentStepLocalResult result;
        QString tool;
        const char *summary;
        QString errorCode;
    };
    // Priority goes by kind and not by position in the list: {文件, 企业} gives missing_context
    // although the file stands first, and {报表, 花名册} gives missing_roster. Longer wordings count
    // like the short ones, so 员工花名册 and 花名册 end in the same code.
    const Case cases[] = {
        {"ok: tool added at the end", {.ok = true, .summary = {{"b", 1}, {"a", 2}}}, "voucher_query",
         R"({"b":1,"a":2,"tool":"voucher_query"})", ""},
        {"a tool key keeps its value and place", {.ok = true, .summary = {{"tool", "own"}, {"a", 1}}}, "ledger_check",
         R"({"tool":"own","a":1})", ""},
        {"blank tool name: unchanged", {.ok = false, .summary = {{"a", 1}}}, "  ", R"({"a":1})", ""},
        {"failure without missing", {.ok = false}, "x", R"({"tool":"x"})", "exec_failed"},
        {"cancelled wins over missing", {.ok = false, .missing = {"企业"}, .cancelled = true}, "x", R"({"tool":"x"})",
         "cancelled"},
        {"own code kept", {.ok = false, .missing = {"企业"}, .errorCode = "missing_roster"}, "x", R"({"tool":"x"})",
         "missing_roster"},
        {"ok keeps its empty code", {.ok = true, .missing = {"企业"}}, "x", R"({"tool":"x"})", ""},
        {"company or period", {.ok = false, .missing = {"属期"}}, "x", R"({"tool":"x"})", "missing_context"},
        {"roster", {.ok = false, .missing = {"员工花名册"}}, "x", R"({"tool":"x"})", "missing_roster"},
        {"id papers", {.ok = false, .missing = {"法人证件"}}, "x", R"({"tool":"x"})", "missing_roster"},
        {"books", {.ok = false, .missing = {"账本"}}, "x", R"({"tool":"x"})", "missing_reports"},
        {"reports", {.ok = false, .missing = {"财务报表"}}, "x", R"({"tool":"x"})", "missing_reports"},
        {"file", {.ok = false, .missing = {"票据文件"}}, "x", R"({"tool":"x"})", "missing_file"},
        {"company before file", {.ok = false, .missing = {"文件", "企业"}}, "x", R"({"tool":"x"})", "missing_context"},
        {"roster before reports", {.ok = false, .missing = {"报表", "花名册"}}, "x", R"({"tool":"x"})",
         "missing_roster"},
        {"none of the words", {.ok = false, .missing = {"用户回答"}}, "x", R"({"tool":"x"})", "exec_failed"},
    };
    for (const Case &c : cases) {
        const AgentStepLocalResult tagged = LocalAgentExecutor::_tagged(c.result, c.tool);
        // Comparing the JSON text makes key order part of the check: b stays before a, and the
        // added tool key comes last.
        EXPECT_EQ(tagged.summary.toJsonText(), QString(c.summary)) << c.name;
        EXPECT_EQ(tagged.errorCode, c.errorCode) << c.name;
        // Tagging may change only the summary and the error code; the remaining fields must come
        // through as they went in.
        EXPECT_EQ(tagged.ok, c.result.ok) << c.name;
        EXPECT_EQ(tagged.message, c.result.message) << c.name;
        EXPECT_EQ(tagged.missing, c.result.missing) << c.name;
        EXPECT_EQ(tagged.cancelled, c.result.cancelled) << c.name;
    }
}

// Covers how a handler is chosen: by the trimmed tool name, then by the step type when the tool is
// empty or unknown, and by a file payload in the step's earlier result. When neither name is
// known, the failure message quotes both.
TEST_F(LocalAgentExecutorTest, DispatchAndFallbacks)
{
    const QString contextMessage = QStringLiteral("当前企业：杭州测试有限公司（税号 91330100AGENT0001），属期 2024-03");
    struct Case {
        const char *name;
        AgentJobStep step;
        bool withCompany;
        AgentStepLocalResult expected;
    };
    // In the context_probe case the tool is unknown, so local.check_context picks the handler, yet
    // the summary is tagged context_probe: the tag follows the name the step gave, not the handler
    // that ran. Where the step has no tool, the tag is the name of the handler, as with
    // check_context and posting_file.
    const Case cases[] = {
        {"check_context", toolStep("check_context"), true,
         {.ok = true, .message = contextMessage,
          .summary = {{"tax_id", "91330100AGENT0001"}, {"company_name", "杭州测试有限公司"}, {"period", "2024-03"}, {"tool", "check_context"}}}},
        {"check_context without a company", toolStep(" check_context "), false,
         {.ok = false, .message = "上下文不完整", .missing = {"企业"}, .summary = {{"tool", "check_context"}},
          .errorCode = "missing_context"}},
        {"the step type names the tool", AgentJobStep{.stepType = "local.check_context"}, true,
         {.ok = true, .message = contextMessage,
          .summary = {{"tax_id", "91330100AGENT0001"}, {"company_name", "杭州测试有限公司"}, {"period", "2024-03"}, {"tool", "check_context"}}}},
        {"unknown tool, step type check_context: tagged with the tool",
         toolStep("context_probe", R"({"x": 1})", "local.check_context"), true,
         {.ok = true, .message = contextMessage,
          .summary = {{"tax_id", "91330100AGENT0001"}, {"company_name", "杭州测试有限公司"}, {"period", "2024-03"}, {"tool", "context_probe"}}}},
        {"unknown tool and type", toolStep("magic", "{}", "server.declare_tax_zero"), true,
         AgentStepLocalResult::failure("未知本地工具: magic (server.declare_tax_zero)")},
        {"posting_file", toolStep("posting_file"), true,
         {.ok = false, .message = "本地分录执行器未就绪", .summary = {{"tool", "posting_file"}}, .errorCode = "exec_failed"}},
        {"a file payload in the result", AgentJobStep{.stepType = "x", .resultJson = R"( {"file_name": "a.pdf"})"}, true,
         {.ok = false, .message = "本地分录执行器未就绪", .summary = {{"tool", "posting_file"}}, .errorCode = "exec_failed"}},
        {"ledger_check without a company", toolStep("ledger_check", R"({"check": "voucher_balance"})"), false,
         {.ok = false, .message = "未选择企业", .missing = {"企业"}, .summary = {{"tool", "ledger_check"}},
          .errorCode = "missing_context"}},
        {"ledger_query without a company", toolStep("ledger_query", R"({"entity": "vouchers"})"), false,
         {.ok = false, .message = "未选择企业", .missing = {"企业"}, .summary = {{"tool", "ledger_query"}},
          .errorCode = "missing_context"}},
    };
    for (const Case &c : cases) {
        // The company is wrapped in an optional so that both branches of the conditional have a
        // common type with nullopt.
        const AgentStepLocalResult result = runStep(c.step, c.withCompany ? std::optional(company()) : std::nullopt);
        // The text form checks the order of the keys too and prints readable JSON on a mismatch;
        // the comparison after it covers the remaining fields.
        EXPECT_EQ(result.summary.toJsonText(), c.expected.summary.toJsonText()) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

TEST_F(LocalAgentExecutorTest, BlankCompanyAndPeriodAreBothMissing)
{
    // The company has a name but only blanks as its tax id, and that is enough for it to count as
    // missing. A blank period is treated the same way, and the list names the company before the
    // period.
    const CompanyItem blank{.companyName = QStringLiteral("空"), .taxId = QStringLiteral("   ")};
    const AgentStepLocalResult result = runStep(toolStep("check_context"), blank, QStringLiteral("  "));
    EXPECT_EQ(result.missing, (QStringList{"企业", "属期"}));
    EXPECT_EQ(result.errorCode, "missing_context");
}

TEST_F(LocalAgentExecutorTest, LedgerCheckAndQueryAnswerAsTheirRunnersTagged)
{
    struct Case {
        const char *tool;
        const char *argsJson;
    };
    // The unknown check is included so that a runner's answer to a bad argument is also shown to
    // pass through the executor unaltered except for the tag.
    for (const Case &c : {Case{"ledger_check", R"({"check": "voucher_balance"})"},
                          Case{"ledger_check", R"({"check": "no_such_check"})"},
                          Case{"ledger_query", R"({"entity": "vouchers"})"}}) {
        // The runner's direct answer serves as the expected value, so this test needs no change
        // when the wording of a check or query does.
        const AgentStepLocalResult direct = QLatin1String(c.tool) == QLatin1String("ledger_check")
            ? check(args(c.argsJson))
            : query(args(c.argsJson));
        const AgentStepLocalResult viaStep = runStep(toolStep(c.tool, c.argsJson), company());
        EXPECT_EQ(viaStep, LocalAgentExecutor::_tagged(direct, c.tool)) << c.argsJson;
        EXPECT_EQ(viaStep.summary.keys().last(), "tool") << c.argsJson;
    }
    // The checker reads the job's question in its no-data answers.
    const AgentStepLocalResult empty = runStep(toolStep("ledger_check", R"({"check": "voucher_balance"})"), company(),
                                               QStringLiteral("2023-01"));
    // The fixture's voucher lies in 2024-03, so 2023-01 leads to the no-data answer. Finding the
    // question quoted there shows that the executor hands it on to the checker.
    EXPECT_TRUE(empty.message.contains(QStringLiteral("按您的问题「本月凭证平吗」"))) << empty.message.toStdString();
}

TEST_F(LocalAgentExecutorTest, AskUserAnswers)
{
    struct Case {
        const char *name;
        const char *argsJson;
        // Three outcomes: no value means the user cancelled, blank text means nothing was filled
        // in, and other text is the answer.
        std::optional<QString> answer;
        bool withContext;
        QString shownQuestion; // empty: no dialog shown
        AgentStepLocalResult expected;
    };
    const QString defaultQuestion = QStringLiteral("请补充完成任务所需信息");
    // Question and answer are both trimmed before use: " 三月 " is reported as 三月. A blank answer is
    // a failure but not a cancellation, and its code is missing_context. Tagging alone would give
    // exec_failed for 用户回答, as the tagging test shows, so that code has to be set by the tool
    // itself.
    const Case cases[] = {
        {"an answer", R"({"question": " 哪个月？ "})", QStringLiteral(" 三月 "), true, "哪个月？",
         {.ok = true, .message = "已收到补充：三月",
          .summary = {{"answer", "三月"}, {"question", "哪个月？"}, {"asked", true}, {"tool", "ask_user"}}}},
        {"no question shows the default", R"({"question": "   "})", QStringLiteral("好"), true, defaultQuestion,
         {.ok = true, .message = "已收到补充：好",
          .summary = {{"answer", "好"}, {"question", defaultQuestion}, {"asked", true}, {"tool", "ask_user"}}}},
        {"blank answer", "{}", QStringLiteral("   "), true, defaultQuestion,
         {.ok = false, .message = "未填写补充信息", .missing = {"用户回答"}, .summary = {{"tool", "ask_user"}},
          .errorCode = "missing_context"}},
        {"cancelled", "{}", std::nullopt, true, defaultQuestion,
         {.ok = false, .message = "用户取消补充", .summary = {{"tool", "ask_user"}}, .cancelled = true,
          .errorCode = "cancelled"}},
        {"the window is gone", "{}", QStringLiteral("好"), false, "",
         {.ok = false, .message = "用户取消补充", .summary = {{"tool", "ask_user"}}, .cancelled = true,
          .errorCode = "cancelled"}},
    };
    for (const Case &c : cases) {
        // The scripted host is shared by the cases and collects the questions shown, so the list
        // is emptied before each one.
        dialogs.questions.clear();
        dialogs.answer = c.answer;
        // Built here and not through runStep, which always passes the window; one case needs a
        // null one.
        LocalAgentExecutor executor(ledger, postingApi, declareApi, question, &dialogs);
        const AgentStepLocalResult result = await(executor.run(company(), c.withContext ? &window : nullptr,
                                                               "2024-03", "agent", {}, toolStep("ask_user", c.argsJson)));
        EXPECT_EQ(result, c.expected) << c.name;
        // With the window gone the host has 好 ready, yet no question may be recorded: the window
        // is checked before the dialog is opened.
        EXPECT_EQ(dialogs.questions, c.shownQuestion.isEmpty() ? QStringList{} : QStringList{c.shownQuestion}) << c.name;
    }
}

// Without a window, or without the window's dialogs, a step that needs the user is cancelled
// and asks nothing; the job is then cancelled rather than run on unseen facts.
TEST_F(LocalAgentExecutorTest, ConfirmAndInvoiceFormWithoutAWindowCancel)
{
    // The host is set to agree and to return a filled form, so a cancelled result can only come
    // from the lack of a window or host.
    dialogs.confirmed = true;
    dialogs.invoice = OrderedJsonMap{{"gmf_nsrmc", "甲"}};
    struct Case {
        const char *tool;
        bool withHost;
        QString message;
    };
    const Case cases[] = {
        {"user_confirm", true, "用户取消确认"},
        {"user_confirm", false, "用户取消确认"},
        {"collect_invoice_args", true, "已取消填写开票信息"},
        {"collect_invoice_args", false, "已取消填写开票信息"},
    };
    for (const Case &c : cases) {
        dialogs.questions.clear();
        // Each case takes away exactly one of the two: with the host present the window is null,
        // and with the host null the window is there.
        LocalAgentExecutor executor(ledger, postingApi, declareApi, question, c.withHost ? &dialogs : nullptr);
        const AgentStepLocalResult result = await(executor.run(
            company(), c.withHost ? nullptr : &window, "2024-03", "agent", {}, toolStep(QString::fromUtf8(c.tool))));
        EXPECT_EQ(result, (AgentStepLocalResult{.ok = false, .message = c.message,
                                                 .summary = {{"tool", QString::fromUtf8(c.tool)}}, .cancelled = true,
                                                 .errorCode = "cancelled"}))
            << c.tool << c.withHost;
        EXPECT_TRUE(dialogs.questions.isEmpty()) << c.tool;
    }
}

} // namespace

namespace {

// The longest run of one character in the text.
qsizetype longestRunOf(const QString &text, QChar c)
{
    // run is the length of the streak ending at the current character and falls to 0 on any other
    // one, so 甲甲乙甲 gives 2 and an empty text gives 0.
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar each : text) {
        run = each == c ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

// Whatever a step hands in, its answer carries at most a few hundred characters of it: every
// tool, with every argument the tools read (and the same inside filters) far too long.
TEST_F(LocalAgentExecutorTest, NoAnswerEchoesAnArgumentInFull)
{
    // A character that trimming and lower-casing leave as it is.
    const QChar mark(0x7532);
    const QString huge(20000, mark);
    const QStringList keys = {"agg", "amount", "answer_shape", "class_id", "class_name", "entity", "fplxdm", "gmf_lx",
                              "gmf_nsrmc", "gmf_nsrsbh", "goods_name", "jshj", "keyword", "limit", "playbook", "q",
                              "question", "report_type", "side", "table", "tax_rate", "threshold", "type", "check",
                              "period", "month", "name", "counterpart", "voucher_no", "word", "title", "content"};
    QJsonObject filters;
    for (const QString &key : keys)
        filters.insert(key, huge);
    QJsonObject arguments = filters;
    arguments.insert("filters", filters);
    // Array arguments hold two long entries each, so shortening only the first one would still be
    // noticed.
    for (const char *listKey : {"fields", "class_ids", "class_names", "entities", "checks"})
        arguments.insert(QLatin1String(listKey), QJsonArray{huge, huge});
    // The final entry is the long text itself, used as a tool name. It reaches the answer for an
    // unknown tool, which quotes both the tool and the step type.
    const QStringList tools = {"check_context", "month_close_hint", "ledger_overview", "voucher_summary",
                               "invoice_summary", "bank_flow_summary", "subject_balance_hint", "cash_balance_by_bank",
                               "report_query", "subject_balance_query", "voucher_query", "counterparty_balance",
                               "employee_count", "open_item_summary", "fixed_asset_hint", "month_close_run",
                               "ask_user", "inspect_batch", "ledger_check", "ledger_query", "collect_invoice_args",
                               "ensure_reports", "ensure_iit_roster", "user_confirm", "posting_file", huge};
    // The user agrees and answers, so the tools that ask get past their dialogs.
    dialogs.confirmed = true;
    dialogs.answer = QStringLiteral("好");
    for (const QString &tool : tools) {
        // Without a company some tools stop early with a different message, so both paths have to
        // be bounded.
        for (const bool withCompany : {true, false}) {
            const AgentStepLocalResult result = runStep(AgentJobStep{.stepType = "local." + huge, .tool = tool, .args = arguments},
                                                        withCompany ? std::optional(company()) : std::nullopt);
            const QString answer = result.message + result.summary.toJsonText() + result.missing.join(',') + result.errorCode;
            // The longest single run is measured, not the total, so several short excerpts split
            // by other text may appear in one answer. The trace is cut to 40 characters because
            // one tool name is 20000 long.
            EXPECT_LE(longestRunOf(answer, mark), 300) << tool.left(40).toStdString() << withCompany;
        }
    }
}
