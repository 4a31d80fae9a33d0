#include "ui/bootstrap_gate_view.h"

#include "support/gate_bridge.h"
#include "support/session_fixture.h"
#include "widgets/circular_spinner.h"
#include "widgets/mac_button.h"

#include <QDir>
#include <QLabel>
#include <QTest>

using Screen = StartupGate::Screen;

class BootstrapGateViewTest : public SessionFixture {
protected:
    // The factories are registered before a test calls gate.start(), so the pages exist for the
    // first screen change. Each page carries its screen's number in its object name.
    BootstrapGateViewTest()
    {
        session.setSubjectSync(&subjectSync);
        gateBridge.followGate(gate);
        for (Screen screen : {Screen::login, Screen::binding, Screen::workspace}) {
            view.setPageFactory(screen, [screen](QWidget *parent) {
                auto *page = new QLabel(parent);
                page->setObjectName(QStringLiteral("page%1").arg(int(screen)));
                return page;
            });
        }
        view.resize(800, 600);
        view.show();
    }

    // Compares the reported screen and the page really in place, so a view that updates one
    // without the other fails.
    bool showsPage(Screen screen) const
    {
        return view.shownScreen() == screen && view.currentPage()
               && view.currentPage()->objectName() == QStringLiteral("page%1").arg(int(screen));
    }

    // The order matters: gate takes gateBridge.companyApi and view takes gate, so each is built
    // after what it uses and destroyed before it.
    GateBridge gateBridge{client, ledger, session};
    StartupGate gate{ledger, auth, session, subjectSync, gateBridge.companyApi};
    BootstrapGateView view{gate, auth};
};

TEST_F(BootstrapGateViewTest, SpinnerThenTheRegisteredPages)
{
    serveUsers({userJson(7)});
    EXPECT_NE(view.currentPage()->findChild<CircularSpinner *>(), nullptr);

    gate.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsPage(Screen::login); }, 5000));
    QWidget *login = view.currentPage();

    await(auth.loginWithEmail("u7@example.cn", "pw"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsPage(Screen::workspace); }, 5000));

    await(auth.logout());
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsPage(Screen::login); }, 5000));
    EXPECT_NE(view.currentPage(), login) << "a new sign-in starts on a fresh page";
}

TEST_F(BootstrapGateViewTest, FailedSwitchShowsWhyAndRetries)
{
    // A directory under the database's file name makes opening the books fail, since SQLite cannot
    // open a directory as its file.
    QDir(dir.path()).mkpath(LocalLedger::dbFileNameForUid(7));
    serveUsers({userJson(7)});
    // A stored token lets the gate go on to opening the books without a login.
    await(tokens.saveToken("tok-7"));
    gate.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownScreen() == Screen::bindFailed; }, 5000));

    auto *message = view.currentPage()->findChild<QLabel *>(QStringLiteral("bindErrorText"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("打开本地账套失败")));

    // Removing the directory clears the cause, so the retry can create the file and reach the
    // workspace.
    QDir(dir.path()).rmdir(LocalLedger::dbFileNameForUid(7));
    MacButton *retry = nullptr;
    for (MacButton *button : view.currentPage()->findChildren<MacButton *>()) {
        if (button->text() == QStringLiteral("重试"))
            retry = button;
    }
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsPage(Screen::workspace); }, 5000));
}
