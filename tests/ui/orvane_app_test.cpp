/*
 * Builds the whole application root over a test server and throwaway stores, then looks at it
 * through the service registry. The registry has to hand out the very objects the root owns, the
 * start screen has to go from spinner to login while nobody is signed in, and destroying the root
 * has to empty the registry.
 */
#include "ui/orvane_app.h"

#include "auth/auth_controller.h"
#include "agent/bridge/desktop_bridge_service.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/subject_sync_service.h"
#include "session/ui_mode_controller.h"
#include "support/test_server.h"
#include "theme/recording_window_channel.h"
#include "theme/theme_controller.h"
#include "ui/auth/login_page.h"
#include "ui/bootstrap_gate_view.h"
#include "util/local_file_dialogs.h"
#include "util/preferences.h"
#include "documents/print_output.h"
#include "util/secure_store.h"
#include "util/service_registry.h"
#include "documents/voucher_print_settings.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

class OrvaneAppTest : public ::testing::Test {
protected:
    // Secrets and preferences live in memory and files in a temporary folder, so a run leaves
    // nothing behind. The window channel is passed as a bare pointer to a member, which therefore
    // has to outlive the app.
    OrvaneAppStores stores()
    {
        return {SecureStore::createInMemory(), Preferences::createInMemory(), dir.path(), &windowChannel};
    }

    TestServer server;
    QTemporaryDir dir;
    RecordingWindowChannel windowChannel;
    // Reads the server's address while it is initialised, so it must stay declared after server:
    // members are initialised in the order of their declaration.
    AppConfig config{AppFlavor::user, QStringLiteral("Orvane财务智能体"), server.baseUrl()};
};

TEST_F(OrvaneAppTest, ProvidesEachServiceOnceAndStartsOnTheSpinner)
{
    auto root = std::make_unique<OrvaneApp>(config, stores());
    QWidget window;
    BootstrapGateView *home = root->build(&window);

    // Checked before the event loop has run, as the first answer may already move the gate on.
    EXPECT_EQ(home->shownScreen(), StartupGate::Screen::spinner);
    EXPECT_EQ(&services().get<AuthController>(), &root->auth());
    EXPECT_EQ(&services().get<AppSession>(), &root->session());
    EXPECT_EQ(&services().get<LocalLedger>(), &root->ledger());
    EXPECT_EQ(services().get<AppSession>().subjectSync(), &services().get<SubjectSyncService>());
    // Two lookups have to give one address, so the configuration is shared and not copied for each
    // caller.
    EXPECT_EQ(&services().get<AppConfig>(), &services().get<AppConfig>());
    EXPECT_EQ(services().get<AppConfig>().apiBaseUrl, server.baseUrl());
    EXPECT_NE(services().find<ThemeController>(), nullptr);
    EXPECT_NE(services().find<VoucherPrintSettings>(), nullptr);
    EXPECT_NE(services().find<LocalFileDialogs>(), nullptr);
    EXPECT_NE(services().find<PrintOutput>(), nullptr);
    EXPECT_NE(services().find<UiModeController>(), nullptr);
    // The login screen's remembered account and the screens' zoom go through these.
    EXPECT_NE(services().find<Preferences>(), nullptr);
    EXPECT_EQ(services().find<WindowThemeChannel>(), &windowChannel);
    EXPECT_FALSE(root->ledger().initialized());

    // Nobody is signed in: the gate ends on the login screen with the ledger still closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->shownScreen() == StartupGate::Screen::login; }, 5000));
    EXPECT_NE(qobject_cast<LoginPage *>(home->currentPage()), nullptr);
    EXPECT_FALSE(root->ledger().initialized());

    // Once the root is gone the registry hands out nothing of it.
    root.reset();
    // find() returns null for a service that is not registered, so these lookups are fine after
    // the root is gone.
    EXPECT_EQ(services().find<AuthController>(), nullptr);
    EXPECT_EQ(services().find<LocalLedger>(), nullptr);
    EXPECT_EQ(services().find<Preferences>(), nullptr);
    EXPECT_EQ(services().find<WindowThemeChannel>(), nullptr);
}
