/*
 * Checks the requests AgentJobApi sends and how it reads the replies, using a scripted server.
 * Each test sets a reply for a route, awaits a call and inspects the recorded request: its path,
 * query or body, and for the list and single-job calls the token too. The rest covers replies of
 * the wrong shape and job ids that cannot form a path.
 */
#include "api/agent_job_api.h"

#include "endpoint_fixture.h"
#include "models/json_read.h"
#include "support/json_fixture.h"

class AgentJobApiTest : public EndpointTest {
protected:
    AgentJobApi jobs{client};
    // The id contains a blank, so a path built without percent-encoding would not match the
    // expected J%201.
    const QJsonObject job = jsonObject(R"({"job_id": "J 1", "status": "awaiting_local", "current_step": 1,
        "steps": [{"step_no": 1, "step_type": "local.ensure_reports"}]})");
};

TEST_F(AgentJobApiTest, ListAsksForJobsAwaitingThisDesktop)
{
    // Entries that are not objects are skipped, so of the three items only the job is returned.
    server.on("GET", "/api/v1/agent/jobs", TestReply::envelope(QJsonObject{{"list", QJsonArray{job, 3, "x"}}}));
    const std::vector<AgentJob> list = await(jobs.listJobs());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].jobId, "J 1");
    const RecordedRequest request = onlyRequest();
    EXPECT_EQ(request.query, (QMap<QString, QString>{{"limit", "10"}, {"status", "awaiting_local"}}));
    EXPECT_TRUE(carriesToken(request));

    // The list is read only from an array under "list". A bare array, an object in its place and
    // null each give an empty result, not an exception.
    for (const QJsonValue &data : {QJsonValue(QJsonArray{job}), QJsonValue(QJsonObject{{"list", job}}),
                                   QJsonValue(QJsonValue::Null)}) {
        server.on("GET", "/api/v1/agent/jobs", TestReply::envelope(data));
        EXPECT_TRUE(await(jobs.listJobs()).empty());
    }
}

TEST_F(AgentJobApiTest, SingleJobCallsAddressTheJob)
{
    server.on("GET", "/api/v1/agent/jobs/*", TestReply::envelope(job));
    server.on("POST", "/api/v1/agent/jobs/*", TestReply::envelope(job));
    struct Case {
        std::function<QCoro::Task<AgentJob>()> call;
        const char *method;
        const char *rawPath;
    };
    // getJob is given " J 1 " to show that the outer blanks are trimmed while the inner one is
    // kept and encoded.
    const std::vector<Case> cases = {
        {[&] { return jobs.getJob(" J 1 "); }, "GET", "/api/v1/agent/jobs/J%201"},
        {[&] { return jobs.advance("J 1"); }, "POST", "/api/v1/agent/jobs/J%201/advance"},
        {[&] { return jobs.cancel("J 1"); }, "POST", "/api/v1/agent/jobs/J%201/cancel"},
    };
    for (const Case &c : cases) {
        server.clearRequests();
        EXPECT_EQ(await(c.call()).jobId, "J 1");
        const RecordedRequest request = onlyRequest();
        EXPECT_EQ(request.method, QString(c.method));
        EXPECT_EQ(request.rawPath, QString(c.rawPath));
        EXPECT_TRUE(carriesToken(request));
        if (request.method == QLatin1String("POST")) {
            // These calls have no arguments, but the body is still an empty JSON object.
            EXPECT_EQ(request.body.trimmed(), "{}");
        }
    }
}

TEST_F(AgentJobApiTest, StepResultIsPostedUnderItsNumber)
{
    server.on("POST", "/api/v1/agent/jobs/*", TestReply::envelope(job));
    // The error code has blanks around it here and must arrive trimmed; in the second report it is
    // blank altogether, and then the key is left out.
    const AgentStepLocalResult result{.ok = false, .message = "缺少报表", .missing = {"账本报表"},
                                      .summary = {{"tool", "ensure_reports"}, {"step", 3}}, .errorCode = " missing_reports "};
    await(jobs.reportStepResult("J1", result, 3));
    const RecordedRequest request = onlyRequest();
    EXPECT_EQ(request.path, "/api/v1/agent/jobs/J1/steps/3/result");
    // The summary's keys reach the server in the order the tool wrote them.
    EXPECT_EQ(request.body, R"({"ok":false,"message":"缺少报表","missing":["账本报表"],)"
                            R"("summary":{"tool":"ensure_reports","step":3},"error_code":"missing_reports"})");

    await(jobs.reportStepResult("J1", AgentStepLocalResult{.ok = true, .message = "好", .errorCode = "  "}, 4));
    EXPECT_FALSE(server.lastRequest().json().contains("error_code"));
}

TEST_F(AgentJobApiTest, FailuresOfTheJobCalls)
{
    // A reply that is not an object gives an ApiException without a code, since the server
    // reported no failure of its own.
    server.on("GET", "/api/v1/agent/jobs/J1", TestReply::envelope(QJsonArray{}));
    const ApiException missing = failure(jobs.getJob("J1"));
    EXPECT_EQ(missing.message(), "未返回编排任务");
    EXPECT_FALSE(missing.code().has_value());

    // A number sent as text is not converted: the mistyped field raises JsonFormatError, which
    // callers must handle apart from ApiException.
    server.on("GET", "/api/v1/agent/jobs/J1", TestReply::envelope(QJsonObject{{"current_step", "1"}}));
    EXPECT_THROW(await(jobs.getJob("J1")), JsonFormatError);

    server.clearRequests();
    for (const char *id : {"", " ", ".", ".."})
        EXPECT_EQ(failure(jobs.cancel(id)).message(), "job_id 为空") << id;
    EXPECT_TRUE(server.requests().isEmpty()) << "a blank id never reaches the job list or a parent path";
}
