/*
 * Starts the application object on in-memory stores and a temporary folder, talks to a local test
 * server and walks through sign-in, contact binding, workspace and log-out. The gate view swaps
 * its current page as the account state changes, and a test waits for a page by its type before
 * touching it. One flag, emailBound, links the server's replies: it decides whether the user has
 * an e-mail and so whether the binding page appears.
 */
#include "auth/auth_controller.h"
#include "local/local_ledger.h"
#include "support/async.h"
#include "support/test_server.h"
#include "ui/auth/bind_required_page.h"
#include "ui/auth/contact_bind_section.h"
#include "ui/auth/login_page.h"
#include "ui/bootstrap_gate_view.h"
#include "ui/orvane_app.h"
#include "ui/shell/shell_page.h"
#include "ui/shell/workspace_page.h"
#include "util/preferences.h"
#include "util/secure_store.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"
#include "widgets/top_toast.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// The whole program from its root against the test server: the gate's real pages, driven the way
// a user drives them.
class SignInFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // User 5 has a phone; the e-mail is bound once the server accepted the binding.
        server.on("POST", "/api/v1/login", TestReply::envelope(QStringLiteral("tok-5")));
        server.on("GET", "/api/v1/user/info", [this](const RecordedRequest &) {
            QJsonObject user{{"uid", 5}, {"nickname", QStringLiteral("王会计")}, {"phone", "13800000005"}};
            if (emailBound)
                user.insert("email", QStringLiteral("u5@example.cn"));
            return TestReply::envelope(user);
        });
        // Only the code 246810 is accepted. The flag changes together with the reply, so the next
        // user request already carries the e-mail; a wrong code leaves the user without one.
        server.on("POST", "/api/v1/user/bind_email", [this](const RecordedRequest &request) {
            emailBound = request.json()["email_code"].toString() == QStringLiteral("246810");
            return emailBound ? TestReply::envelope(QJsonObject{{"email", "u5@example.cn"}})
                              : TestReply::failure(400, QStringLiteral("验证码错误"));
        });

        root = std::make_unique<OrvaneApp>(
            AppConfig{AppFlavor::user, QStringLiteral("Orvane财务智能体"), server.baseUrl()},
            OrvaneAppStores{SecureStore::createInMemory(), Preferences::createInMemory(), dir.path(), nullptr});
        home = root->build(&window);
        window.setCentralWidget(home);
        window.resize(1280, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The toast is deleted first, or toast() in the next test could read a message from this one.
    // Deleting null is harmless when no banner is up. The window then lets go of the gate before
    // the application object that built it is reset.
    void TearDown() override
    {
        delete currentTopToast();
        window.setCentralWidget(nullptr);
        root.reset();
    }

    // Polls for up to five seconds and returns null if no such page came, so callers have to check
    // the result. The pointer is good only until the gate moves on to another page.
    template <class Page> Page *waitForPage()
    {
        if (!QTest::qWaitFor([&] { return qobject_cast<Page *>(home->currentPage()) != nullptr; }, 5000))
            return nullptr;
        return qobject_cast<Page *>(home->currentPage());
    }

    // keyClicks types at the cursor and keeps what is there, so without clear() a second code
    // would be appended to the first: 111111246810.
    static void type(MacTextField *field, const QString &text)
    {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }

    static QString toast()
    {
        TopToastBanner *banner = currentTopToast();
        return banner ? banner->message() : QString();
    }

    // Returns as soon as the button is clicked, without waiting for the server. A non-null result
    // only says that the login page was there; what follows must be awaited with waitForPage.
    LoginPage *signInByEmail()
    {
        auto *login = waitForPage<LoginPage>();
        if (!login)
            return nullptr;
        type(login->emailField(), QStringLiteral("u5@example.cn"));
        type(login->passwordField(), QStringLiteral("pw"));
        QTest::mouseClick(login->mainButton(), Qt::LeftButton);
        return login;
    }

    TestServer server;
    QTemporaryDir dir;
    std::atomic<bool> emailBound = false;
    std::unique_ptr<OrvaneApp> root;
    QMainWindow window;
    BootstrapGateView *home = nullptr;
};

TEST_F(SignInFlowTest, SignInGoesThroughBindingToTheWorkspaceAndLogOutBackToLogin)
{
    ASSERT_TRUE(signInByEmail());
    auto *binding = waitForPage<BindRequiredPage>();
    ASSERT_TRUE(binding);
    // The ledger is already open on the binding page, before the workspace is reached.
    EXPECT_TRUE(root->ledger().initialized());

    ContactBindSection *email = binding->emailSection();
    type(email->contactField(), QStringLiteral("u5@example.cn"));
    type(email->codeField(), QStringLiteral("111111"));
    QTest::mouseClick(email->bindButton(), Qt::LeftButton);
    // The page shows its own wording, not the server's 验证码错误, and stays where it is for another
    // try.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast() == QStringLiteral("验证码错误或已过期"); }, 5000));
    EXPECT_EQ(home->currentPage(), binding);

    type(email->codeField(), QStringLiteral("246810"));
    QTest::mouseClick(email->bindButton(), Qt::LeftButton);
    auto *workspace = waitForPage<WorkspacePage>();
    ASSERT_TRUE(workspace);
    // The success stays in view while the workspace opens.
    EXPECT_EQ(toast(), QStringLiteral("邮箱绑定成功"));
    EXPECT_EQ(workspace->shell()->current(), QStringLiteral("workbench"));

    // The profile screen's log-out does no more than this.
    await(root->auth().logout());
    auto *login = waitForPage<LoginPage>();
    ASSERT_TRUE(login);
    // The password typed at sign-in must not come back on the login page after log-out.
    EXPECT_TRUE(login->passwordField()->text().isEmpty());
}

TEST_F(SignInFlowTest, SigningOutOfTheBindingScreenReturnsToLogin)
{
    ASSERT_TRUE(signInByEmail());
    auto *binding = waitForPage<BindRequiredPage>();
    ASSERT_TRUE(binding);
    QTest::mouseClick(binding->logoutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForPage<LoginPage>());
    EXPECT_FALSE(root->auth().signedIn());
}

TEST_F(SignInFlowTest, UserWithBothContactsGoesStraightToTheWorkspace)
{
    // Set before signing in, so that the first user reply has both phone and e-mail and the gate
    // has no reason to ask for a binding.
    emailBound = true;
    ASSERT_TRUE(signInByEmail());
    ASSERT_TRUE(waitForPage<WorkspacePage>());
}

} // namespace
