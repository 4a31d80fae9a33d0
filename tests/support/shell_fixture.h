/*
 * Builds the whole set of services the workspace's screens look up, on top of the account services
 * of ScreenFixture, and puts them into the registry before any page exists. SetUp then signs user
 * 9 in and binds the ledger to the same user; a test calls open() after that to create and show
 * the page. The services are members of the fixture and the registry gets their addresses, so the
 * page has to go before they do.
 */
#pragma once

#include "api/agent_job_api.h"
#include "api/company_api.h"
#include "api/declare_api.h"
#include "api/mobile_relay_api.h"
#include "api/posting_api.h"
#include "api/subject_api.h"
#include "local/local_ledger.h"
#include "session/app_session.h"
#include "session/subject_sync_service.h"
#include "session/ui_mode_controller.h"
#include "theme/recording_window_channel.h"
#include "theme/system_appearance.h"
#include "theme/theme_controller.h"
#include "ui/settings/local_data_activity.h"
#include "ui/shell/mac_shell_scaffold.h"
#include "ui/shell/nav_tile.h"
#include "ui/shell/shell_page.h"
#include "documents/voucher_print_settings.h"

#include "support/screen_fixture.h"

#include <QTemporaryDir>
#include <QTest>

// The workspace with every service its section screens look up, as the root provides them, over
// the test server and a ledger file in a temporary folder, signed in as user 9.
class ShellFixture : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        services().provide<AppSession>(&session);
        services().provide<ThemeController>(&theme);
        services().provide<UiModeController>(&uiMode);
        services().provide<WindowThemeChannel>(&windowChannel);
        // What the section screens look up, as the root provides it.
        services().provide<LocalLedger>(&ledger);
        services().provide<CompanyApi>(&companyApi);
        services().provide<PostingApi>(&postingApi);
        services().provide<SubjectApi>(&subjectApi);
        services().provide<DeclareApi>(&declareApi);
        services().provide<AgentJobApi>(&agentJobApi);
        services().provide<MobileRelayApi>(&relayApi);
        services().provide<SubjectSyncService>(&subjectSync);
        services().provide<VoucherPrintSettings>(&printSettings);
        services().provide<LocalDataActivity>(&localDataActivity);
        session.setSubjectSync(&subjectSync);
        signIn(QJsonObject{{"uid", 9}, {"nickname", "王会计"}, {"phone", "13800000009"}, {"email", "u9@example.cn"}});
        ledger.setSecureStore(secureStore.get());
        // The uid must be that of the user signed in above, or the ledger would belong to someone
        // else.
        await(ledger.bindOwner(9));
    }

    void TearDown() override
    {
        // The window is a member of the base class and outlives every service declared here, so a
        // page left in it would be destroyed after them. When open() was never called, shell is
        // null and the delete does nothing.
        delete shell; // before the services its screens hold
        ScreenFixture::TearDown();
    }

    void open()
    {
        // The window owns the page once show() has made it the central widget; shell only points
        // to it.
        shell = new ShellPage;
        show(shell);
    }

    // Needs open() first, as shell is null until then.
    void clickEntry(const QString &key) { QTest::mouseClick(shell->scaffold()->tile(key), Qt::LeftButton); }

    static CompanyItem company(const QString &name)
    {
        // The tax id is the same for any name, so two companies made here differ by name only.
        CompanyItem item;
        item.companyName = name;
        item.taxId = QStringLiteral("91330100MA0000001X");
        return item;
    }

    // Members are built from top to bottom and destroyed in reverse: the folder outlives the
    // ledger file in it, and the ledger outlives the synchronisation that refers to it.
    QTemporaryDir dir;
    LocalLedger ledger{dir.path()};
    CompanyApi companyApi{client};
    PostingApi postingApi{client};
    SubjectApi subjectApi{client};
    DeclareApi declareApi{client, clock}; // its task waits move with the test's clock
    AgentJobApi agentJobApi{client};
    MobileRelayApi relayApi{client};
    SubjectSyncService subjectSync{subjectApi, auth, ledger, *preferences};
    VoucherPrintSettings printSettings{*preferences};
    LocalDataActivity localDataActivity;
    AppSession session{*preferences};
    RecordingWindowChannel windowChannel;
    // Takes the channel's address, so the channel is declared first.
    ThemeController theme{*preferences, &windowChannel};
    UiModeController uiMode;
    SystemAppearance system;
    ShellPage *shell = nullptr;
};
