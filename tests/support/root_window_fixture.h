#pragma once

#include "auth/auth_controller.h"
#include "main_window.h"
#include "support/async.h"
#include "support/test_server.h"
#include "ui/bootstrap_gate_view.h"
#include "ui/orvane_app.h"
#include "ui/shell/workspace_page.h"
#include "util/preferences.h"
#include "util/secure_store.h"
#include "widgets/top_toast.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The program as the runner builds it: the real root and its main window at the default size,
// against the test server, which signs in user number `uid` ("u<uid>@example.cn").
class RootWindowFixture : public ::testing::Test {
protected:
    RootWindowFixture(int uid, QString nickname) : _uid(uid), _nickname(std::move(nickname)) {}

    void SetUp() override
    {
        topToastTiming() = TopToastTiming{1, 1, 600000};
        server.on("POST", "/api/v1/login", TestReply::envelope(QStringLiteral("tok-%1").arg(_uid)));
        server.on("GET", "/api/v1/user/info",
                  TestReply::envelope(QJsonObject{{"uid", _uid},
                                                  {"nickname", _nickname},
                                                  {"phone", QStringLiteral("1380000000%1").arg(_uid)},
                                                  {"email", email()}}));
        // The runner's own order: the window, then the root's home as its central widget.
        root = std::make_unique<OrvaneApp>(
            AppConfig{AppFlavor::user, QStringLiteral("Orvane财务智能体"), server.baseUrl()},
            OrvaneAppStores{SecureStore::createInMemory(), Preferences::createInMemory(), dir.path(), nullptr});
        window = std::make_unique<MainWindow>();
        home = root->build(window.get());
        window->setCentralWidget(home);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        delete currentTopToast();
        window.reset();
        root.reset();
    }

    // Signs the user in from the login screen; the workspace, or nullptr when it never came.
    WorkspacePage *signIn()
    {
        if (!QTest::qWaitFor([&] { return home->shownScreen() == StartupGate::Screen::login; }, 5000))
            return nullptr;
        await(root->auth().loginWithEmail(email(), QStringLiteral("pw")));
        if (!QTest::qWaitFor([&] { return qobject_cast<WorkspacePage *>(home->currentPage()) != nullptr; }, 5000))
            return nullptr;
        return qobject_cast<WorkspacePage *>(home->currentPage());
    }

    TestServer server;
    QTemporaryDir dir;
    std::unique_ptr<OrvaneApp> root;
    std::unique_ptr<MainWindow> window;
    BootstrapGateView *home = nullptr;

private:
    QString email() const { return QStringLiteral("u%1@example.cn").arg(_uid); }

    int _uid;
    QString _nickname;
};
