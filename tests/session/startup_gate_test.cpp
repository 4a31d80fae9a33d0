#include "session/startup_gate.h"

#include "local/attachment_store.h"
#include "support/gate_bridge.h"
#include "support/session_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using Screen = StartupGate::Screen;

// The gate over real services: the test server, a ledger in a temporary folder, the session and the
// subject synchronisation.
class StartupGateTest : public SessionFixture {
protected:
    StartupGateTest()
    {
        session.setSubjectSync(&subjectSync);
        gateBridge.followGate(*gate);
        server->on("GET", "/api/v1/subjects/base", TestReply::envelope(QJsonObject{{"list", QJsonArray()}}));
        server->on("POST", "/api/v1/company/upsert", TestReply::envelope());
        QObject::connect(gate.get(), &StartupGate::toast, [this](const QString &text) { toasts << text; });
        QObject::connect(gate.get(), &StartupGate::updatePromptRequested, [this] { ++updatePrompts; });
    }

    // Waits until the gate shows the screen.
    void expectScreen(Screen screen)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return gate->screen() == screen && !gate->binding(); }, 5000))
            << "showing " << int(gate->screen()) << ", expected " << int(screen);
    }

    // Waits until whatever the frames so far queued has run, so that what did not happen will not.
    // Work after a frame is queued behind it, so a frame asked for once one more has been drawn
    // comes after that work; redraws change nothing once a screen stands.
    void settleFrames()
    {
        for (int frame = 0; frame < 2; ++frame) {
            QSignalSpy drawn(gate.get(), &StartupGate::screenChanged);
            Q_EMIT auth.changed();
            EXPECT_TRUE(drawn.wait(5000)) << "no frame drawn";
        }
    }

    void expectUpdatePrompts(int count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return updatePrompts >= count; }, 5000)) << updatePrompts;
        settleFrames();
        EXPECT_EQ(updatePrompts, count);
    }

    // The workspace of this user, with their ledger open.
    void expectWorkspaceOf(int uid)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return gate->boundUid() == uid && ledgerOwnedBy(uid); }, 5000));
        expectScreen(Screen::workspace);
    }

    bool ledgerOwnedBy(int uid) const { return ledger.initialized() && ledger.ownerUid() == uid; }

    // A company in the user's ledger, as the companies screen leaves it.
    void addLocalCompany(const QString &taxId, const QString &name)
    {
        CompanyUpsert company;
        company.taxId = taxId;
        company.companyName = name;
        await(ledger.upsertCompany(company));
    }

    GateBridge gateBridge{client, ledger, session};
    DesktopBridgeService &bridge = gateBridge.bridge;
    std::unique_ptr<StartupGate> gate =
        std::make_unique<StartupGate>(ledger, auth, session, subjectSync, gateBridge.companyApi);
    QStringList toasts;
    int updatePrompts = 0;
};

TEST_F(StartupGateTest, WithoutTokenShowsLoginAndOpensNothing)
{
    gate->start();
    EXPECT_EQ(gate->screen(), Screen::spinner);
    expectScreen(Screen::login);
    EXPECT_FALSE(ledger.initialized());
    EXPECT_EQ(gate->boundUid(), 0);
    EXPECT_FALSE(bridge.running());
}

TEST_F(StartupGateTest, WithValidTokenOpensTheUsersLedgerAndRunsEachJobOnce)
{
    serveUsers({userJson(7)});
    await(tokens.saveToken("tok-7"));
    await(ledger.bindOwner(7));
    addLocalCompany("T1", QStringLiteral("甲公司"));
    addLocalCompany("T2", QStringLiteral("   "));
    await(ledger.bindOwner(0));

    gate->start();
    expectScreen(Screen::workspace);

    EXPECT_TRUE(ledgerOwnedBy(7));
    EXPECT_EQ(AttachmentStore::currentOwnerUid(), 7);
    EXPECT_TRUE(bridge.running());
    expectUpdatePrompts(1);
    // The companies go one after another by name, the blank one first: once 甲公司 is uploaded,
    // the blank one had its turn.
    const auto uploads = [&] { return server->requests("POST", "/api/v1/company/upsert"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !uploads().isEmpty(); }, 5000));
    ASSERT_EQ(uploads().size(), 1) << "a company whose name is blank is not uploaded";
    EXPECT_EQ(uploads()[0].json()["tax_id"], "T1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return requestCount("/api/v1/subjects/base") == 1; }, 5000));

    // Many redraws of the workspace start nothing again.
    for (int i = 0; i < 5; ++i)
        Q_EMIT auth.changed();
    expectScreen(Screen::workspace);
    settleFrames();
    EXPECT_EQ(uploads().size(), 1);
    EXPECT_EQ(requestCount("/api/v1/subjects/base"), 1);
    EXPECT_EQ(updatePrompts, 1);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(StartupGateTest, RefusedTokenIsClearedAndLoginShown)
{
    server->on("GET", "/api/v1/user/info", TestReply::failure(401, "unauthorized", 401));
    await(tokens.saveToken("tok-old"));

    gate->start();
    expectScreen(Screen::login);

    EXPECT_FALSE(await(tokens.readToken()));
    EXPECT_FALSE(ledger.initialized());
}

TEST_F(StartupGateTest, OfflineWithCachedUserOpensTheWorkspaceAndHintsOnce)
{
    await(tokens.saveToken("tok-5"));
    await(tokens.saveUser(UserInfo::fromJson(userJson(5))));
    stopServer();

    gate->start();
    expectScreen(Screen::workspace);

    EXPECT_TRUE(ledgerOwnedBy(5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 5000));
    Q_EMIT auth.changed();
    Q_EMIT auth.changed();
    expectScreen(Screen::workspace);
    settleFrames();
    EXPECT_FALSE(bridge.running());
    EXPECT_EQ(updatePrompts, 0);
    EXPECT_EQ(toasts, QStringList{StartupGate::offlineHintText()});
}

TEST_F(StartupGateTest, OfflinePlaceholderGetsTheBindingScreenAndNoLedger)
{
    await(tokens.saveToken("tok-5"));
    stopServer();

    gate->start();
    expectScreen(Screen::binding);

    EXPECT_EQ(auth.user()->uid, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 5000));
    settleFrames();
    EXPECT_FALSE(ledger.initialized());
    EXPECT_EQ(gate->boundUid(), 0);
    EXPECT_EQ(toasts, QStringList{StartupGate::offlineHintText()});
}

TEST_F(StartupGateTest, UserWithoutContactsGetsBindingButSubjectsStillSync)
{
    serveUsers({userJson(8, false)});
    await(tokens.saveToken("tok-8"));

    gate->start();
    expectScreen(Screen::binding);

    EXPECT_TRUE(ledgerOwnedBy(8));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requestCount("/api/v1/subjects/base") == 1; }, 5000));
    settleFrames();
    EXPECT_EQ(requestCount("/api/v1/subjects/base"), 1);
    EXPECT_FALSE(bridge.running());
    EXPECT_EQ(updatePrompts, 0);
}

TEST_F(StartupGateTest, SecondUserEndsWithTheirOwnFileOpen)
{
    serveUsers({userJson(1), userJson(2)});
    gate->start();
    expectScreen(Screen::login);

    await(auth.loginWithEmail("u1@example.cn", "pw"));
    expectScreen(Screen::workspace);
    EXPECT_TRUE(ledgerOwnedBy(1));
    const QString firstFile = ledger.databaseFilePath();
    EXPECT_TRUE(QTest::qWaitFor([&] { return requestCount("/api/v1/subjects/base") == 1; }, 5000));
    expectUpdatePrompts(1);

    session.selectCompany(CompanyItem{.companyName = "甲", .taxId = "T1"});
    await(auth.loginWithEmail("u2@example.cn", "pw"));
    expectWorkspaceOf(2);

    EXPECT_NE(ledger.databaseFilePath(), firstFile);
    EXPECT_FALSE(session.currentCompany()) << "the company is cleared at every owner switch";
    EXPECT_EQ(AttachmentStore::currentOwnerUid(), 2);
    // Each sign-in gets its own jobs.
    expectUpdatePrompts(2);
    EXPECT_EQ(requestCount("/api/v1/subjects/base"), 1) << "the base chart is fresh for a day";
}

TEST_F(StartupGateTest, LogoutStopsTheWorkAndClosesTheLedger)
{
    serveUsers({userJson(7)});
    await(tokens.saveToken("tok-7"));
    gate->start();
    expectScreen(Screen::workspace);
    ASSERT_TRUE(bridge.running());
    expectUpdatePrompts(1);

    await(auth.logout());
    expectScreen(Screen::login);
    EXPECT_FALSE(bridge.running());
    EXPECT_TRUE(QTest::qWaitFor([&] { return gate->boundUid() == 0; }, 5000));
    EXPECT_FALSE(ledger.initialized());

    // The same user again: reopened, and the jobs run again.
    await(auth.loginWithEmail("u7@example.cn", "pw"));
    expectWorkspaceOf(7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bridge.running(); }, 5000));
    expectUpdatePrompts(2);
}

TEST_F(StartupGateTest, QuickSignInsEndWithTheLastUser)
{
    serveUsers({userJson(1), userJson(2)});
    gate->start();
    expectScreen(Screen::login);

    // The second sign-in lands while the first user's ledger is still being opened.
    await(auth.loginWithEmail("u1@example.cn", "pw"));
    await(auth.loginWithEmail("u2@example.cn", "pw"));
    expectWorkspaceOf(2);
}

TEST_F(StartupGateTest, FailedSwitchIsReportedAndDoesNotSpinForEver)
{
    // The user's ledger file cannot be created: a folder stands where the file belongs.
    QDir(dir.path()).mkpath(LocalLedger::dbFileNameForUid(7));
    serveUsers({userJson(7)});
    await(tokens.saveToken("tok-7"));

    gate->start();
    expectScreen(Screen::bindFailed);

    ASSERT_TRUE(gate->bindError());
    settleFrames();
    EXPECT_EQ(toasts, QStringList{*gate->bindError()});
    EXPECT_TRUE(gate->bindError()->startsWith(QStringLiteral("打开本地账套失败")));
    // SQLite's own English text stays out of what the user reads.
    EXPECT_FALSE(gate->bindError()->contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << gate->bindError()->toStdString();
    EXPECT_FALSE(bridge.running());

    // Once the obstacle is gone, asking again opens the ledger.
    QDir(dir.path()).rmdir(LocalLedger::dbFileNameForUid(7));
    gate->retryBind();
    expectScreen(Screen::workspace);
    EXPECT_TRUE(ledgerOwnedBy(7));
    EXPECT_FALSE(gate->bindError());
}
