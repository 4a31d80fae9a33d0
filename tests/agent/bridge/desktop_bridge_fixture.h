#pragma once

#include "api/agent_job_api.h"
#include "api/api_client.h"
#include "api/company_api.h"
#include "api/declare_api.h"
#include "api/desktop_sync_api.h"
#include "api/mobile_relay_api.h"
#include "api/posting_api.h"
#include "auth/token_store.h"
#include "agent/bridge/desktop_bridge_service.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "support/agent_desk_server.h"
#include "support/async.h"
#include "support/ledger_fixture.h"
#include "support/manual_wait_clock.h"
#include "support/scripted_dialog_host.h"
#include "util/navigator_key.h"
#include "util/preferences.h"
#include "util/secure_store.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The bridge over real HTTP against the agent desk server, with a real ledger file bound to a user,
// a session on company A and period 2024-03, a window context for dialogs and a clock that only the
// test moves.
class DesktopBridgeTest : public ::testing::Test {
protected:
    static constexpr const char *taxA = "91330100BRIDGE00A";
    static constexpr const char *taxB = "91330100BRIDGE00B";

    DesktopBridgeTest()
    {
        await(tokens.saveToken("tok-1"));
        ledger.setSecureStore(secureStore.get());
        await(ledger.bindOwner(7));
        session.setPeriod(QStringLiteral("2024-03"));
        session.selectCompany(companyA());
        navigatorKey.setCurrentContext(&window);
        dialogs.clock = &clock;
        dialogs.answer = QStringLiteral("好");
        makeBridge();
    }

    ~DesktopBridgeTest() override
    {
        if (bridge)
            bridge->stop();
    }

    void makeBridge(DesktopBridgeService::HostNameSource hostName = [] { return QStringLiteral("ws01"); })
    {
        bridge = std::make_unique<DesktopBridgeService>(agentJobs, companies, declare, desktopSync, ledger,
                                                        navigatorKey, posting, relay, session, clock,
                                                        std::move(hostName));
        bridge->setDialogHost(&dialogs);
    }

    // Drops the bridge, lets whatever of it still waits on the clock end, and makes a new one; the
    // clock's calendar time is set back to where it started.
    void freshBridge()
    {
        bridge.reset();
        const QDateTime wall = clock.wallTime();
        clock.advance(std::chrono::hours{1});
        QTest::qWait(20);
        clock.setWallTime(wall);
        ASSERT_EQ(clock.pendingSleeps(), 0u);
        makeBridge();
    }

    static CompanyItem companyA() { return {.companyName = QStringLiteral("杭州甲有限公司"), .taxId = taxA}; }
    static CompanyItem companyB() { return {.companyName = QStringLiteral("宁波乙有限公司"), .taxId = taxB}; }

    void seed(const QString &taxId, std::function<void(LedgerFixture &books)> write)
    {
        auto task = ledger.withDb([write = std::move(write), taxId](SqliteDatabase &db) {
            LedgerFixture books(db, taxId);
            write(books);
        });
        await(std::move(task));
    }

    // The event loop runs until done() holds; whenever something of the bridge waits on the clock
    // beyond its two timers, the clock moves 1 s. False after 30 s of real time.
    bool runUntil(const std::function<bool()> &done)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 30000) {
            if (done())
                return true;
            QTest::qWait(1);
            if (done())
                return true;
            if (clock.pendingSleeps() > timerSleeps) {
                // Requests in flight land first, as they would in the second that passes.
                QTest::qWait(15);
                if (done())
                    return true;
                clock.advance(std::chrono::seconds{1});
            }
        }
        return done();
    }

    // Moves the clock second by second, letting the event loop run after each.
    void elapse(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(std::chrono::seconds{1});
            QTest::qWait(2);
        }
    }

    // Lets what is in flight land: while the bridge runs, until both its loops sleep on the clock
    // again (the clock moved before that would not wake them), then a moment for what they queued.
    void settle()
    {
        if (bridge && bridge->running()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleeps() >= timerSleeps; }, 5000))
                << clock.pendingSleeps() << " sleep on the clock";
        }
        QTest::qWait(150);
    }

    std::size_t timerSleeps = 2;
    TestServer server;
    AgentDeskServer desk{server};
    std::unique_ptr<SecureStore> secureStore = SecureStore::createInMemory();
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    TokenStore tokens{*secureStore, *preferences};
    ApiClient client{server.baseUrl(), &tokens};
    AgentJobApi agentJobs{client};
    CompanyApi companies{client};
    DeclareApi declare{client};
    DesktopSyncApi desktopSync{client};
    PostingApi posting{client};
    MobileRelayApi relay{client};
    QTemporaryDir dir;
    LocalLedger ledger{dir.path()};
    AppSession session{*preferences};
    QObject window;
    NavigatorKey navigatorKey;
    ManualWaitClock clock;
    ScriptedDialogHost dialogs;
    std::unique_ptr<DesktopBridgeService> bridge;
};
