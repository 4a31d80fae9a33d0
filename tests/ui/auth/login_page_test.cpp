/*
 * Drives the sign-in, registration and password recovery screen with clicks and key presses,
 * against a scripted server and a clock the tests move by hand. SetUp registers the two routes for
 * sending codes and opens a fresh page; enter() then follows the footer links and tab chips to the
 * mode and tab a test wants. Input goes from the fields through the main or code button to the
 * server, unless a local check stops it with a toast. Results are read from the widgets, the
 * toast, auth and the recorded requests.
 */
#include "ui/auth/login_page.h"

#include "auth/remembered_account_store.h"
#include "support/widget_screenshot.h"
#include "support/screen_fixture.h"
#include "widgets/mac_button.h"
#include "widgets/mac_check_box.h"
#include "widgets/mac_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using Mode = LoginPage::Mode;

// page points at the screen on show. A test that wants a second start deletes it and calls open()
// again, since open() does not remove the old one.
class LoginPageTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // The base class runs first because the routes and the page need its server, clock and
        // window. A test can register the same route again to change the answer, as the failed
        // code request does.
        ScreenFixture::SetUp();
        server->on("POST", "/api/v1/send_sms", TestReply::envelope());
        server->on("POST", "/api/v1/send_email", TestReply::envelope());
        open();
    }

    void open()
    {
        page = new LoginPage(clock);
        show(page);
    }

    // Follows the footer link, the way a user gets to a mode.
    void enter(Mode mode, int tab)
    {
        // The links to registration and recovery are offered in login mode alone, so any other
        // mode is left first.
        if (page->mode() != Mode::login)
            click(page->footerLink(QStringLiteral("返回登录")));
        if (mode == Mode::registration)
            click(page->footerLink(tab == LoginPage::kPhoneTab ? QStringLiteral("手机注册")
                                                               : QStringLiteral("邮箱注册")));
        if (mode == Mode::recover)
            click(page->footerLink(QStringLiteral("找回密码")));
        // A registration link sets the tab itself, but the recovery link keeps the current one, so
        // the chip is pressed in every case. Pressing the chip of the current tab changes nothing.
        click(page->tabChip(tab));
        // A failure here leaves enter() but not the calling test, which then goes on in the wrong
        // mode.
        ASSERT_EQ(page->mode(), mode);
        ASSERT_EQ(page->tab(), tab);
    }

    static void click(QAbstractButton *button)
    {
        // footerLink() gives null for a link the current mode does not have, so the pointer is
        // checked before use.
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static void type(MacTextField *field, const QString &text)
    {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }

    bool shown(QWidget *widget) const { return widget->isVisibleTo(page->card()); }

    LoginPage *page = nullptr;
};

TEST_F(LoginPageTest, EachModeAndTabShowsItsFieldsAndTexts)
{
    // One row for each pairing of the three modes and two tabs; the flags say which widgets show.
    // The password label and the remember text are compared even where the widget is hidden: login
    // by phone has no password field, yet its label must still read 密码.
    const struct {
        Mode mode;
        int tab;
        bool password, confirm, code, remember;
        const char *chips[2];
        const char *subtitle, *button, *passwordLabel, *rememberText, *footnote;
    } cases[] = {
        {Mode::login,
         0,
         true,
         false,
         false,
         true,
         {"邮箱登录", "手机登录"},
         "代账账务工作台",
         "登录",
         "密码",
         "记住账号",
         "登录态保存在本机。勾选记住后，退出仍保留账号信息。"},
        {Mode::login,
         1,
         false,
         false,
         true,
         true,
         {"邮箱登录", "手机登录"},
         "代账账务工作台",
         "登录",
         "密码",
         "记住手机号",
         "登录态保存在本机。勾选记住后，退出仍保留账号信息。"},
        {Mode::registration,
         0,
         true,
         true,
         true,
         true,
         {"邮箱注册", "手机注册"},
         "邮箱验证码注册",
         "注册并登录",
         "密码",
         "记住账号",
         "登录态保存在本机。勾选记住后，退出仍保留账号信息。"},
        {Mode::registration,
         1,
         false,
         false,
         true,
         true,
         {"邮箱注册", "手机注册"},
         "手机验证码注册（验证通过即登录）",
         "注册并登录",
         "密码",
         "记住手机号",
         "未注册手机号验证通过后将自动开户并登录；已注册则直接登录。"},
        {Mode::recover,
         0,
         true,
         true,
         true,
         false,
         {"邮箱找回", "手机找回"},
         "通过邮箱验证码找回密码",
         "重置密码",
         "新密码",
         "记住账号",
         "登录态保存在本机。勾选记住后，退出仍保留账号信息。"},
        {Mode::recover,
         1,
         true,
         true,
         true,
         false,
         {"邮箱找回", "手机找回"},
         "通过短信验证码找回密码",
         "重置密码",
         "新密码",
         "记住手机号",
         "登录态保存在本机。勾选记住后，退出仍保留账号信息。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << c.tab);
        enter(c.mode, c.tab);
        const bool phone = c.tab == LoginPage::kPhoneTab;
        EXPECT_EQ(shown(page->phoneField()), phone);
        EXPECT_EQ(shown(page->emailField()), !phone);
        EXPECT_EQ(shown(page->passwordField()), c.password);
        EXPECT_EQ(shown(page->confirmField()), c.confirm);
        EXPECT_EQ(shown(page->codeButton()), c.code);
        // One flag covers both code fields and the tab picks between them. Recovery by phone has
        // it set, so the SMS field shows and the e-mail one stays hidden.
        EXPECT_EQ(shown(page->smsCodeField()), c.code && phone);
        EXPECT_EQ(shown(page->emailCodeField()), c.code && !phone);
        EXPECT_EQ(shown(page->rememberBox()), c.remember);
        EXPECT_EQ(page->tabChip(0)->text(), QString::fromUtf8(c.chips[0]));
        EXPECT_EQ(page->tabChip(1)->text(), QString::fromUtf8(c.chips[1]));
        EXPECT_EQ(page->subtitleLabel()->text(), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(page->mainButton()->text(), QString::fromUtf8(c.button));
        EXPECT_EQ(page->passwordField()->label(), QString::fromUtf8(c.passwordLabel));
        EXPECT_EQ(page->rememberBox()->text(), QString::fromUtf8(c.rememberText));
        EXPECT_EQ(page->footnoteLabel()->text(), QString::fromUtf8(c.footnote));
        if (c.code) {
            EXPECT_EQ(page->codeCaption()->text(), phone ? QStringLiteral("短信验证码") : QStringLiteral("邮箱验证码"));
        }
        if (c.confirm) {
            EXPECT_EQ(page->confirmField()->label(),
                      c.mode == Mode::recover ? QStringLiteral("确认新密码") : QStringLiteral("确认密码"));
        }
        const bool login = c.mode == Mode::login;
        EXPECT_EQ(page->footerLink(QStringLiteral("邮箱注册")) != nullptr, login);
        EXPECT_EQ(page->footerLink(QStringLiteral("找回密码")) != nullptr, login);
        EXPECT_EQ(page->footerLink(QStringLiteral("返回登录")) != nullptr, !login);
    }
}

TEST_F(LoginPageTest, LinksKeepOrSetTheTabAndClearOnlyTheSecrets)
{
    click(page->tabChip(LoginPage::kPhoneTab));
    type(page->phoneField(), QStringLiteral("13800000000"));
    click(page->footerLink(QStringLiteral("找回密码")));
    EXPECT_EQ(page->mode(), Mode::recover);
    EXPECT_EQ(page->tab(), LoginPage::kPhoneTab); // recovery keeps the tab
    // The secrets typed here serve two checks: they survive a press on the current tab and are
    // gone after the link back, while the phone number stays.
    type(page->smsCodeField(), QStringLiteral("123456"));
    type(page->passwordField(), QStringLiteral("new-secret"));

    // Tapping the current tab changes nothing.
    click(page->tabChip(LoginPage::kPhoneTab));
    EXPECT_EQ(page->smsCodeField()->text(), QStringLiteral("123456"));

    click(page->footerLink(QStringLiteral("返回登录")));
    EXPECT_EQ(page->tab(), LoginPage::kPhoneTab);
    EXPECT_TRUE(page->smsCodeField()->text().isEmpty());
    EXPECT_TRUE(page->passwordField()->text().isEmpty());
    EXPECT_EQ(page->phoneField()->text(), QStringLiteral("13800000000"));

    click(page->footerLink(QStringLiteral("邮箱注册")));
    EXPECT_EQ(page->tab(), LoginPage::kEmailTab); // always the e-mail tab
    EXPECT_EQ(page->mode(), Mode::registration);
}

TEST_F(LoginPageTest, EveryLocalCheckToastsItsMessageAndSendsNothing)
{
    // Each row leaves one required input blank or wrong and fills the others its mode asks for.
    // Accounts and codes made of spaces count as blank. An empty confirmation is told as a missing
    // password and not as a mismatch. Passwords are compared untrimmed, so pw and pw with a
    // trailing space differ.
    const struct {
        Mode mode;
        int tab;
        const char *account, *code, *password, *confirm, *message;
    } cases[] = {
        {Mode::login, 0, "  ", "", "secret", "", "请输入邮箱"},
        {Mode::login, 0, "a@b.cn", "", "", "", "请输入密码"},
        {Mode::login, 1, " ", "123456", "", "", "请输入手机号"},
        {Mode::login, 1, "13800000000", "  ", "", "", "请输入短信验证码"},
        {Mode::registration, 0, "", "1234", "pw", "pw", "请输入邮箱"},
        {Mode::registration, 0, "a@b.cn", " ", "pw", "pw", "请输入邮箱验证码"},
        {Mode::registration, 0, "a@b.cn", "1234", "pw", "", "请填写密码"},
        {Mode::registration, 0, "a@b.cn", "1234", "pw", "pw2", "两次输入的密码不一致"},
        {Mode::registration, 1, "13800000000", "", "", "", "请输入短信验证码"},
        {Mode::recover, 0, "a@b.cn", "", "pw", "pw", "请输入邮箱验证码"},
        {Mode::recover, 1, "", "123456", "pw", "pw", "请输入手机号"},
        {Mode::recover, 1, "13800000000", "123456", "", "pw", "请填写新密码"},
        {Mode::recover, 1, "13800000000", "123456", "pw", "pw ", "两次输入的新密码不一致"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        enter(c.mode, c.tab);
        const bool phone = c.tab == LoginPage::kPhoneTab;
        type(phone ? page->phoneField() : page->emailField(), QString::fromUtf8(c.account));
        type(phone ? page->smsCodeField() : page->emailCodeField(), QString::fromUtf8(c.code));
        type(page->passwordField(), QString::fromUtf8(c.password));
        // Fields the mode hides get an empty text in these rows, so typing into them just removes
        // what an earlier row left.
        type(page->confirmField(), QString::fromUtf8(c.confirm));
        // The toast of the row before is removed, so the text read after the click belongs to this
        // row. No wait is needed, since the check answers within the click.
        clearToast();
        click(page->mainButton());
        EXPECT_EQ(toast(), QString::fromUtf8(c.message));
        // The form stays as it was.
        EXPECT_EQ(page->mode(), c.mode);
        EXPECT_EQ((phone ? page->phoneField() : page->emailField())->text(), QString::fromUtf8(c.account));
    }
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(LoginPageTest, CodeButtonCountsDownAfterASentCodeAndTabSwitchEndsIt)
{
    click(page->tabChip(LoginPage::kPhoneTab));

    click(page->codeButton()); // nothing typed yet
    EXPECT_EQ(toast(), QStringLiteral("请输入手机号"));
    EXPECT_EQ(page->countdown(), 0);
    EXPECT_TRUE(server->requests().isEmpty());

    type(page->phoneField(), QStringLiteral(" 13800000000 "));
    click(page->codeButton());
    // The count starts when the server has accepted the request and not on the click, hence the
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->countdown() == 60; }, 5000));
    EXPECT_EQ(server->lastRequest().path, QStringLiteral("/api/v1/send_sms"));
    EXPECT_EQ(server->lastRequest().json()["mobile"].toString(), QStringLiteral("13800000000"));
    EXPECT_EQ(toast(), QStringLiteral("验证码已发送"));
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("60s"));
    EXPECT_FALSE(page->codeButton()->isEnabled());

    tick(std::chrono::seconds(1));
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("59s"));
    // 59 less 58 steps leaves 1, with the button still locked. The next step reaches 0 and brings
    // back both the caption and the button.
    for (int i = 0; i < 58; ++i)
        tick(std::chrono::seconds(1));
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("1s"));
    EXPECT_FALSE(page->codeButton()->isEnabled());
    tick(std::chrono::seconds(1));
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(page->codeButton()->isEnabled());

    // A new code, then a tab switch: the countdown ends, and a code sent right after counts from
    // 60 once a second, never on the old count's ticks.
    click(page->codeButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->countdown() == 60; }, 5000));
    // The first count is now half way to its next step, due 500 ms from here. The count started
    // after the switch is due a full second after its own start, so a leftover timer would show as
    // 59 half a second too early.
    tick(std::chrono::milliseconds(500));
    click(page->tabChip(LoginPage::kEmailTab));
    EXPECT_EQ(page->countdown(), 0);
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("获取验证码"));
    // Login by e-mail has no code button, so the e-mail code is asked for from registration.
    click(page->footerLink(QStringLiteral("邮箱注册")));
    type(page->emailField(), QStringLiteral("a@b.cn"));
    click(page->codeButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->countdown() == 60; }, 5000));
    EXPECT_EQ(server->lastRequest().path, QStringLiteral("/api/v1/send_email"));
    tick(std::chrono::milliseconds(500)); // the old count would have ticked here
    EXPECT_EQ(page->countdown(), 60);
    tick(std::chrono::milliseconds(500));
    EXPECT_EQ(page->countdown(), 59);
}

TEST_F(LoginPageTest, FailedCodeRequestStartsNoCountdown)
{
    server->on("POST", "/api/v1/send_email", TestReply::failure(400, QStringLiteral("发送过于频繁")));
    click(page->footerLink(QStringLiteral("邮箱注册")));
    type(page->emailField(), QStringLiteral("a@b.cn"));
    click(page->codeButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast() == QStringLiteral("发送过于频繁"); }, 5000));
    EXPECT_EQ(page->countdown(), 0);
    EXPECT_TRUE(page->codeButton()->isEnabled());
}

TEST_F(LoginPageTest, SignInRemembersTheAccountOnlyWhenAsked)
{
    signIn(QJsonObject{{"uid", 7}}); // sets the routes; sign out again to start from the login screen
    await(auth.logout());
    // The 300 ms delay keeps the sign-in under way long enough for the loading state to be seen.
    // Registered after signIn(), so that this answer is the one in force.
    server->on("POST", "/api/v1/login",
              TestReply::envelope(QStringLiteral("tok-7")).withDelay(std::chrono::milliseconds(300)));

    type(page->emailField(), QStringLiteral(" a@b.cn "));
    type(page->passwordField(), QStringLiteral("  spaced  "));
    click(page->rememberBox());
    EXPECT_TRUE(page->remember());
    click(page->mainButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->mainButton()->isLoading(); }, 2000));
    EXPECT_FALSE(page->mainButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth.signedIn(); }, 5000));
    const QJsonObject sent = server->requests("POST", "/api/v1/login").last().json();
    EXPECT_EQ(sent["email"].toString(), QStringLiteral("a@b.cn"));
    EXPECT_EQ(sent["password"].toString(), QStringLiteral("  spaced  ")); // passwords as typed
    // Read through a new store over the same preferences, so what was saved is tested and not the
    // page's own state. It is waited for because saving may finish after auth reports the sign-in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RememberedAccountStore(*preferences).load().enabled; }, 2000));
    EXPECT_EQ(RememberedAccountStore(*preferences).load().email, QStringLiteral("a@b.cn"));

    // The next login screen starts from the remembered account, without any secret.
    await(auth.logout());
    // The old page goes first, as open() merely overwrites the pointer. The new one has to fill
    // itself from the stored account.
    delete page;
    open();
    EXPECT_TRUE(page->remember());
    EXPECT_TRUE(page->rememberBox()->isChecked());
    EXPECT_EQ(page->emailField()->text(), QStringLiteral("a@b.cn"));
    EXPECT_TRUE(page->passwordField()->text().isEmpty());

    // Signing in with remember off forgets it; Return in the password field signs in.
    type(page->passwordField(), QStringLiteral("pw"));
    // The box starts ticked from the remembered account, so the press that turned it on last time
    // now turns it off.
    click(page->rememberBox());
    QTest::keyClick(page->passwordField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth.signedIn(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !RememberedAccountStore(*preferences).load().enabled; }, 2000));
    await(auth.logout());
    delete page;
    open();
    EXPECT_EQ(page->tab(), LoginPage::kEmailTab);
    EXPECT_FALSE(page->rememberBox()->isChecked());
    EXPECT_TRUE(page->emailField()->text().isEmpty());
}

TEST_F(LoginPageTest, RejectedSignInToastsTheServerWordsAndKeepsTheForm)
{
    server->on("POST", "/api/v1/login", TestReply::failure(400, QStringLiteral("账号或密码错误")));
    type(page->emailField(), QStringLiteral("a@b.cn"));
    type(page->passwordField(), QStringLiteral("wrong"));
    click(page->mainButton());
    // Any toast ends the wait, so a wrong text fails in the comparison below, with both strings
    // printed, and not as a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast().isEmpty(); }, 5000));
    EXPECT_EQ(toast(), QStringLiteral("账号或密码错误"));
    EXPECT_FALSE(auth.signedIn());
    EXPECT_EQ(page->passwordField()->text(), QStringLiteral("wrong"));
    EXPECT_TRUE(page->mainButton()->isEnabled());
}

TEST_F(LoginPageTest, RecoveryReturnsToSignInOnTheSameTab)
{
    server->on("POST", "/api/v1/find_password", TestReply::envelope());
    click(page->tabChip(LoginPage::kPhoneTab));
    click(page->footerLink(QStringLiteral("找回密码")));
    type(page->phoneField(), QStringLiteral(" 13800000000"));
    type(page->smsCodeField(), QStringLiteral("123456 "));
    type(page->passwordField(), QStringLiteral("new pw"));
    type(page->confirmField(), QStringLiteral("new pw"));
    click(page->mainButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->mode() == Mode::login; }, 5000));
    EXPECT_EQ(toast(), QStringLiteral("密码已重置，请使用新密码登录"));
    EXPECT_EQ(page->tab(), LoginPage::kPhoneTab);
    EXPECT_TRUE(page->passwordField()->text().isEmpty());
    EXPECT_TRUE(page->confirmField()->text().isEmpty());
    // The phone loses its leading space and the code its trailing one, while the password goes out
    // as typed. The absent email key shows that recovery by phone does not send an empty e-mail
    // along.
    const QJsonObject sent = server->lastRequest().json();
    EXPECT_EQ(sent["phone"].toString(), QStringLiteral("13800000000"));
    EXPECT_EQ(sent["sms_code"].toString(), QStringLiteral("123456"));
    EXPECT_EQ(sent["new_password"].toString(), QStringLiteral("new pw"));
    EXPECT_FALSE(sent.contains("email"));
    EXPECT_FALSE(auth.signedIn()); // recovery does not sign in
}

TEST_F(LoginPageTest, ScreenshotsInLightAndDark)
{
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        const QString suffix = theme.isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        // In the second pass the page is still in registration from the first, and enter() takes
        // it back to login.
        enter(Mode::login, LoginPage::kEmailTab);
        type(page->emailField(), QStringLiteral("demo@orvane.cn"));
        type(page->passwordField(), QStringLiteral("demo123456"));
        QTest::qWait(50);
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), theme.palette.windowBackground) << theme.isDark();
        saveWidgetScreenshot(&window, QStringLiteral("login") + suffix);
        enter(Mode::registration, LoginPage::kPhoneTab);
        type(page->phoneField(), QStringLiteral("13800000000"));
        QTest::qWait(50);
        saveWidgetScreenshot(&window, QStringLiteral("login_register_phone") + suffix);
    }
    // Later tests in the same process would otherwise start with the dark theme.
    AppTheme::light().apply();
}

} // namespace
