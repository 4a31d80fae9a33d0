/*
 * Runs confirmation steps through the fixture's executor and answers their dialogs as a user
 * would. `start` launches the step, `waitForDialog` finds the visible dialog, a click on a button
 * closes it, and `finished` waits for the answer the step returns. What the dialog shows is built
 * from the company, the period, the playbook, the step's own arguments and the messages of earlier
 * steps.
 */
#include "agent_dialogs_fixture.h"

#include "ui/agent/agent_confirm_dialog.h"

namespace {

using AgentConfirmDialogTest = AgentDialogsTest;

AgentJobStep succeededStep(const QString &tool, const QString &message, const QString &stepType = {})
{
    return AgentJobStep{.stepType = stepType, .status = QStringLiteral("succeeded"), .message = message, .tool = tool};
}

TEST_F(AgentConfirmDialogTest, ShowsThePlaybooksCopyAndTheLatestFacts)
{
    // Eight steps go in and the expected facts name only the latest four that count: 六, 五, 四, 三.
    // The message of ask_user is passed over although it lies between 五 and 六, and 四 counts
    // through its step type, as its tool is empty.
    const std::vector<AgentJobStep> sixSteps{
        succeededStep("ledger_overview", "一"),  succeededStep("voucher_summary", " 二 "),
        succeededStep("check_context", "上下文"), succeededStep("invoice_summary", "三"),
        succeededStep("", "四", "local.ensure_reports"), succeededStep("ledger_check", "五"),
        succeededStep("ask_user", "已收到补充：是"), succeededStep("inspect_batch", "六"),
    };
    // One dialog to open and what it must show. `bodyStart` is only a prefix, so the rest of the
    // body is not compared.
    struct Case {
        const char *name;
        std::optional<CompanyItem> company;
        QString playbook;
        const char *argsJson;
        std::vector<AgentJobStep> steps;
        QStringList facts;
        QString title;
        QString bodyStart;
    };
    const QString zeroBody = QStringLiteral("将为「杭州甲有限公司」属期 2024-03 依次发起：\n1. 申报通道初始化");
    // Company and period always fill the first two lines, and up to four step messages follow. A
    // title is trimmed before it is compared, so " 五 " adds nothing to a list that holds 五, while
    // a different title becomes line seven. A roster step with a blank message gets a standard
    // text, but a blank employee count gives no line.
    const Case cases[] = {
        {"six listed steps: the four latest, newest first", company(), "agent", "{}", sixSteps,
         {"企业：杭州甲有限公司", "属期：2024-03", "六", "五", "四", "三"}, "确认继续执行",
         "将为「杭州甲有限公司」属期 2024-03 按当前工具流继续写操作。"},
        {"a title already there is not added again", company(), "agent", R"({"title": " 五 "})", sixSteps,
         {"企业：杭州甲有限公司", "属期：2024-03", "六", "五", "四", "三"}, "确认继续执行", ""},
        {"a new title is the seventh line", company(), "agent", R"({"title": "开具蓝票 1000 元"})", sixSteps,
         {"企业：杭州甲有限公司", "属期：2024-03", "六", "五", "四", "三", "开具蓝票 1000 元"}, "确认继续执行", ""},
        {"no company; a roster without a message", std::nullopt, "iit_payroll", "{}",
         {succeededStep("ensure_iit_roster", " "), succeededStep("employee_count", "")},
         {"企业：未选企业", "属期：2024-03", "花名册已就绪"}, "确认发起全员个税申报",
         "将为「未选企业」属期 2024-03 执行个税全员工资申报。"},
        {"an unknown playbook: zero declaration", company(), "declare_everything", "{}", {},
         {"企业：杭州甲有限公司", "属期：2024-03"}, "确认发起零申报", zeroBody},
        {"an empty playbook: zero declaration", company(), "", "{}", {}, {"企业：杭州甲有限公司", "属期：2024-03"},
         "确认发起零申报", zeroBody},
        {"invoice_blue names no period", company(), "invoice_blue", "{}", {},
         {"企业：杭州甲有限公司", "属期：2024-03"}, "确认开具蓝票", "将为「杭州甲有限公司」按下方要点开具数电蓝票。\n"},
        // A server title: no link, the upstream brand cleaned away.
        {"a title is plain and cleaned", company(), "tax_flow", R"({"title": "KESTRELO：<b>申报</b>"})", {},
         {"企业：杭州甲有限公司", "属期：2024-03", "<b>申报</b>"}, "确认发起有流水企税申报", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AgentJobStep step = toolStep(QStringLiteral("user_confirm"), args(c.argsJson));
        start(step, c.company, c.playbook, c.steps);
        AgentConfirmDialog *dialog = waitForDialog<AgentConfirmDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), c.title);
        EXPECT_EQ(labelTexts(dialog, "dialogTitle"), QStringList{c.title});
        const QStringList body = labelTexts(dialog, "agentDialogText");
        ASSERT_EQ(body.size(), 1);
        EXPECT_TRUE(body[0].startsWith(c.bodyStart)) << body[0].toStdString();
        EXPECT_EQ(labelTexts(dialog, "dialogSectionTitle"), QStringList{QStringLiteral("确认要点")});
        QStringList shownFacts;
        // The bullet belongs to the labels alone; the answer checked below carries the same facts
        // without it.
        for (const QString &fact : c.facts)
            shownFacts << QStringLiteral("· ") + fact;
        EXPECT_EQ(labelTexts(dialog, "agentConfirmFact"), shownFacts);
        // Left to its default, a label detects rich text by itself and would draw the title
        // `<b>申报</b>` in bold instead of showing the tags.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("确认执行"));
        EXPECT_EQ(dialog->cancelButton()->buttonStyle(), MacButtonStyle::plain);
        click(dialog->confirmButton());
        // The playbook is reported just as the job named it, even when it is unknown or empty and
        // the dialog fell back to the zero declaration.
        EXPECT_EQ(finished(), (AgentStepLocalResult{.ok = true, .message = "用户已确认",
                                                     .summary = {{"confirmed", true},
                                                                 {"playbook", c.playbook},
                                                                 {"facts", c.facts},
                                                                 {"tool", "user_confirm"}}}));
    }
}

TEST_F(AgentConfirmDialogTest, CancelAndEscapeAndTheStepTypesOwnTool)
{
    start(toolStep(QStringLiteral("user_confirm")), company(), QStringLiteral("smart_posting"));
    AgentConfirmDialog *dialog = waitForDialog<AgentConfirmDialog>();
    ASSERT_TRUE(dialog);
    // Neither Escape nor a close request may count as an answer; the step keeps waiting until a
    // button is clicked.
    ASSERT_TRUE(staysOpenOnEscapeAndClose(dialog));
    click(dialog->cancelButton());
    // Waiting for the answer also ends the first step, which must happen before the next `start`,
    // because that call resets the result and replaces the running task. A cancelled answer
    // carries no facts and no playbook, only the tool.
    EXPECT_EQ(finished(), (AgentStepLocalResult{.ok = false, .message = "用户取消确认",
                                                 .summary = {{"tool", "user_confirm"}}, .cancelled = true,
                                                 .errorCode = "cancelled"}));

    // A step with only the type "local.user_confirm": the job's playbook, no arguments.
    start(AgentJobStep{.stepNo = 4, .stepType = QStringLiteral("local.user_confirm"),
                       .status = QStringLiteral("running"), .resultJson = QStringLiteral("[1]")},
          company(), QStringLiteral("smart_posting"));
    dialog = waitForDialog<AgentConfirmDialog>();
    ASSERT_TRUE(dialog);
    // The title follows the playbook given to the job, since the step itself names neither a tool
    // nor a playbook.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("确认智能分录"));
    click(dialog->confirmButton());
    const AgentStepLocalResult confirmed = finished();
    EXPECT_TRUE(confirmed.ok);
    EXPECT_EQ(confirmed.summary.value("playbook").toText(), QStringLiteral("smart_posting"));
}

} // namespace
