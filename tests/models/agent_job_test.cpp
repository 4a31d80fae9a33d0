/*
 * Checks how an agent job arriving as JSON becomes typed values, and how one of its steps turns
 * into a tool call and later into a result body. AgentJob::fromJson builds the steps, activeStep
 * picks one by number, AgentToolCall::fromStep derives a tool name and arguments from a step, and
 * AgentStepLocalResult::toJson writes the outcome. The tests share no state and can run in any
 * order. Key order and spacing matter only for the result body, which is compared as text.
 */
#include "models/agent_job.h"
#include "models/agent_step_local_result.h"
#include "models/agent_tool_call.h"

#include "models/json_read.h"
#include "support/json_fixture.h"
#include "support/qt_printers.h"

#include <QJsonArray>

#include <gtest/gtest.h>

TEST(AgentJob, ReadsTheJobAndFindsItsActiveStep)
{
    // The fixture mixes accepted odd shapes: current_step is written as 2.0, and a bare string
    // sits between the two step objects. The string is dropped, so three array elements give two
    // steps.
    const AgentJob job = AgentJob::fromJson(jsonObject(R"({
        "job_id": "J1", "tax_id": "T1", "period": "2024-03", "playbook": "month_close", "user_ask": "结账",
        "status": "awaiting_local", "current_step": 2.0, "created_at": "2024-03-05 10:00:00",
        "message": "x", "needs_clarify": false,
        "steps": [{"step_no": 1, "step_type": "server.declare_setup", "executor": "server", "status": "succeeded"},
                  "bad",
                  {"step_no": 2, "step_type": "local.ensure_reports", "status": "awaiting_local",
                   "args": [1, 2], "title": "t"}],
        "traces": [{"step_no": 1, "tool": "x"}]})"));
    EXPECT_EQ(job.jobId, "J1");
    EXPECT_EQ(job.createdAt, "2024-03-05 10:00:00");
    EXPECT_FALSE(job.isTerminal());
    // ASSERT stops the test here, because the next line indexes steps[0].
    ASSERT_EQ(job.steps.size(), 2u);
    EXPECT_TRUE(job.steps[0].succeeded());
    // current_step 2 is matched against step_no, not used as a position: the match is the second
    // kept step, at index 1.
    const std::optional<AgentJobStep> active = job.activeStep();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->stepType, "local.ensure_reports");
    EXPECT_EQ(active->executor, "local") << "a step without executor is local";
    EXPECT_TRUE(active->args.isEmpty()) << "arguments given as a list are none";
}

TEST(AgentJob, NoActiveStepWithoutAMatchingNumber)
{
    // The first two inputs show that a step numbered 0 is not active, whether current_step is
    // absent or an explicit 0. In the last one, steps is an object instead of a list, which reads
    // as no steps rather than throwing.
    for (const char *json : {
             R"({"steps": [{"step_no": 0}]})",
             R"({"current_step": 0, "steps": [{"step_no": 0}]})",
             R"({"current_step": 3, "steps": [{"step_no": 1}, {"step_no": 2}]})",
             R"({"current_step": 1, "steps": {"step_no": 1}})",
         })
        EXPECT_FALSE(AgentJob::fromJson(jsonObject(json)).activeStep().has_value()) << json;
}

TEST(AgentJob, TerminalStates)
{
    for (const char *status : {"succeeded", "failed", "cancelled"})
        EXPECT_TRUE(AgentJob{.status = status}.isTerminal()) << status;
    // An empty status counts as still open, so a job whose status was not given is not taken as
    // finished.
    for (const char *status : {"awaiting_local", "running", ""})
        EXPECT_FALSE(AgentJob{.status = status}.isTerminal()) << status;
}

TEST(AgentJob, NumbersGivenAsTextFailTheJob)
{
    // The text number sits in the job, in a step and in a trace in turn: one bad nested number
    // rejects the whole job, unlike the wrongly shaped args above, which are dropped quietly.
    for (const char *json : {
             R"({"current_step": "2"})",
             R"({"steps": [{"step_no": "1"}]})",
             R"({"traces": [{"step_no": "1"}]})",
         })
        EXPECT_THROW(AgentJob::fromJson(jsonObject(json)), JsonFormatError) << json;
}

TEST(AgentToolCall, ChoosesTheToolOfAStep)
{
    struct Case {
        const char *step;
        QString tool;
        const char *args;
    };
    // The rows show the order of choice. A tool on the step wins, trimmed, even over step_type.
    // Next comes a tool inside result_json, which is JSON held as text. Otherwise step_type
    // supplies the name, also when result_json is broken or a list. The "local." prefix is cut
    // from any name here, but "server." only from the declare rows: "server.something_else" stays
    // whole.
    const std::vector<Case> cases = {
        {R"({"tool": "  query_vouchers ", "args": {"limit": 5}})", "query_vouchers", R"({"limit": 5})"},
        {R"({"tool": " check ", "step_type": "local.other"})", "check", "{}"},
        {R"({"result_json": " {\"tool\": \"ensure_reports\", \"args\": {\"g\": \"month\"}} "})", "ensure_reports",
         R"({"g": "month"})"},
        {R"({"result_json": "{\"tool\": \"x\", \"args\": [1]}"})", "x", "{}"},
        {R"({"result_json": "{\"file_name\": \"a.xlsx\", \"upload_id\": \"u\"}", "step_type": "local.posting_file"})",
         "posting_file", R"({"file_name": "a.xlsx", "upload_id": "u"})"},
        {R"({"result_json": "{\"file_name\": \"a.xlsx\", \"ok\": true}", "step_type": "local.ensure_iit_roster"})",
         "ensure_iit_roster", "{}"},
        {R"({"result_json": "{broken", "step_type": "local.check_context"})", "check_context", "{}"},
        {R"({"result_json": "[1]", "step_type": "local.user_confirm"})", "user_confirm", "{}"},
        {R"({"step_type": "server.declare_iit_zero"})", "declare_iit_zero", "{}"},
        {R"({"step_type": "server.declare_setup"})", "declare_setup", "{}"},
        {R"({"step_type": "server.declare_tax_flow"})", "declare_tax_flow", "{}"},
        {R"({"step_type": "server.something_else"})", "server.something_else", "{}"},
        {R"({"step_type": "local.any_tool_name"})", "any_tool_name", "{}"},
    };
    for (const Case &c : cases) {
        const AgentToolCall call = AgentToolCall::fromStep(AgentJobStep::fromJson(jsonObject(c.step)));
        EXPECT_EQ(call.tool, c.tool) << c.step;
        EXPECT_EQ(call.args, jsonObject(c.args)) << c.step;
    }
}

TEST(AgentStepLocalResult, BodyOfTheStepResult)
{
    // cancelled is set to show that it leaves no trace in the body, and the error code is padded
    // to show that it is trimmed.
    const AgentStepLocalResult failed{.ok = false, .message = "缺少企业", .missing = {"企业", "属期"},
                                      .summary = {{"tool", "x"}, {"a", 1}}, .cancelled = true,
                                      .errorCode = " missing_context "};
    // Comparing text rather than objects also fixes the key order: ok, message, missing, summary,
    // error_code.
    EXPECT_EQ(failed.toJson().toJsonText(), R"({"ok":false,"message":"缺少企业","missing":["企业","属期"],)"
                                            R"("summary":{"tool":"x","a":1},"error_code":"missing_context"})");

    // A code of three spaces trims to nothing, so the error_code key is left out, while missing
    // and summary are written even when empty.
    const AgentStepLocalResult blankCode{.ok = true, .message = "好", .errorCode = "   "};
    EXPECT_EQ(blankCode.toJson().toJsonText(), R"({"ok":true,"message":"好","missing":[],"summary":{}})");
}
