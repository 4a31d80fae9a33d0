/*
 * Runs the desktop bridge against a test server and judges it by what that server received:
 * listings, fetches, advances, step results and cancels. A test puts jobs on the desk and sets the
 * window, session and dialog answers, starts the bridge, moves time on with runUntil() and
 * elapse(), and calls settle() before checking that nothing more arrived. The table test compares
 * whole drive records. The tests after it look at result bodies, bad jobs, failed reports and
 * bridges or windows that go away, and the last group changes the books or the company while a
 * step is waiting.
 */
#include "desktop_bridge_fixture.h"

#include "agent/tools/local_agent_executor.h"
#include "agent/queries/local_agent_ledger_query.h"
#include "agent/checks/local_agent_ledger_check.h"
#include "local/companies/company_rows.h"
#include "session/books_of_call.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <ostream>

namespace {

using Call = AgentDeskServer::Call;

// What the server saw of a drive.
struct DriveRecord {
    int listings = 0; // before the first result, when there is one
    int fetches = 0;
    int advances = 0;
    int fetchesBetweenAdvances = 0; // from the first advance to the second, or to the end
    int results = 0;
    QStringList cancels;
    QString firstMessage;

    // Compares all fields, so a field added to the record takes part in every case's check without
    // further code.
    bool operator==(const DriveRecord &) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print a record when a
// comparison fails.
[[maybe_unused]] void PrintTo(const DriveRecord &r, std::ostream *os)
{
    *os << "{listings " << r.listings << ", fetches " << r.fetches << ", advances " << r.advances << " with "
        << r.fetchesBetweenAdvances << " fetches between, results "
        << r.results << ", cancels [" << r.cancels.join(',').toStdString() << "], first message \""
        << r.firstMessage.toStdString() << "\"}";
}

class AgentJobDrivingTest : public DesktopBridgeTest {
protected:
    // Condenses the server's call log into one comparable value. It is taken anew on each poll of
    // runUntil(), so it must also work on a log that is still empty or half complete.
    static DriveRecord recordOf(const AgentDeskServer &server)
    {
        const QList<AgentDeskResult> results = server.results();
        const QList<Call> calls = server.calls();
        const qsizetype firstAdvance = calls.indexOf(Call::advance);
        // The search starts one past the first advance, else it would find that same call again.
        // Without a first advance there is no second either.
        const qsizetype secondAdvance = firstAdvance < 0 ? -1 : calls.indexOf(Call::advance, firstAdvance + 1);
        // The slice starts at the first advance and stops before the second, or runs to the end of
        // the log when there is none. The advance in it does no harm, as only fetches are counted.
        const QList<Call> between = firstAdvance < 0 ? QList<Call>{}
            : secondAdvance < 0                      ? calls.mid(firstAdvance)
                                                     : calls.mid(firstAdvance, secondAdvance - firstAdvance);
        // Without a result indexOf() gives -1, and mid(0, -1) is the whole list, so all listings
        // count. With one, the listings of later ticks stay out and the record does not change as
        // polling goes on.
        return {
            .listings = int(calls.mid(0, calls.indexOf(Call::result)).count(Call::list)),
            .fetches = server.count(Call::get),
            .advances = server.count(Call::advance),
            .fetchesBetweenAdvances = int(between.count(Call::get)),
            .results = int(results.size()),
            .cancels = server.cancels(),
            .firstMessage = results.isEmpty()
                ? QString()
                : QJsonDocument::fromJson(results.first().body).object().value("message").toString(),
        };
    }

    // The step type is the tool's name with a prefix: ask_user becomes local.ask_user, while the
    // tool field keeps the bare name.
    static AgentDeskStep local(const QString &tool, const QJsonObject &args = {})
    {
        return {.stepType = QStringLiteral("local.") + tool, .tool = tool, .args = args};
    }

    // The number says for how many fetches the step stays running: 1000 outlasts the 61 fetches of
    // the table's case, while 3 lets a job get past the step.
    static AgentDeskStep serverStep(int runningFetches)
    {
        return {.stepType = "server.declare_tax_zero", .executor = "server", .runningFetches = runningFetches};
    }

    // The job belongs to company A and March 2024 unless the test changes the fields afterwards.
    // Without a creation time it is not treated as too old, so most cases leave that out.
    AgentDeskJob job(const QString &id, std::vector<AgentDeskStep> steps, const QString &createdAt = {}) const
    {
        return {.jobId = id, .taxId = taxA, .period = "2024-03", .playbook = "agent", .userAsk = "看看账",
                .createdAt = createdAt, .steps = std::move(steps)};
    }

    // The wall time `seconds` before the clock's, as an ISO text in UTC.
    QString agoUtc(int seconds) const
    {
        return clock.wallTime().addSecs(-seconds).toString(Qt::ISODate);
    }

    // The message check_context reports for company A. The period is a parameter for the case
    // where it comes from the session and not from the job.
    static QString contextMessage(const QString &period = QStringLiteral("2024-03"))
    {
        return QStringLiteral("当前企业：杭州甲有限公司（税号 91330100BRIDGE00A），属期 ") + period;
    }
};

// Each row is a full drive with its own server and bridge. The expected record names only the
// counts that are not zero, so an unexpected advance, result or cancel fails the row too.
TEST_F(AgentJobDrivingTest, JobCases)
{
    // The rows use designated initializers, which must follow the order of these fields; a new
    // field needs a default and a place that keeps that order.
    struct Case {
        const char *name;
        std::vector<AgentDeskJob> jobs;
        std::vector<QJsonObject> rawJobs = {};
        DriveRecord expected;
        bool withContext = true;
        QString sessionPeriod = QStringLiteral("2024-03");
        std::optional<QString> dialogAnswer = QStringLiteral("好");
        int dialogOpenSeconds = 0;
        int clockSeconds = -1; // the clock's time when the record is complete; -1: not checked
    };
    // The same 601 seconds as the first case, written in local time without a zone. Read as UTC on
    // a machine east of Greenwich, it would lie in the future and the job would be driven instead
    // of cancelled.
    const QString localNoZone = clock.wallTime().toLocalTime().addSecs(-601).toString("yyyy-MM-dd HH:mm:ss");
    // More steps than one drive may take, so that the limit of 80 ends the drive and not the end
    // of the job.
    std::vector<AgentDeskStep> hundredSteps(100, local("check_context"));
    // The job awaits a local step while that step is already marked running. The bridge must look
    // at the step's own status, else it would run the step a second time.
    const QJsonObject runningLocal{
        {"job_id", "R"}, {"status", "awaiting_local"}, {"current_step", 1}, {"tax_id", taxA},
        {"steps", QJsonArray{QJsonObject{{"step_no", 1}, {"executor", "local"}, {"status", "running"},
                                         {"tool", "check_context"}}}}};

    // Two blanks rather than an empty text: a period made only of white space must count as none.
    AgentDeskJob blankPeriod = job("J", {local("check_context")});
    blankPeriod.period = "  ";
    // The ages are taken from the clock once, as the array is built, and not when each case
    // starts, so the case at exactly 600 s stands ahead of the one that takes 120 s. The limit
    // itself still counts as fresh: 600 s is driven, 601 s is cancelled. In the case without a
    // window, S1 is cancelled, J ends the pass, and S2 is never reached although it is just as
    // old.
    const Case cases[] = {
        {.name = "601 s old: cancelled, not driven",
         .jobs = {job("J", {local("check_context")}, agoUtc(601))},
         .expected = {.listings = 1, .cancels = {"J"}}},
        {.name = "600 s old: driven",
         .jobs = {job("J", {local("check_context")}, agoUtc(600))},
         .expected = {.listings = 1, .fetches = 1, .results = 1, .firstMessage = contextMessage()}},
        {.name = "a blank instead of T, local time",
         .jobs = {job("J", {local("check_context")}, localNoZone)},
         .expected = {.listings = 1, .cancels = {"J"}}},
        {.name = "a time that does not parse",
         .jobs = {job("J", {local("check_context")}, "昨天 10:00")},
         .expected = {.listings = 1, .fetches = 1, .results = 1, .firstMessage = contextMessage()}},
        {.name = "no window: none driven, the pass ends at the first fresh job",
         .jobs = {job("S1", {local("check_context")}, agoUtc(700)), job("J", {local("check_context")}),
                  job("S2", {local("check_context")}, agoUtc(700))},
         .expected = {.listings = 1, .cancels = {"S1"}},
         .withContext = false},
        {.name = "a local step still running is fetched and left",
         .jobs = {},
         .rawJobs = {runningLocal},
         .expected = {.listings = 1, .fetches = 1}},
        {.name = "a cancelled dialog cancels the job, reports nothing",
         .jobs = {job("J", {local("ask_user")})},
         .expected = {.listings = 1, .fetches = 1, .cancels = {"J"}},
         .dialogAnswer = std::nullopt},
        {.name = "a running server step: 60 fetches 2 s apart, then advanced again",
         .jobs = {job("J", {local("check_context"), serverStep(1000)})},
         .expected = {.listings = 1, .fetches = 61, .advances = 2, .fetchesBetweenAdvances = 60, .results = 1,
                      .firstMessage = contextMessage()},
         .clockSeconds = 120},
        {.name = "80 cycles at most",
         .jobs = {job("J", hundredSteps)},
         .expected = {.listings = 1, .fetches = 1, .results = 80, .firstMessage = contextMessage()}},
        {.name = "a blank period takes the session's",
         .jobs = {blankPeriod},
         .expected = {.listings = 1, .fetches = 1, .results = 1, .firstMessage = contextMessage("2024-05")},
         .sessionPeriod = "2024-05"},
        {.name = "a tick while a dialog is open skips the busy poll",
         .jobs = {job("J", {local("ask_user")})},
         .expected = {.listings = 1, .fetches = 1, .results = 1, .firstMessage = "已收到补充：好"},
         .dialogOpenSeconds = 10},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a server of its own and a bridge of its own.
        server.clearRequests();
        AgentDeskServer caseDesk(server);
        for (const AgentDeskJob &j : c.jobs)
            caseDesk.addJob(j);
        for (const QJsonObject &raw : c.rawJobs)
            caseDesk.addRawJob(raw);
        // A null context stands for an application without a window; stale jobs are still
        // cancelled then, but none is driven.
        navigatorKey.setCurrentContext(c.withContext ? &window : nullptr);
        session.setPeriod(c.sessionPeriod);
        // No value stands for a dialog the user cancelled.
        dialogs.answer = c.dialogAnswer;
        dialogs.openFor = std::chrono::seconds{c.dialogOpenSeconds};
        freshBridge();
        // Taken before the start, so that the measured time covers the whole drive. In the server
        // step case the 60 fetches after the first advance come 2 s apart, which makes 120 s.
        const auto startedAt = clock.now();

        bridge->start();
        // The wait ends at the first match of the whole record; on a timeout the message shows how
        // far the drive got.
        EXPECT_TRUE(runUntil([&] { return recordOf(caseDesk) == c.expected; }))
            << testing::PrintToString(recordOf(caseDesk));
        // Checked before settle(), at the moment the record became complete.
        if (c.clockSeconds >= 0) {
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(clock.now() - startedAt).count(),
                      c.clockSeconds);
        }
        // A matching record may still be overrun by a call under way, so it is compared again once
        // things are at rest, and a third time after stop().
        settle();
        EXPECT_EQ(recordOf(caseDesk), c.expected);
        bridge->stop();
        settle();
        EXPECT_EQ(recordOf(caseDesk), c.expected);
    }
}

} // namespace

namespace {

// Adds ledgers for two companies, so that ledger tools have something to read and an answer from
// the wrong company's books can be told from the right one.
class AgentJobRoadTest : public AgentJobDrivingTest {
protected:
    void SetUp() override
    {
        seed(taxA, [](LedgerFixture &books) {
            books.voucher("2024-03", "收款", {dr("1002", "银行存款", "10"), cr("5001", "主营业务收入", "10")});
        });
        // B's second voucher has 3 on one side and 4 on the other, while A's only voucher is even
        // at 10. The balance check therefore answers differently for the two companies.
        seed(taxB, [](LedgerFixture &books) {
            books.voucher("2024-03", "乙收款", {dr("1002", "银行存款", "7"), cr("5001", "主营业务收入", "7")});
            books.voucher("2024-03", "乙付款", {dr("6602", "管理费用", "3"), cr("1002", "银行存款", "4")});
        });
    }

    // What the runners answer when called directly, tagged as the executor tags them, as the body
    // the server must receive.
    QByteArray directBody(const char *tool, const QJsonObject &args, const CompanyItem &company)
    {
        AgentStepLocalResult result;
        // Any tool but ledger_check goes to the query runner. The question text and the period
        // repeat those that job() sets; a change there must be made here too, or the bodies may no
        // longer match.
        if (QLatin1String(tool) == QLatin1String("ledger_check")) {
            LocalAgentLedgerCheck check(ledger, QStringLiteral("看看账"));
            result = await(check.run(args, company, QStringLiteral("2024-03")));
        } else {
            LocalAgentLedgerQuery query(ledger, QStringLiteral("看看账"));
            result = await(query.run(args, company, QStringLiteral("2024-03")));
        }
        return LocalAgentExecutor::_tagged(result, QString::fromUtf8(tool)).toJson().toJsonText().toUtf8();
    }

    // For jobs that finish without the test stepping in. The wait accepts more results than
    // expected, and the equality after settle() then catches the surplus.
    void runJobs(int expectedResults)
    {
        bridge->start();
        ASSERT_TRUE(runUntil([&] { return desk.results().size() >= expectedResults; }));
        settle();
        ASSERT_EQ(desk.results().size(), expectedResults);
    }
};

TEST_F(AgentJobRoadTest, AJobRunsToSucceededThroughLocalAndServerSteps)
{
    const QJsonObject checkArgs{{"check", "voucher_balance"}};
    const QJsonObject queryArgs{{"entity", "vouchers"}};
    // Step 3 is the server's, so the bridge reports three results for four steps, numbered 1, 2
    // and 4.
    desk.addJob(job("J", {local("check_context"), local("ledger_check", checkArgs), serverStep(3),
                          local("ledger_query", queryArgs)}));
    runJobs(3);

    const QList<AgentDeskResult> results = desk.results();
    EXPECT_EQ(results[0].stepNo, 1);
    // Compared as bytes, which fixes the order of the keys as well as their values.
    EXPECT_EQ(results[0].body,
              R"({"ok":true,"message":"当前企业：杭州甲有限公司（税号 91330100BRIDGE00A），属期 2024-03","missing":[],)"
              R"("summary":{"tax_id":"91330100BRIDGE00A","company_name":"杭州甲有限公司","period":"2024-03","tool":"check_context"}})");
    EXPECT_EQ(results[1].stepNo, 2);
    // The expected body comes from the runner itself, called on the same ledger, so this checks
    // that the bridge passes the answer on unchanged rather than what the answer says.
    EXPECT_EQ(results[1].body, directBody("ledger_check", checkArgs, companyA()));
    EXPECT_EQ(results[2].stepNo, 4);
    EXPECT_EQ(results[2].body, directBody("ledger_query", queryArgs, companyA()));
    for (const AgentDeskResult &result : results) {
        const QJsonObject body = QJsonDocument::fromJson(result.body).object();
        // QJsonObject gives its keys sorted, hence the alphabetical list. It also shows that a
        // success carries no error_code.
        EXPECT_EQ(body.keys(), (QStringList{"message", "missing", "ok", "summary"})) << result.body.toStdString();
        EXPECT_TRUE(body.value("ok").toBool()) << result.body.toStdString();
    }
    EXPECT_EQ(desk.job("J").value("status"), "succeeded");
    // The server step ends long before 60 fetches have passed, so it is not advanced a second
    // time.
    EXPECT_EQ(desk.count(Call::advance), 1);
    EXPECT_TRUE(desk.cancels().isEmpty());
}

TEST_F(AgentJobRoadTest, AJobReadsOnlyTheBooksOfItsOwnCompany)
{
    // The session shows B. A is on the server's list; L only in these books; X nowhere.
    session.selectCompany(companyB());
    desk.setCompanies(QJsonArray{QJsonObject{{"company_name", "杭州甲有限公司"}, {"tax_id", taxA}},
                                 QJsonObject{{"company_name", "宁波乙有限公司"}, {"tax_id", taxB}}});
    auto addingLocal = ledger.withDb([](SqliteDatabase &db) {
        CompanyRows::upsert(db, CompanyUpsert{.companyName = "本地丙有限公司", .taxId = "91330100BRIDGE00L"}, std::nullopt);
    });
    // Awaited here so that the company is in the books before the first job looks for it.
    await(std::move(addingLocal));

    const QJsonObject checkArgs{{"check", "voucher_balance"}};
    struct Case {
        const char *jobId;
        QString taxId;
        const char *tool;
        QByteArray body; // empty: as the check answers for company A
    };
    // One answer serves three jobs: an unknown tax number, B's number with blanks around it, which
    // is not trimmed into a match, and an empty one, which must not fall back to the company on
    // screen.
    const QByteArray noCompany =
        R"({"ok":false,"message":"未选择企业","missing":["企业"],"summary":{"tool":"ledger_check"},"error_code":"missing_context"})";
    const Case cases[] = {
        {"JA", taxA, "ledger_check", {}},
        {"JL", "91330100BRIDGE00L", "check_context",
         R"({"ok":true,"message":"当前企业：本地丙有限公司（税号 91330100BRIDGE00L），属期 2024-03","missing":[],)"
         R"("summary":{"tax_id":"91330100BRIDGE00L","company_name":"本地丙有限公司","period":"2024-03","tool":"check_context"}})"},
        {"JX", "91330100UNKNOWN0X", "ledger_check", noCompany},
        {"JP", QStringLiteral(" ") + taxB + " ", "ledger_check", noCompany},
        {"JE", "", "ledger_check", noCompany},
    };
    for (const Case &c : cases) {
        // The check's arguments go to every job, also to the check_context one, whose expected
        // body shows no trace of them.
        AgentDeskJob planned = job(c.jobId, {local(c.tool, checkArgs)});
        planned.taxId = c.taxId;
        desk.addJob(planned);
    }
    runJobs(int(std::size(cases)));

    const QList<AgentDeskResult> results = desk.results();
    for (qsizetype i = 0; i < results.size(); ++i) {
        // Results are paired with cases by position, so the jobs must be driven in the order they
        // were added; the job id is compared first to show a shift.
        const Case &c = cases[i];
        EXPECT_EQ(results[i].jobId, QString(c.jobId));
        const QByteArray expected = c.body.isEmpty() ? directBody("ledger_check", checkArgs, companyA()) : c.body;
        EXPECT_EQ(results[i].body, expected) << c.jobId;
    }
    // A's answer is not B's.
    EXPECT_NE(directBody("ledger_check", checkArgs, companyA()), directBody("ledger_check", checkArgs, companyB()));
}

TEST_F(AgentJobRoadTest, BadJobsEndTheirDriveQuietlyAndPollingGoesOn)
{
    // Four broken shapes: no steps at all, an executor nobody knows, neither a current step nor a
    // step number, and a current step that no step carries as its number.
    const auto raw = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
    desk.addRawJob(raw(R"({"job_id": "N1", "status": "awaiting_local", "current_step": 1, "steps": []})"));
    desk.addRawJob(raw(R"({"job_id": "N2", "status": "awaiting_local", "current_step": 1, "steps": [
        {"step_no": 1, "executor": "robot", "status": "awaiting_local", "tool": "check_context"}]})"));
    desk.addRawJob(raw(R"({"job_id": "N3", "status": "awaiting_local", "steps": [
        {"executor": "local", "status": "awaiting_local", "tool": "check_context"}]})"));
    desk.addRawJob(raw(R"({"job_id": "N4", "status": "awaiting_local", "current_step": 1, "steps": [
        {"executor": "local", "status": "awaiting_local", "tool": "check_context"}]})"));
    // Added last, so its result proves that the four before it did not end the pass.
    desk.addJob(job("GOOD", {local("check_context")}));

    runJobs(1);
    EXPECT_EQ(desk.results().first().jobId, "GOOD");
    // Four bad jobs and the good one, each fetched once.
    EXPECT_EQ(desk.count(Call::get), 5);

    // The next tick falls within these 4 s. The good job is finished by then, so only the four bad
    // ones are fetched again: 5 + 4 = 9. They are neither cancelled nor reported.
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::get) == 9; }));
    settle();
    EXPECT_EQ(desk.count(Call::list), 2);
    EXPECT_EQ(desk.results().size(), 1);
    EXPECT_TRUE(desk.cancels().isEmpty());
}

TEST_F(AgentJobRoadTest, AFailedReportEndsThePassAndTheNextTickTriesAgain)
{
    desk.addJob(job("J1", {local("check_context")}));
    desk.addJob(job("J2", {local("check_context")}));
    // Only the reporting of results fails; listing and fetching still work, so the bridge gets as
    // far as running J1's step.
    desk.setFailing(Call::result);
    bridge->start();
    ASSERT_TRUE(runUntil([&] { return desk.count(Call::result) == 1; }));
    settle();
    EXPECT_EQ(desk.count(Call::get), 1); // J2 waits for the next tick

    desk.setFailing(Call::result, false);
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.results().size() == 2; }));
    // The failed report of J1, its repetition on the next tick, and the one for J2.
    EXPECT_EQ(desk.count(Call::result), 3);
    EXPECT_EQ(desk.job("J1").value("status"), "succeeded");
    EXPECT_EQ(desk.job("J2").value("status"), "succeeded");
}

TEST_F(AgentJobRoadTest, AGoneWindowEndsTheDriveAfterItsDialog)
{
    // The window goes away while its dialog is open: the answer is reported, the next step never runs.
    auto *shortLived = new QObject;
    navigatorKey.setCurrentContext(shortLived);
    dialogs.openFor = std::chrono::seconds{5};
    desk.addJob(job("W", {local("ask_user"), local("check_context")}));
    bridge->start();
    // The question is recorded once the dialog has been asked for. Deleting the window any earlier
    // would test a bridge without a window, which drives no job at all.
    ASSERT_TRUE(runUntil([&] { return dialogs.questions.size() == 1; }));
    delete shortLived;
    ASSERT_TRUE(runUntil([&] { return desk.results().size() == 1; }));
    settle();
    EXPECT_EQ(desk.results().size(), 1);
    // The first step is done and the job stands at the second, which waits for a window.
    EXPECT_EQ(desk.job("W").value("current_step"), 2);
}

TEST_F(AgentJobRoadTest, NothingResumesIntoAGoneBridge)
{
    dialogs.openFor = std::chrono::seconds{5};
    desk.addJob(job("G", {local("ask_user")}));
    bridge->start();
    // The bridge must be destroyed while the drive is suspended in the dialog, not before it or
    // after it.
    ASSERT_TRUE(runUntil([&] { return dialogs.questions.size() == 1; }));
    bridge.reset();
    // Twice the 5 s the dialog stays open, so its answer does arrive, with no bridge left to
    // receive it.
    elapse(10);
    settle();
    EXPECT_TRUE(desk.results().isEmpty());
    EXPECT_TRUE(desk.cancels().isEmpty());
}

// Signed out while a dialog is open, then in again: the answer is never reported nor the job
// cancelled under the session that follows.
TEST_F(AgentJobRoadTest, ADialogAnsweredAfterASignOutReportsNothing)
{
    dialogs.openFor = std::chrono::seconds{5};
    // A real answer, so that a missing result cannot be put down to a cancelled dialog.
    dialogs.answer = QStringLiteral("一月");
    desk.addJob(job("S", {local("ask_user")}));
    bridge->start();
    ASSERT_TRUE(runUntil([&] { return dialogs.questions.size() == 1; }));
    // Stopping and starting keeps the same bridge object, unlike the test above: here the old
    // drive has to notice that its session has ended although the bridge still exists and runs.
    bridge->stop();
    desk.setFailing(AgentDeskServer::Call::list); // the next session finds no job to drive again
    bridge->start();
    // Carries the clock past the dialog's 5 s, so the old drive resumes under the new session.
    elapse(10);
    settle();
    EXPECT_TRUE(desk.results().isEmpty());
    EXPECT_TRUE(desk.cancels().isEmpty());
}

TEST_F(AgentJobRoadTest, TheRosterReachesTheServerOnlyInItsStepResultAndOnlyComplete)
{
    // The payroll reading finds one person without an ID number: the step fails, naming no number.
    desk.setPayrollPersons(QJsonDocument::fromJson(R"([{"xm": "张三", "zzhm": "330102199001011234", "sre": 8000},
                                                       {"xm": "王五", "sre": 5000}])").array());
    desk.addJob(job("R1", {local("ensure_iit_roster")}));
    runJobs(1);
    // The failure gives counts only, 2 people and 1 without a number, and no employees list: an
    // incomplete roster sends no personal data.
    EXPECT_EQ(desk.results()[0].body,
              R"({"ok":false,"message":"花名册有 1 人缺证件号，请到智能申报补全后再继续","missing":["证件号码"],)"
              R"("summary":{"count":2,"missing_id_count":1,"tool":"ensure_iit_roster"},"error_code":"missing_roster"})");
    EXPECT_EQ(desk.job("R1").value("status"), "failed");

    // Completed in the books, the roster goes out with the next job's step result.
    await(ledger.replaceIitEmployees({{.xm = "张三", .zzhm = "330102199001011234", .sre = 8000},
                                      {.xm = "王五", .zzhm = "330102199202022345", .sre = 5000, .source = "payroll"}},
                                     "2024-03", taxA));
    // A second job is needed, as R1 has ended as failed and is not taken up again.
    desk.addJob(job("R2", {local("ensure_iit_roster")}));
    elapse(4);
    ASSERT_TRUE(runUntil([&] { return desk.results().size() == 2; }));
    const QJsonObject summary = QJsonDocument::fromJson(desk.results()[1].body).object().value("summary").toObject();
    EXPECT_EQ(summary.value("count"), 2);
    // Name and number are joined per person, so a swapped number, a lost row or a changed order
    // shows up in one comparison.
    QStringList sent;
    for (const QJsonValue &person : summary.value("employees").toArray())
        sent << person.toObject().value("xm").toString() + " " + person.toObject().value("zzhm").toString();
    EXPECT_EQ(sent, QStringList({"张三 330102199001011234", "王五 330102199202022345"}));
    EXPECT_EQ(desk.job("R2").value("status"), "succeeded");
    // The one reading belongs to R1; R2 took its roster from the books.
    EXPECT_EQ(desk.count(Call::payroll), 1) << "a stored roster is not read again";
}

// The payroll reading answers only after the books (another user's, or the same user's reopened) or
// the company on screen changed while the roster step waited for it: the step writes no roster into
// any books and fails, saying why; the server is told.
class RosterAfterASwitchTest : public AgentJobRoadTest {
protected:
    // Runs one roster job for company A whose payroll reading lands after `switchBooks`; returns the
    // step's result as the server received it.
    QJsonObject rosterStepAfter(const std::function<void()> &switchBooks)
    {
        // The person has a number, so the roster is complete and the step can fail only because of
        // the switch.
        desk.setPayrollPersons(QJsonDocument::fromJson(R"([{"xm": "张三", "zzhm": "330102199001011234", "sre": 8000}])").array());
        // Holds the answer back long enough for the switch to take place between the request and
        // its reply.
        desk.setDelay(Call::payroll, std::chrono::milliseconds(1500));
        desk.addJob(job("R1", {local("ensure_iit_roster")}));
        // runJobs() would wait through to the result; here the test has to step in once the
        // payroll request has reached the server.
        bridge->start();
        EXPECT_TRUE(runUntil([&] { return desk.count(Call::payroll) == 1; }));
        switchBooks();
        // Guards the test itself: if the answer came before the switch was over, the checks that
        // follow would prove nothing.
        EXPECT_TRUE(desk.results().isEmpty()) << "the switch ended after the answer";
        EXPECT_TRUE(runUntil([&] { return desk.results().size() == 1; }));
        settle();
        // Without a result an empty object goes back, so the caller's checks fail instead of
        // reading past the end of the list.
        return desk.results().isEmpty() ? QJsonObject() : QJsonDocument::fromJson(desk.results()[0].body).object();
    }

    // Reads the books bound at the time of the call, so the same question can be put to different
    // accounts in turn.
    std::size_t rosterSize(const char *taxId) { return await(ledger.listIitEmployees("2024-03", taxId)).size(); }
};

TEST_F(RosterAfterASwitchTest, AnotherAccountsBooksGetNoRoster)
{
    const QJsonObject result = rosterStepAfter([&] { await(ledger.bindOwner(8)); });
    EXPECT_EQ(result.value("ok"), false);
    EXPECT_EQ(result.value("message").toString(), LocalLedger::booksSwitchedText);
    EXPECT_EQ(result.value("error_code"), "missing_roster");
    EXPECT_EQ(desk.job("R1").value("status"), "failed");
    // The ledger is still bound to account 8 here, so this looks into the books switched to; after
    // the next binding the same count is made in account 7's.
    EXPECT_EQ(rosterSize(taxA), 0u) << "written into the other account's books";
    await(ledger.bindOwner(7));
    EXPECT_EQ(rosterSize(taxA), 0u);
}

TEST_F(RosterAfterASwitchTest, NoRosterIsWrittenAfterTheCompanyOnScreenChanged)
{
    const QJsonObject result = rosterStepAfter([&] { session.selectCompany(companyB()); });
    EXPECT_EQ(result.value("ok"), false);
    EXPECT_EQ(result.value("message").toString(), BooksOfCall::companySwitchedText);
    // Neither the job's company nor the one now on screen may have received the rows.
    EXPECT_EQ(rosterSize(taxA), 0u);
    EXPECT_EQ(rosterSize(taxB), 0u);
}

// The counterpart of the two tests above: with the same delay but no switch the step succeeds and
// stores its one row, so the failures there come from the switch and not from the slow answer.
TEST_F(RosterAfterASwitchTest, TheSameBooksAndCompanyGetTheRoster)
{
    const QJsonObject result = rosterStepAfter([] {});
    EXPECT_EQ(result.value("ok"), true) << QJsonDocument(result).toJson().toStdString();
    EXPECT_EQ(rosterSize(taxA), 1u);
}
} // namespace
