/*
 * Checks the declaration calls: status queries, starting and following tasks, invoices, saved
 * records, the message number and the payroll preview. Requests are compared with literal JSON or
 * query values, which pins down how tax ids are trimmed and periods are rewritten, such as
 * "2024-03" to "202403". Task tests combine a scripted endpoint, which reports running for a set
 * number of fetches, with a fake clock that records pauses, so minutes of polling can be tested
 * without real waiting. Malformed replies are covered too, because some calls fall back to an
 * empty result while others throw.
 */
#include "api/declare_api.h"

#include "endpoint_fixture.h"
#include "models/json_read.h"
#include "support/fake_wait_clock.h"
#include "support/json_fixture.h"

using namespace std::chrono_literals;

class DeclareApiTest : public EndpointTest {
protected:
    // A task that reports `runningFetches` times that it runs, then `finalStatus`.
    void serveTask(const QString &taskId, int runningFetches, const QString &finalStatus)
    {
        // The handler runs after this function has returned, so it captures by value. The count
        // sits behind a shared pointer because a non-mutable lambda cannot change its own copies,
        // and copies of the handler then share one count.
        auto fetches = std::make_shared<int>(0);
        server.on("GET", "/api/v1/declare/tasks/*", [=](const RecordedRequest &) {
            // The count is compared before it is raised: with runningFetches 3, fetches 0, 1 and 2
            // report running and the fourth reports finalStatus. With 0, the first fetch already
            // ends the task.
            const QString status = (*fetches)++ < runningFetches ? QStringLiteral("running") : finalStatus;
            return TestReply::envelope(QJsonObject{{"task_id", taskId}, {"status", status}, {"message", "完成"}});
        });
    }

    // The clock must be declared before the API object, because members are constructed in
    // declaration order and declare receives this clock.
    FakeWaitClock clock;
    DeclareApi declare{client, clock};
};

TEST(DeclareApiPeriod, ServerPeriodDropsSeparatorsOnly)
{
    // Months are not padded, so "2024/3" gives the five digits "20243", and text with Chinese date
    // characters passes through unchanged.
    const std::vector<std::pair<QString, QString>> cases = {
        {" 2024-03 ", "202403"}, {"2024/3", "20243"}, {"2024.03", "202403"}, {"202403", "202403"}, {"", ""},
        {"2024年3月", "2024年3月"},
    };
    for (const auto &[period, expected] : cases)
        EXPECT_EQ(DeclareApi::toYyyyMm(period), expected) << period.toStdString();
}

TEST(DeclareGoalLabel, KnownGoalsAndOthers)
{
    EXPECT_EQ(DeclareGoal::label("iit_correct"), "个税更正重报");
    EXPECT_EQ(DeclareGoal::label("tax_flow"), "企税有流水申报");
    EXPECT_EQ(DeclareGoal::label("setup"), "申报通道初始化");
    // A goal without a label is shown as its own key, so the result is not blank.
    EXPECT_EQ(DeclareGoal::label("vat"), "vat");
}

TEST_F(DeclareApiTest, StatusQueriesSendTaxIdAndServerPeriod)
{
    server.on("GET", "/api/v1/declare/period_status",
              TestReply::envelope(jsonObject(R"({"tax_id": "T1", "period": "202403", "tax_declared": true,
                                                 "tax_label": "已申报"})")));
    server.on("GET", "/api/v1/declare/iit_status", TestReply::envelope(jsonObject(R"({"declared": true})")));
    const DeclarePeriodStatus period = await(declare.getPeriodStatus("2024-03", " T1 "));
    EXPECT_TRUE(period.taxDeclared);
    EXPECT_EQ(period.taxLabel, "已申报");
    EXPECT_TRUE(await(declare.getIitStatus("2024-03", "T1")).declared);

    // Both recorded queries must match, although one call passed " T1 " and the other "T1".
    for (const RecordedRequest &request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.query, (QMap<QString, QString>{{"tax_id", "T1"}, {"period", "202403"}})) << request.path.toStdString();
        EXPECT_TRUE(carriesToken(request));
    }

    server.on("GET", "/api/v1/declare/period_status", TestReply::envelope("none"));
    server.on("GET", "/api/v1/declare/iit_status", TestReply::envelope());
    // The fallback status keeps the caller's own arguments, blanks and dash included, and not the
    // cleaned values sent to the server.
    EXPECT_EQ(await(declare.getPeriodStatus(" 2024-03", "T1 ")), DeclarePeriodStatus::empty(" 2024-03", "T1 "));
    EXPECT_EQ(await(declare.getIitStatus("2024-03", "T1")), IitDeclarationStatus::undeclared());
}

TEST_F(DeclareApiTest, ResolvedStatusMergesBothAndSwallowsFailures)
{
    // This reply says nothing about income tax, so the income-tax values checked in both.period
    // can come just from merging in the second reply.
    server.on("GET", "/api/v1/declare/period_status",
              TestReply::envelope(jsonObject(R"({"tax_id": "T1", "tax_declared": true, "message": "企税已申报"})")));
    server.on("GET", "/api/v1/declare/iit_status",
              TestReply::envelope(jsonObject(R"({"declared": true, "source": "upstream", "label": "已申报个税",
                                                 "upstream_ok": true})")));
    const ResolvedDeclareStatus both = await(declare.resolveDeclareStatus("2024-03", "T1"));
    EXPECT_TRUE(both.iit.declared);
    EXPECT_TRUE(both.period.taxDeclared);
    EXPECT_TRUE(both.period.iitDeclared);
    EXPECT_EQ(both.period.iitSource, "upstream");
    EXPECT_EQ(both.period.iitLabel, "已申报个税");
    EXPECT_TRUE(both.period.upstreamOk);
    EXPECT_TRUE(both.answered);

    // An unreadable income-tax reply is swallowed like a failed request.
    server.on("GET", "/api/v1/declare/period_status", TestReply::envelope(QJsonObject{{"iit_declared", true}}));
    // srze as text makes this reply unreadable. The period reply's own iit_declared must survive
    // the merge with the undeclared fallback, and its source then reads "local". One failed half
    // is enough to make answered false.
    server.on("GET", "/api/v1/declare/iit_status", TestReply::envelope(QJsonObject{{"srze", "100"}}));
    const ResolvedDeclareStatus failedIit = await(declare.resolveDeclareStatus("2024-03", "T1"));
    EXPECT_EQ(failedIit.iit, IitDeclarationStatus::undeclared());
    EXPECT_TRUE(failedIit.period.iitDeclared);
    EXPECT_EQ(failedIit.period.iitSource, "local");
    EXPECT_FALSE(failedIit.answered);

    // The unreadable income-tax reply is still registered, so now both halves fail. The result is
    // still a usable status, and answered is what tells the caller that it is a fallback.
    server.on("GET", "/api/v1/declare/period_status", TestReply::failure(500, "boom", 500));
    const ResolvedDeclareStatus failedBoth = await(declare.resolveDeclareStatus("2024-03", "T1"));
    EXPECT_EQ(failedBoth.period,
              DeclarePeriodStatus::empty("2024-03", "T1").mergeWithIit(IitDeclarationStatus::undeclared()));
    EXPECT_FALSE(failedBoth.answered);
}

TEST_F(DeclareApiTest, BatchStatusByTaxId)
{
    EXPECT_TRUE(await(declare.batchPeriodStatus(true, "2024-03", {"", "  "})).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty()) << "no usable tax id, no request";

    // The array is wrapped in an object under "x" because jsonObject yields an object, and
    // value("x") takes it out again. The number 5 and the row without a tax id have no key to be
    // stored under and are skipped.
    server.on("POST", "/api/v1/declare/period_status/batch",
              TestReply::envelope(jsonObject(R"({"x": [{"tax_id": "A", "tax_label": "旧"}, 5, {"tax_label": "无主"},
                                                       {"tax_id": "B"}, {"tax_id": "A", "tax_label": "新"}]})")
                                      .value("x")));
    const QMap<QString, DeclarePeriodStatus> statuses = await(declare.batchPeriodStatus(false, "2024-03", {" A ", "", "B"}));
    // QMap keeps its keys sorted, so this comparison does not depend on the order of the rows in
    // the reply.
    EXPECT_EQ(statuses.keys(), (QStringList{"A", "B"}));
    EXPECT_EQ(statuses.value("A").taxLabel, "新") << "a later row replaces an earlier one";
    const RecordedRequest request = onlyRequest();
    // The ids are cleaned before sending: " A " becomes "A" and the empty one is dropped.
    EXPECT_EQ(request.json(), jsonObject(R"({"period": "202403", "tax_ids": ["A", "B"], "include_upstream": false})"));
    EXPECT_TRUE(carriesToken(request));

    // A single object in place of the array gives an empty map and no error, even though it has a
    // tax_id.
    server.on("POST", "/api/v1/declare/period_status/batch", TestReply::envelope(QJsonObject{{"tax_id", "A"}}));
    EXPECT_TRUE(await(declare.batchPeriodStatus(true, "2024-03", {"A"})).isEmpty());
}

TEST_F(DeclareApiTest, RunSendsOnlyWhatIsGiven)
{
    server.on("POST", "/api/v1/declare/run", TestReply::envelope(QJsonObject{{"task_id", "K1"}, {"status", "queued"}}));
    IitEmployeeRow employee;
    employee.xm = " 张三 ";
    employee.sre = 5000;
    const DeclareReportsPayload payload{.granularity = "month", .anchor = "2024-03", .income = {{"营业收入", 1, 10, 20}}};
    struct Case {
        std::vector<IitEmployeeRow> employees;
        QString period;
        std::optional<DeclareReportsPayload> reports;
        QStringList keys;
    };
    // Optional parts are left out of the body when they hold nothing. The blank period in the
    // first row disappears, and so does the second row's report payload, which has a granularity
    // but no figures. The third row fills every part.
    const std::vector<Case> cases = {
        {{}, "   ", std::nullopt, {"goal", "tax_id"}},
        {{}, "2024-03", DeclareReportsPayload{.granularity = "month"}, {"goal", "period", "tax_id"}},
        {{employee}, "2024-03", payload, {"employees", "goal", "period", "reports", "tax_id"}},
    };
    for (const Case &c : cases) {
        const DeclareTaskView task = await(declare.run(c.employees, " tax_flow ", c.period, c.reports, " T1 "));
        EXPECT_EQ(task.taskId, "K1");
        const QJsonObject body = server.lastRequest().json();
        EXPECT_EQ(keysOf(body), c.keys);
        EXPECT_EQ(body.value("tax_id"), QJsonValue("T1"));
        EXPECT_EQ(body.value("goal"), QJsonValue("tax_flow"));
    }
    // This is the body of the third row, the one that has all five keys.
    const QJsonObject full = server.lastRequest().json();
    EXPECT_EQ(full.value("period"), QJsonValue("202403"));
    EXPECT_EQ(full.value("reports").toObject(), payload.toJson());
    EXPECT_EQ(full.value("employees").toArray(), QJsonArray{employee.toServerJson()});

    // An empty array is not a task object, so there is no task to follow and the call must fail.
    server.on("POST", "/api/v1/declare/run", TestReply::envelope(QJsonArray{}));
    EXPECT_EQ(failure(declare.run({}, "setup", "", std::nullopt, "T1")).message(), "申报任务响应为空");
}

TEST_F(DeclareApiTest, TaskIdsAreCheckedAndEncoded)
{
    // The id becomes a path segment, and "." and ".." have a special meaning there: they could
    // make the URL point to another resource. They are refused like blank ids, before a request is
    // sent.
    for (const char *id : {"", "  ", ".", ".."}) {
        const ApiException error = failure(declare.getTask(id));
        EXPECT_EQ(error.message(), "任务号为空") << id;
        EXPECT_FALSE(error.code().has_value());
    }
    EXPECT_TRUE(server.requests().isEmpty());

    // The slash must be encoded as %2F to keep the id within one path segment. The check uses
    // rawPath because a decoded path would not show the difference.
    serveTask("K/1", 0, "success");
    EXPECT_TRUE(await(declare.getTask(" K/1 ")).ok());
    EXPECT_EQ(server.lastRequest().rawPath, "/api/v1/declare/tasks/K%2F1");
    EXPECT_TRUE(carriesToken(server.lastRequest()));
}

TEST_F(DeclareApiTest, WaitPollsEveryTwoSecondsUntilTheTaskEnds)
{
    for (const char *status : {"success", "failed", "paused"}) {
        server.clearRequests();
        // Recorded pauses add up in a clock, so each status gets a new one, along with an API
        // object tied to it.
        FakeWaitClock freshClock;
        DeclareApi api{client, freshClock};
        serveTask("K1", 3, status);
        const DeclareTaskView task = await(api.waitTask("K1"));
        EXPECT_EQ(task.status, QString(status));
        EXPECT_EQ(task.ok(), QLatin1String(status) == QLatin1String("success"));
        // The first fetch happens at once and a pause follows each running answer: three running
        // answers give three pauses and four fetches, with no pause after the final status.
        EXPECT_EQ(freshClock.sleeps(), (std::vector<std::chrono::milliseconds>(3, 2s))) << status;
        EXPECT_EQ(server.requests().size(), 4);
    }
}

TEST_F(DeclareApiTest, WaitGivesUpAfterThreeMinutes)
{
    // 1000 running answers are far more than the wait can use up, so the time limit must end it
    // and not the task.
    serveTask("K9", 1000, "success");
    const ApiException error = failure(declare.waitTask("K9"));
    EXPECT_EQ(error.message(), "任务超时，请稍后查看：K9");
    EXPECT_FALSE(error.code().has_value());
    for (const std::chrono::milliseconds pause : clock.sleeps())
        EXPECT_EQ(pause, 2s);
    // 182 s is 91 pauses of 2 s. At 180 s the limit is reached but not yet passed, so one more
    // pause and fetch follow.
    EXPECT_EQ(clock.now() - WaitClock::TimePoint{}, 182s) << "the last fetch comes just after the deadline";
}

TEST_F(DeclareApiTest, RunAndWaitFollowsTheNewTask)
{
    // "queued" is not a final status, so the call has to go on and poll the id from this reply.
    server.on("POST", "/api/v1/declare/run", TestReply::envelope(QJsonObject{{"task_id", "K7"}, {"status", "queued"}}));
    serveTask("K7", 2, "success");
    const DeclareTaskView task = await(declare.runAndWait({}, "tax_zero", "2024-03", std::nullopt, "T1"));
    EXPECT_TRUE(task.ok());
    EXPECT_EQ(task.message, "完成");
    // Two running answers and the final one make three fetches, all under the id K7 that the run
    // reply returned.
    EXPECT_EQ(server.requests("GET", "/api/v1/declare/tasks/K7").size(), 3);
}

TEST_F(DeclareApiTest, BlueInvoiceIsIssuedAsATask)
{
    server.on("POST", "/api/v1/declare/invoice/blue", TestReply::envelope(QJsonObject{{"task_id", "INV1"}}));
    // The counter is not reset between the invoices below: the first one sees running and then
    // success, while the later two get success on their first fetch.
    serveTask("INV1", 1, "success");
    // Just kind 1 is sent as "1"; 0 and any other value, tested here with 2, become "0".
    for (const auto &[kind, lx] : std::vector<std::pair<int, const char *>>{{1, "1"}, {0, "0"}, {2, "0"}}) {
        // The values are matched by position, so a change in the order of the fields would shift
        // them. The blank second value is sent as an empty gmf_nsrsbh.
        const BlueInvoiceRequest invoice{" 李四 ", " ", kind, " 咨询服务 ", " T1 ", 1060, 0.06};
        EXPECT_TRUE(await(declare.issueBlueInvoice(invoice)).ok());
        // Task fetches follow the POST, so lastRequest would return one of those. Filtering by
        // route and taking the last match finds this invoice's own request.
        const RecordedRequest request = server.requests("POST", "/api/v1/declare/invoice/blue").last();
        EXPECT_EQ(request.json(), jsonObject((std::string(R"({"tax_id": "T1", "gmf_nsrmc": "李四", "gmf_nsrsbh": "",
            "gmf_lx": ")") + lx + R"(", "amount": 1060, "tax_rate": 0.06, "goods_name": "咨询服务", "fplxdm": "030"})")
                                                 .c_str()));
        EXPECT_TRUE(carriesToken(request));
    }
}

TEST_F(DeclareApiTest, CompanyRecordsForDeclarations)
{
    server.on("POST", "/api/v1/declare/*", TestReply::envelope());
    // The period is converted and the texts are trimmed, while file_url is sent as an empty string
    // although the caller gives no URL.
    await(declare.saveReport(" 利润表.pdf ", "2024-03", " profit ", " T1 "));
    EXPECT_EQ(server.lastRequest().path, "/api/v1/declare/reports");
    EXPECT_EQ(server.lastRequest().json(), jsonObject(R"({"tax_id": "T1", "period": "202403", "report_type": "profit",
        "file_name": "利润表.pdf", "file_url": ""})"));

    // A blank position is replaced by the default "合伙人"; the other empty fields stay in the body
    // as empty strings.
    await(declare.savePartners({DeclarePartnerItem{" 王五 ", "", "", "", "", 100, " "}}, " T1 "));
    EXPECT_EQ(server.lastRequest().path, "/api/v1/declare/partners");
    EXPECT_EQ(server.lastRequest().json(), jsonObject(R"({"tax_id": "T1", "list": [{"name": "王五", "sfz": "",
        "phone": "", "email": "", "join_date": "", "salary": 100, "position": "合伙人"}]})"));

    // The hire date is just trimmed, so "2020/1/2" keeps its slashes, unlike the dates read from
    // the payroll roster below.
    await(declare.saveLegalPerson(" 2020/1/2 ", " 3301 ", " 138 ", " 张三 ", " T1 "));
    EXPECT_EQ(server.lastRequest().path, "/api/v1/declare/legal_person");
    EXPECT_EQ(server.lastRequest().json(), jsonObject(R"({"tax_id": "T1", "legal_name": "张三", "legal_id_no": "3301",
        "legal_mobile": "138", "legal_hire_date": "2020/1/2"})"));
    for (const RecordedRequest &request : server.requests())
        EXPECT_TRUE(carriesToken(request));
}

TEST_F(DeclareApiTest, TaxBureauMessageNumber)
{
    // The fraction of the cooldown is cut off, not rounded: 59.9 becomes 59. Blanks around the
    // number and the message text are removed.
    server.on("GET", "/api/v1/declare/xphone",
              TestReply::envelope(jsonObject(R"({"bound": true, "xphone": " 1065 ", "sms_content": " 验证码 1234 ",
                                                 "send_cooldown_sec": 59.9})")));
    server.on("POST", "/api/v1/declare/xphone/allocate", TestReply::envelope());
    server.on("POST", "/api/v1/declare/xphone/send", TestReply::envelope(QJsonObject{{"bound", 1}}));

    EXPECT_EQ(await(declare.getXphone(" T1 ")), (DeclareXphoneStatus{true, "1065", "验证码 1234", 59}));
    EXPECT_EQ(server.lastRequest().query, (QMap<QString, QString>{{"tax_id", "T1"}}));
    // A successful reply without data reads as the default status, not as an error.
    EXPECT_EQ(await(declare.allocateXphone(" T1 ")), DeclareXphoneStatus{});
    EXPECT_EQ(server.lastRequest().json(), jsonObject(R"({"tax_id": "T1"})"));
    EXPECT_FALSE(await(declare.sendXphone("T1")).bound) << "only the JSON true binds";
    EXPECT_EQ(server.lastRequest().path, "/api/v1/declare/xphone/send");

    // A cooldown sent as text is not converted to a number, so the caller gets a format error.
    server.on("GET", "/api/v1/declare/xphone", TestReply::envelope(QJsonObject{{"send_cooldown_sec", "60"}}));
    EXPECT_THROW(await(declare.getXphone("T1")), JsonFormatError);
}

TEST_F(DeclareApiTest, PayrollRosterPreview)
{
    // The text entry "合计" is skipped, leaving two rows from three entries. The hire date is
    // rewritten from "2020/1/2" to "2020-01-02", with zeros added.
    server.on("POST", "/api/v1/declare/iit_employees/from_payroll",
              TestReply::envelope(jsonObject(R"({"source": "payroll", "missing_id_count": 1,
                  "list": [{"xm": "张三", "sre": 8000, "rzsgrq": "2020/1/2"}, "合计", {"xm": "李四"}]})")));
    const IitFromPayrollResult result = await(declare.previewIitFromPayroll("2024-03", " T1 "));
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].rzsgrq, "2020-01-02");
    EXPECT_EQ(result.rows[1].xm, "李四");
    EXPECT_EQ(onlyRequest().json(), jsonObject(R"({"tax_id": "T1", "period": "202403"})"));
    EXPECT_TRUE(carriesToken(server.lastRequest()));

    // Rows are read just from the list field of an object: a bare array of employees gives no
    // rows, and neither does a list that is not an array.
    server.on("POST", "/api/v1/declare/iit_employees/from_payroll", TestReply::envelope(QJsonArray{QJsonObject{{"xm", "张三"}}}));
    EXPECT_TRUE(await(declare.previewIitFromPayroll("2024-03", "T1")).rows.empty());
    server.on("POST", "/api/v1/declare/iit_employees/from_payroll", TestReply::envelope(QJsonObject{{"list", "x"}}));
    EXPECT_TRUE(await(declare.previewIitFromPayroll("2024-03", "T1")).rows.empty());
    // The count is stricter than the list: "1" as text throws, even though the list itself is
    // valid and empty.
    server.on("POST", "/api/v1/declare/iit_employees/from_payroll",
              TestReply::envelope(QJsonObject{{"missing_id_count", "1"}, {"list", QJsonArray{}}}));
    EXPECT_THROW(await(declare.previewIitFromPayroll("2024-03", "T1")), JsonFormatError);
}
