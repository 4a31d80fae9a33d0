#pragma once

#include "config/app_config.h"
#include "support/auth_fixture.h"
#include "support/manual_wait_clock.h"
#include "util/service_registry.h"
#include "widgets/app_theme.h"
#include "widgets/top_toast.h"

#include <QMainWindow>
#include <QTest>

// The account services of a screen over the real client against the test server, provided in the
// registry the way the root provides them, a clock the test moves, and a window to show the screen in.
class ScreenFixture : public AuthFixture {
protected:
    void SetUp() override
    {
        AppTheme::light().apply();
        topToastTiming() = TopToastTiming{1, 1, 60000};
        services().provide<AppConfig>(&config);
        services().provide<Preferences>(preferences.get());
        services().provide<ApiClient>(&client);
        services().provide<AuthApi>(&authApi);
        services().provide<AuthController>(&auth);
        window.resize(1280, 800);
    }

    void TearDown() override
    {
        if (TopToastBanner *banner = currentTopToast())
            delete banner;
        topToastTiming() = TopToastTiming{};
        services().clear();
    }

    void show(QWidget *screen)
    {
        window.setCentralWidget(screen);
        window.show();
        screen->show(); // a screen put into a window already shown would only appear later
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The message of the banner on screen, empty when there is none.
    static QString toast()
    {
        TopToastBanner *banner = currentTopToast();
        return banner ? banner->message() : QString();
    }
    static void clearToast()
    {
        if (TopToastBanner *banner = currentTopToast())
            delete banner;
    }

    // Moves the clock and lets the woken waiters run.
    void tick(std::chrono::milliseconds by)
    {
        clock.advance(by);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Signs the controller in as the given user (the server hands out "tok-<uid>").
    void signIn(const QJsonObject &user)
    {
        server->on("POST", "/api/v1/login", TestReply::envelope(QStringLiteral("tok-%1").arg(user["uid"].toInt())));
        server->on("GET", "/api/v1/user/info", TestReply::envelope(user));
        await(auth.loginWithEmail(QStringLiteral("a@b.cn"), QStringLiteral("pw")));
        server->clearRequests();
    }

    AppConfig config = AppConfig::current();
    ManualWaitClock clock;
    QMainWindow window;
};
