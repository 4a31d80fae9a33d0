/*
 * Runs the subject synchronisation against a test server, a ledger and preferences, on a clock the
 * tests move through nowMs. A sync asks the server for a company's or a standard's subjects,
 * writes them into the ledger and records the time as a mark in the preferences. Later calls weigh
 * that mark, the force flag and what the ledger holds to decide whether to ask again. Most tests
 * sign in first, set the server's answer, await the sync and then compare requests, tables and
 * marks. The last ones switch the ledger's owner while an answer is on its way.
 */
#include "session/subject_sync_service.h"

#include "support/session_fixture.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

class SubjectSyncServiceTest : public SessionFixture {
protected:
    // Taken anew for each call, because it stands for the books open at that moment. Built without
    // a session, it lets the company on screen change and refuses writes only when the books do.
    BooksOfCall booksNow() { return BooksOfCall(ledger); }

    // Reads whichever owner's books are bound now, so a test that looks into another owner's books
    // has to bind them first.
    std::vector<SubjectItem> companySubjects(const QString &taxId)
    {
        return await(ledger.listLocalCompanySubjects(taxId));
    }

    std::vector<SubjectItem> baseSubjects()
    {
        return await(ledger.listLocalBaseSubjects());
    }

    // The standard decides which base chart is asked for: the default one has code 1, 企业会计准则 has
    // code 2.
    static CompanyItem company(const QString &taxId, const QString &standard = QStringLiteral("小企业会计准则"))
    {
        CompanyItem item;
        item.taxId = taxId;
        item.companyName = QStringLiteral("公司") + taxId;
        item.accountingStandard = standard;
        return item;
    }
};

TEST_F(SubjectSyncServiceTest, OverlappingRequestsForOneCompanyMakeOneCall)
{
    signIn(7);
    server->on("GET", "/api/v1/subjects/company",
               TestReply::envelope(QJsonObject{{"list", QJsonArray{subjectJson("1001", "库存现金")}}}).withDelay(200ms));

    // The task runs as far as its first wait when it is created, so the company counts as in sync
    // before anything is awaited. The delayed answer keeps it there for the second call.
    QCoro::Task<> first = subjectSync.syncCompany("T1", true, booksNow());
    EXPECT_TRUE(subjectSync.companyInSync("T1"));
    // The blanks are trimmed before the check for a running sync, so " T1 " meets the one for "T1"
    // and sends no request.
    QCoro::Task<> second = subjectSync.syncCompany(" T1 ", true, booksNow());
    await(std::move(second));
    await(std::move(first));

    EXPECT_EQ(requestCount("/api/v1/subjects/company"), 1);
    EXPECT_FALSE(subjectSync.companyInSync("T1"));
    ASSERT_EQ(companySubjects("T1").size(), 1u);
    EXPECT_EQ(preferences->value(SubjectSyncService::companyKey("T1")).toLongLong(), nowMs);
}

TEST_F(SubjectSyncServiceTest, ABaseSyncInFlightBlocksAnyOtherStandard)
{
    signIn(7);
    // The answer depends on the standard asked for, 1001 for 1 and 1002 for 2, so the stored row
    // tells which request filled the table.
    server->on("GET", "/api/v1/subjects/base", [](const RecordedRequest &request) {
        const int standard = request.query.value("standard").toInt();
        return TestReply::envelope(QJsonObject{{"list", QJsonArray{subjectJson(standard == 1 ? "1001" : "1002",
                                                                               "s", standard)}}})
            .withDelay(200ms);
    });

    QCoro::Task<> small = subjectSync.syncBase(1, false);
    // Even forced, this call gives way to the running sync. It returns without a request, and the
    // caller is left with the chart of standard 1.
    await(subjectSync.syncBase(2, true));
    await(std::move(small));

    ASSERT_EQ(server->requests("GET", "/api/v1/subjects/base").size(), 1);
    EXPECT_EQ(server->requests("GET", "/api/v1/subjects/base")[0].query.value("standard"), "1");
    const std::vector<SubjectItem> base = baseSubjects();
    ASSERT_EQ(base.size(), 1u);
    EXPECT_EQ(base[0].classId, "1001");
    EXPECT_TRUE(preferences->contains(SubjectSyncService::baseKey(1)));
    // No mark for the standard that was skipped, so a later call for it is not held back as fresh.
    EXPECT_FALSE(preferences->contains(SubjectSyncService::baseKey(2)));
}

TEST_F(SubjectSyncServiceTest, ThrottlesHoldOnTheClock)
{
    signIn(7);
    serveCompanySubjects("T1", {subjectJson("1001", "库存现金")});
    serveBaseSubjects({subjectJson("1001", "库存现金", 1)});

    await(subjectSync.syncCompany("T1", false, booksNow()));
    await(subjectSync.syncBase(1, false));
    // Each advance adds to the ones before, and the call counts are running totals, as the request
    // log is not cleared between steps.
    struct Step {
        std::chrono::seconds advance;
        int companyCalls;
        int baseCalls;
    };
    // Ages after the first fetch: 9 min, 10 min (company due), a day later (both due).
    const std::vector<Step> steps = {{540s, 1, 1}, {60s, 2, 1}, {86400s, 3, 2}};
    for (const Step &step : steps) {
        // 540 s and then 60 s make exactly 600,000 ms since the first company fetch, which is
        // already due. The last step puts the company mark 86,400 s back and the base mark 87,000
        // s, since the base was not fetched in between.
        nowMs += std::chrono::milliseconds(step.advance).count();
        await(subjectSync.syncCompany("T1", false, booksNow()));
        await(subjectSync.syncBase(1, false));
        EXPECT_EQ(requestCount("/api/v1/subjects/company"), step.companyCalls);
        EXPECT_EQ(requestCount("/api/v1/subjects/base"), step.baseCalls);
    }

    // Forced always fetches; a mark in the future counts as fresh.
    await(subjectSync.syncCompany("T1", true, booksNow()));
    EXPECT_EQ(requestCount("/api/v1/subjects/company"), 4);
    // An hour ahead of the clock, so the mark's age is negative and stays below the ten minutes.
    preferences->setValue(SubjectSyncService::companyKey("T1"), nowMs + 3'600'000);
    await(subjectSync.syncCompany("T1", false, booksNow()));
    EXPECT_EQ(requestCount("/api/v1/subjects/company"), 4);
}

TEST_F(SubjectSyncServiceTest, FailuresLeaveTablesAndMarksAlone)
{
    signIn(7);
    serveCompanySubjects("T1", {subjectJson("1001", "库存现金"), subjectJson("1002", "银行存款")});
    await(subjectSync.syncCompany("T1", true, booksNow()));
    const QVariant mark = preferences->value(SubjectSyncService::companyKey("T1"));
    // Moves the clock on by a second, so a mark renewed by a failed sync would differ from the
    // saved one.
    nowMs += 1000;

    const std::vector<TestReply> failures = {
        TestReply::json(QJsonObject{{"code", 200}, {"data", QJsonArray{}}}), // data is no object
        TestReply::envelope(QJsonObject{{"list", "x"}}),                    // list is no list
        TestReply::failure(500, "down", 500),
    };
    for (const TestReply &reply : failures) {
        server->on("GET", "/api/v1/subjects/company", reply);
        // Forced, as the mark is only a second old and would otherwise hold the call back before
        // it met the bad answer. The failure does not reach the caller as an exception.
        await(subjectSync.syncCompany("T1", true, booksNow()));
        EXPECT_EQ(companySubjects("T1").size(), 2u);
        EXPECT_EQ(preferences->value(SubjectSyncService::companyKey("T1")), mark);
    }

    // An empty list is an answer: it empties the company's subjects and renews the mark.
    serveCompanySubjects("T1", {});
    await(subjectSync.syncCompany("T1", true, booksNow()));
    EXPECT_TRUE(companySubjects("T1").empty());
    EXPECT_EQ(preferences->value(SubjectSyncService::companyKey("T1")).toLongLong(), nowMs);
}

TEST_F(SubjectSyncServiceTest, NothingHappensSignedOutOrOffline)
{
    await(subjectSync.syncCompany("T1", true, booksNow()));
    await(subjectSync.onLoggedIn(company("T1")));

    await(tokens.saveToken("tok-7"));
    await(tokens.saveUser(UserInfo::fromJson(userJson(7))));
    // A 502 leaves the saved user in place and the session offline.
    server->on("GET", "/api/v1/user/info", TestReply::failure(502, "gateway", 502));
    await(auth.bootstrap());
    ASSERT_TRUE(auth.offline());
    // The bootstrap's own request for the user would otherwise stand in the list checked at the
    // end.
    server->clearRequests();
    await(subjectSync.onCompanySelected(company("T1")));
    await(subjectSync.ensureForCompany(company("T1"))); // reads nothing either: the ledger is closed
    await(subjectSync.afterPostingSuccess("T1", booksNow()));
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(SubjectSyncServiceTest, EnsureFetchesOnlyWhatIsMissingLocally)
{
    signIn(7);
    serveCompanySubjects("T1", {subjectJson("1001", "库存现金")});
    serveBaseSubjects({subjectJson("1001", "库存现金", 2)});
    // Fills both tables and sets both marks, the starting point for the two calls below.
    await(subjectSync.onCompanySelected(company("T1", QStringLiteral("企业会计准则"))));
    EXPECT_EQ(server->requests("GET", "/api/v1/subjects/base")[0].query.value("standard"), "2");
    server->clearRequests();

    // Fresh marks and a local chart: nothing.
    await(subjectSync.ensureForCompany(company("T1", QStringLiteral("企业会计准则"))));
    EXPECT_TRUE(server->requests().isEmpty());

    // The company table emptied behind the service's back: fetched although the mark is fresh.
    await(ledger.replaceCompanySubjects("T1", {}));
    await(subjectSync.ensureForCompany(company("T1", QStringLiteral("企业会计准则"))));
    EXPECT_EQ(requestCount("/api/v1/subjects/company"), 1);
    // The base chart is still stored and its mark fresh, so the empty company table causes one
    // request and not two.
    EXPECT_EQ(requestCount("/api/v1/subjects/base"), 0);
}

TEST_F(SubjectSyncServiceTest, EnsureReportsAClosedLedger)
{
    signIn(7);
    await(ledger.bindOwner(0));
    // Signed in but with no books open, the call throws to its caller, whereas a failed fetch is
    // absorbed by the sync.
    EXPECT_THROW(await(subjectSync.ensureForCompany(company("T1"))), std::exception);
}

TEST_F(SubjectSyncServiceTest, ClearSyncMarksRemovesOnlyItsOwnKeys)
{
    preferences->setValue(SubjectSyncService::companyKey("T1"), 1);
    preferences->setValue(SubjectSyncService::baseKey(2), 1);
    preferences->setValue("subject_sync_other", 1);
    preferences->setValue("accounting_period", "2024-03");
    preferences->setValue("my_subject_sync_x", 1);

    // Goes by the start of the key: "subject_sync_other" is removed although it names no chart,
    // while "my_subject_sync_x" has the same text further in and stays.
    subjectSync.clearSyncMarks();

    QStringList left = preferences->keys();
    left.sort();
    EXPECT_EQ(left, (QStringList{"accounting_period", "my_subject_sync_x"}));
}

TEST(SubjectSyncStandard, StandardCodeAndKeys)
{
    EXPECT_EQ(SubjectSyncService::standardCode(QStringLiteral("企业会计准则")), 2);
    EXPECT_EQ(SubjectSyncService::standardCode(QStringLiteral("小企业会计准则")), 1);
    // An empty standard counts as code 1, so a company without one still gets a base chart.
    EXPECT_EQ(SubjectSyncService::standardCode(QString()), 1);
    EXPECT_EQ(SubjectSyncService::companyKey("91X"), "subject_sync_company_at_91X");
    EXPECT_EQ(SubjectSyncService::baseKey(2), "subject_sync_base_at_2");
}

// The subjects arrive only after another account's books were opened: they go into no books and no
// mark is set, so the next call fetches them again.
TEST_F(SubjectSyncServiceTest, SubjectsAnsweredAfterAnotherAccountsBooksOpenedAreWrittenNowhere)
{
    signIn(7);
    server->on("GET", "/api/v1/subjects/company",
               TestReply::envelope(QJsonObject{{"list", QJsonArray{subjectJson("1001", "库存现金")}}}).withDelay(800ms));
    QCoro::Task<> syncing = subjectSync.syncCompany("T1", true, booksNow());
    // The request must have reached the server before the owner changes, so that the switch falls
    // between the question and its answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestCount("/api/v1/subjects/company") == 1; }));
    await(ledger.bindOwner(8));
    await(std::move(syncing));
    EXPECT_TRUE(companySubjects("T1").empty());
    EXPECT_FALSE(preferences->contains(SubjectSyncService::companyKey("T1")));
    // Back to the books the call began with: they must be empty too, as they had been closed
    // before the answer came.
    await(ledger.bindOwner(7));
    EXPECT_TRUE(companySubjects("T1").empty());
}

// Sign-in, a company chosen and a screen's need take the books open when they are called: the
// standard chart, and the company chart fetched after it, go nowhere when other books were opened,
// or the same ones closed and opened again, while the standard chart was on its way.
TEST_F(SubjectSyncServiceTest, TheChartsGoOnlyIntoTheBooksOpenWhenTheSyncWasCalled)
{
    signIn(7);
    serveCompanySubjects("T1", {subjectJson("1001", "库存现金")});
    const struct {
        const char *name;
        // Kept as functions because a task starts when it is created, and each round must first
        // set up its books and the held answer.
        std::function<QCoro::Task<>()> start;
    } entries[] = {
        {"signed in", [&] { return subjectSync.onLoggedIn(company("T1")); }},
        {"company chosen", [&] { return subjectSync.onCompanySelected(company("T1")); }},
        {"a screen's need", [&] { return subjectSync.ensureForCompany(company("T1")); }},
    };
    const struct {
        const char *name;
        std::function<void(int owner)> change;
    } switches[] = {
        {"another account's books", [&](int owner) { await(ledger.bindOwner(owner + 100)); }},
        {"the same books closed and opened again",
         [&](int owner) {
             // The owner's number ends up the same as before, so comparing numbers would miss this
             // change. The books still count as switched.
             await(ledger.bindOwner(owner + 100));
             await(ledger.bindOwner(owner));
         }},
    };
    int owner = 20;
    for (const auto &entry : entries) {
        for (const auto &change : switches) {
            SCOPED_TRACE(testing::Message() << entry.name << ", " << change.name);
            // Every round gets books no earlier round has used: 21 and 121 in the first, 26 and
            // 126 in the sixth. Rows found later can then only come from this round.
            await(ledger.bindOwner(++owner));
            subjectSync.clearSyncMarks();
            // A new gate each round, since the previous one has been opened and would no longer
            // hold the answer back.
            auto gate = std::make_shared<ReplyGate>();
            server->on("GET", "/api/v1/subjects/base",
                       TestReply::envelope(QJsonObject{{"list", QJsonArray{subjectJson("1001", "库存现金", 1)}}})
                           .heldBy(gate));
            server->clearRequests();
            QCoro::Task<> syncing = entry.start();
            ASSERT_TRUE(QTest::qWaitFor([&] { return requestCount("/api/v1/subjects/base") == 1; }));
            // The switch is complete before the gate opens, so the standard chart arrives when the
            // books it was asked for are gone.
            change.change(owner);
            gate->open();
            await(std::move(syncing));
            // The company chart is still requested after the switch, but what it brings is written
            // nowhere.
            EXPECT_EQ(requestCount("/api/v1/subjects/company"), 1);
            EXPECT_FALSE(preferences->contains(SubjectSyncService::baseKey(1)));
            // Looks into both sets of books, as rows could have landed in those open at the call
            // or in those opened during it.
            for (int books : {owner + 100, owner}) {
                await(ledger.bindOwner(books));
                EXPECT_TRUE(baseSubjects().empty()) << "books of " << books;
                EXPECT_TRUE(companySubjects("T1").empty()) << "books of " << books;
            }
        }
    }
}
