// The profile screen driven as a user would, over the real account controller against the test server.

#include "ui/profile/profile_page.h"

#include "widgets/app_theme.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"

#include "support/screen_fixture.h"
#include "support/screen_input.h"
#include "support/widget_screenshot.h"

#include <QLineEdit>

namespace {

using screen_input::click;
using screen_input::waitToast;

// Shows the profile page in the fixture's window against the test server and checks its rows, its
// folding forms and its buttons. Except in the case with no user, a test signs an account in
// first, which also sets the server's answer for the user info request, then opens the page and
// reads it through its accessors. The fixture and the tests share one page pointer: a test that
// opens several pages deletes each and clears the pointer, and teardown deletes the one left.
class ProfilePageTest : public ScreenFixture {
protected:
    void TearDown() override
    {
        // The page goes before the base fixture's own teardown. Deleting null does nothing, so a
        // test that has already cleared the pointer passes here too.
        delete page;
        ScreenFixture::TearDown();
    }

    // Overwrites the pointer without deleting the page it held, so a caller opening a second page
    // must delete the first.
    ProfilePage &openProfile()
    {
        page = new ProfilePage;
        show(page);
        // The refresh after the first frame.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->requests().size() > 0 || !auth.signedIn(); }, 2000));
        // The wait above ends once the server has a request, not once the page has read the reply;
        // this pause lets the reply reach the rows.
        QTest::qWait(50);
        return *page;
    }

    // The same JSON goes to the session and to the info reply, so the page's refresh brings back
    // the account signed in here.
    void signInAs(QJsonObject user)
    {
        signIn(user);
        server->on("GET", "/api/v1/user/info", TestReply::envelope(user));
    }

    ProfilePage *page = nullptr;
};

TEST_F(ProfilePageTest, RowsFollowTheAccount)
{
    // A badge reads 已绑 when either the value or the flag is there. The phone 13800000004 with
    // phone_bind 0 is 已绑, and email_bind 1 without an address is 已绑 beside the value 未绑定.
    const struct {
        const char *label;
        std::optional<QJsonObject> user;
        QString nickname, phone, phoneBadge, email, emailBadge;
    } cases[] = {
        {"no user", std::nullopt, "—", "未绑定", "未绑", "未绑定", "未绑"},
        {"blank nickname, nothing bound", QJsonObject{{"uid", 3}, {"nickname", "  "}}, "—", "未绑定", "未绑", "未绑定", "未绑"},
        {"number without the flag", QJsonObject{{"uid", 4}, {"nickname", "王会计"}, {"phone", "13800000004"}, {"phone_bind", 0}},
         "王会计", "13800000004", "已绑", "未绑定", "未绑"},
        {"flag without an address", QJsonObject{{"uid", 5}, {"nickname", "李"}, {"email_bind", 1}}, "李", "未绑定", "未绑",
         "未绑定", "已绑"},
    };
    for (const auto &c : cases) {
        // The loop does not sign out between cases, so the case with no user has to come first.
        if (c.user)
            signInAs(*c.user);
        ProfilePage &profile = openProfile();
        EXPECT_EQ(profile.nicknameText(), c.nickname) << c.label;
        EXPECT_EQ(profile.phoneValueText(), c.phone) << c.label;
        EXPECT_EQ(profile.phoneBadgeText(), c.phoneBadge) << c.label;
        EXPECT_EQ(profile.emailValueText(), c.email) << c.label;
        EXPECT_EQ(profile.emailBadgeText(), c.emailBadge) << c.label;
        delete page;
        // Without this, teardown would delete the page a second time.
        page = nullptr;
    }
}

// The old number's code depends on the bind flag alone: a number without the flag sends none.
TEST_F(ProfilePageTest, PhoneBindFoldsItsFormAndSendsTheOldCodeOnlyWithTheFlag)
{
    for (const bool flagged : {false, true}) {
        QJsonObject user{{"uid", 4}, {"nickname", "王会计"}, {"phone", "13800000004"}, {"phone_bind", flagged ? 1 : 0}};
        signInAs(user);
        ProfilePage &profile = openProfile();
        click(profile.phoneToggle());
        EXPECT_EQ(profile.phoneToggle()->text(), "收起");
        EXPECT_EQ(profile.oldSmsCodeField()->isVisible(), flagged);

        screen_input::typeInto(profile.phoneField()->lineEdit(), "13900000004");
        screen_input::typeInto(profile.smsCodeField()->lineEdit(), "123456");
        if (flagged)
            screen_input::typeInto(profile.oldSmsCodeField()->lineEdit(), "654321");
        // From here the info reply carries the new number, which the row can show only if the page
        // takes up the account after binding.
        user["phone"] = "13900000004";
        server->on("POST", "/api/v1/user/bind_phone", TestReply::envelope());
        server->on("GET", "/api/v1/user/info", TestReply::envelope(user));
        // Drops the requests made while opening, so that the first one read below is the bind
        // itself.
        server->clearRequests();
        click(profile.bindPhoneButton());
        EXPECT_TRUE(waitToast("手机绑定成功"));
        const QJsonObject sent = server->requests().first().json();
        EXPECT_EQ(sent.contains("old_sms_code"), flagged);
        EXPECT_FALSE(profile.phoneFormOpen());
        // The number stays in its field after a success, while both codes are emptied.
        EXPECT_EQ(profile.phoneField()->text(), "13900000004");
        EXPECT_EQ(profile.smsCodeField()->text(), "");
        EXPECT_EQ(profile.oldSmsCodeField()->text(), "");
        EXPECT_EQ(profile.phoneValueText(), "13900000004");
        delete page;
        page = nullptr;
        // The next round expects the same words, and a toast left over would satisfy its wait too
        // early.
        clearToast();
    }
}

TEST_F(ProfilePageTest, BlankContactsAreRefusedAndFailuresKeepTheForm)
{
    signInAs(userJson(6));
    ProfilePage &profile = openProfile();
    click(profile.phoneToggle());
    click(profile.emailToggle());
    // From here to the emptiness check only the two send buttons are clicked, so a recorded
    // request would mean a blank contact was sent.
    server->clearRequests();
    screen_input::typeInto(profile.phoneField()->lineEdit(), "   ");
    click(profile.sendSmsButton());
    EXPECT_TRUE(waitToast("请输入手机号"));
    screen_input::typeInto(profile.emailField()->lineEdit(), "  ");
    click(profile.sendEmailButton());
    EXPECT_TRUE(waitToast("请输入邮箱"));
    EXPECT_TRUE(server->requests().isEmpty());

    screen_input::typeInto(profile.emailField()->lineEdit(), "new@example.cn");
    screen_input::typeInto(profile.emailCodeField()->lineEdit(), "1");
    server->on("POST", "/api/v1/user/bind_email", TestReply::failure(4001, "验证码错误"));
    click(profile.bindEmailButton());
    // Waits for a toast other than the one already up, without fixing the wording of the failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toast().isEmpty() && toast() != "请输入邮箱"; }, 3000));
    EXPECT_TRUE(profile.emailFormOpen());
    EXPECT_EQ(profile.emailCodeField()->text(), "1");
}

TEST_F(ProfilePageTest, FoldingThePasswordFormEmptiesItAndLogoutIsAtOnce)
{
    signInAs(userJson(7));
    ProfilePage &profile = openProfile();
    click(profile.passwordToggle());
    // Both forms are open at once; unfolding one does not fold the other.
    click(profile.phoneToggle());
    for (MacTextField *field : {profile.oldPasswordField(), profile.newPasswordField(), profile.confirmPasswordField()})
        screen_input::typeInto(field->lineEdit(), "secret1");
    screen_input::typeInto(profile.phoneField()->lineEdit(), "13900000007");
    click(profile.passwordToggle());
    click(profile.phoneToggle());
    for (MacTextField *field : {profile.oldPasswordField(), profile.newPasswordField(), profile.confirmPasswordField()})
        EXPECT_EQ(field->text(), "");
    // Only the password fields are emptied by folding; the phone form keeps its number.
    EXPECT_EQ(profile.phoneField()->text(), "13900000007");

    click(profile.logoutButton());
    // No confirmation is answered here, so the click alone has to end the session.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !auth.signedIn(); }, 2000));
}

TEST_F(ProfilePageTest, ScreenshotsInBothLooks)
{
    signInAs(userJson(8));
    for (const auto &[look, name] : {std::pair{AppTheme::light(), QStringLiteral("light")}, std::pair{AppTheme::dark(), QStringLiteral("dark")}}) {
        // The look is applied before the page is built, so each round draws a new page in it.
        look.apply();
        ProfilePage &profile = openProfile();
        click(profile.phoneToggle());
        QTest::qWait(50);
        saveWidgetScreenshot(&window, QStringLiteral("profile_") + name);
        // A corner pixel in the palette's background colour shows that the look reached the
        // window.
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), look.palette.windowBackground) << name.toStdString();
        EXPECT_EQ(profile.nicknameText(), QStringLiteral("用户8"));
        EXPECT_EQ(profile.phoneValueText(), QStringLiteral("13800000008"));
        EXPECT_EQ(profile.emailValueText(), QStringLiteral("u8@example.cn"));
        EXPECT_TRUE(profile.phoneFormOpen());
        EXPECT_EQ(profile.phoneToggle()->text(), QStringLiteral("收起"));
        delete page;
        page = nullptr;
    }
    // The look outlives the page, so light is put back for the tests that follow.
    AppTheme::light().apply();
}

} // namespace
