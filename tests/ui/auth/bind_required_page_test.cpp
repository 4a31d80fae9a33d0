/*
 * Drives the page that asks a signed-in user for a missing phone number or e-mail, against a
 * scripted server and a clock the tests move by hand. A test signs in with the user record it
 * wants and then opens the page, since the record decides which form shows. Input goes from a
 * section's fields through its code or bind button to the server. The outcome is read back from
 * the toast, the section's status row and the recorded requests, with a wait wherever an answer
 * has to arrive.
 */
#include "ui/auth/bind_required_page.h"

#include "support/widget_screenshot.h"
#include "ui/auth/bind_status_row.h"
#include "ui/auth/contact_bind_section.h"
#include "support/screen_fixture.h"
#include "widgets/mac_button.h"
#include "widgets/mac_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// page stays null until open() runs, so a test can first set up the user and the server's answers.
class BindRequiredPageTest : public ScreenFixture {
protected:
    void open()
    {
        page = new BindRequiredPage(clock);
        show(page);
    }

    // A failed ASSERT_TRUE leaves this helper but not the calling test, which goes on without the
    // click.
    static void click(QAbstractButton *button)
    {
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void type(MacTextField *field, const QString &text)
    {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
    // Asks whether the widget is hidden anywhere between itself and the card, so the result does
    // not depend on the window being on screen.
    bool shown(QWidget *widget) const { return widget->isVisibleTo(page->card()); }

    BindRequiredPage *page = nullptr;
};

TEST_F(BindRequiredPageTest, BoundPhoneShowsItsLineAndOnlyTheEmailForm)
{
    // No bind flag is given, yet the phone counts as bound because the number is not blank. The
    // record has no e-mail, so that section shows its form.
    signIn(QJsonObject{{"uid", 5}, {"phone", "13800000005"}});
    open();
    ContactBindSection *phone = page->phoneSection();
    ContactBindSection *email = page->emailSection();
    EXPECT_EQ(phone->statusRow()->text(), QStringLiteral("手机已绑定"));
    EXPECT_TRUE(shown(phone->boundLine()));
    EXPECT_EQ(phone->boundLine()->text(), QStringLiteral("已绑定：13800000005"));
    EXPECT_FALSE(shown(phone->contactField()));
    EXPECT_EQ(email->statusRow()->text(), QStringLiteral("邮箱未绑定（必填）"));
    EXPECT_FALSE(shown(email->boundLine()));
    EXPECT_TRUE(shown(email->contactField()));
    EXPECT_TRUE(shown(email->bindButton()));
    EXPECT_EQ(email->bindButton()->text(), QStringLiteral("确认绑定邮箱"));
    EXPECT_FALSE(shown(page->offlineNotice()));
    EXPECT_TRUE(page->logoutButton()->isEnabled());
}

TEST_F(BindRequiredPageTest, FieldsStartWithWhatTheUserRecordHas)
{
    signIn(QJsonObject{{"uid", 5}, {"email", "u5@example.cn"}, {"phone_bind", 0}});
    open();
    // A non-blank e-mail counts as bound even without the server's flag.
    EXPECT_EQ(page->emailSection()->statusRow()->text(), QStringLiteral("邮箱已绑定"));
    EXPECT_EQ(page->emailSection()->contactField()->text(), QStringLiteral("u5@example.cn"));
    EXPECT_TRUE(page->phoneSection()->contactField()->text().isEmpty());
}

TEST_F(BindRequiredPageTest, CodeRequestsCountDownEachOnItsOwn)
{
    server->on("POST", "/api/v1/send_sms", TestReply::envelope());
    server->on("POST", "/api/v1/send_email", TestReply::envelope());
    signIn(QJsonObject{{"uid", 5}});
    open();
    ContactBindSection *phone = page->phoneSection();
    ContactBindSection *email = page->emailSection();

    click(phone->codeButton());
    EXPECT_EQ(toast(), QStringLiteral("请输入手机号"));
    click(email->codeButton());
    EXPECT_EQ(toast(), QStringLiteral("请输入邮箱"));
    EXPECT_TRUE(server->requests().isEmpty());

    // The trailing space shows that the number is trimmed before it is sent.
    type(phone->contactField(), QStringLiteral("13800000005 "));
    click(phone->codeButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return phone->countdown() == 60; }, 5000));
    EXPECT_EQ(toast(), QStringLiteral("验证码已发送"));
    EXPECT_EQ(server->lastRequest().json()["mobile"].toString(), QStringLiteral("13800000005"));
    // One jump of ten seconds takes a single second off the count, 60 to 59: it follows timer
    // firings, not elapsed time. That is why the loop below moves the clock in steps of one
    // second.
    tick(std::chrono::seconds(10));
    EXPECT_EQ(phone->codeButton()->text(), QStringLiteral("59s"));

    type(email->contactField(), QStringLiteral("u5@example.cn"));
    click(email->codeButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return email->countdown() == 60; }, 5000));
    // The phone stands at 59 and the e-mail at 60, so 59 steps bring the phone to 0, which frees
    // its button, and leave the e-mail at 1. One shared count could not give both results.
    for (int i = 0; i < 59; ++i)
        tick(std::chrono::seconds(1));
    EXPECT_EQ(phone->codeButton()->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(phone->codeButton()->isEnabled());
    EXPECT_EQ(email->codeButton()->text(), QStringLiteral("1s"));
    EXPECT_FALSE(email->codeButton()->isEnabled());
    tick(std::chrono::seconds(1));
    EXPECT_EQ(email->codeButton()->text(), QStringLiteral("获取验证码"));
}

TEST_F(BindRequiredPageTest, FailedCodeRequestAndBindingToastTheActionAndKeepTheInput)
{
    // The two refusals are told differently: the text for the code request is shown as the server
    // sent it, while the one for the binding comes out as 验证码错误或已过期.
    server->on("POST", "/api/v1/send_sms", TestReply::failure(400, QStringLiteral("手机号格式不正确")));
    server->on("POST", "/api/v1/user/bind_phone", TestReply::failure(400, QStringLiteral("验证码错误")));
    signIn(QJsonObject{{"uid", 5}});
    open();
    ContactBindSection *phone = page->phoneSection();
    type(phone->contactField(), QStringLiteral("123"));
    click(phone->codeButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast() == QStringLiteral("手机号格式不正确"); }, 5000));
    EXPECT_EQ(phone->countdown(), 0);

    // Empty code: no local check, the server's answer is told.
    clearToast();
    click(phone->bindButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast().isEmpty(); }, 5000));
    EXPECT_EQ(toast(), QStringLiteral("验证码错误或已过期"));
    // toString() gives an empty string for a missing key as well, so this holds whether the code
    // is sent empty or left out.
    EXPECT_EQ(server->lastRequest().json()["sms_code"].toString(), QString());
    EXPECT_EQ(phone->contactField()->text(), QStringLiteral("123"));
    EXPECT_TRUE(phone->bindButton()->isEnabled());

    // A server that cannot be reached needs the network for this action.
    type(phone->codeField(), QStringLiteral("654321"));
    stopServer();
    clearToast();
    click(phone->bindButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast().isEmpty(); }, 5000));
    EXPECT_EQ(toast(), QStringLiteral("需要联网才能使用绑定手机"));
    EXPECT_EQ(phone->codeField()->text(), QStringLiteral("654321")); // a failed binding keeps the code
    EXPECT_TRUE(phone->bindButton()->isEnabled());
}

TEST_F(BindRequiredPageTest, BindingTheLastContactRefreshesTheUserAndTellsSuccess)
{
    signIn(QJsonObject{{"uid", 5}, {"phone", "13800000005"}});
    server->on("POST", "/api/v1/user/bind_email", TestReply::envelope(QJsonObject{{"email", "u5@example.cn"}}));
    open();
    ContactBindSection *email = page->emailSection();
    type(email->contactField(), QStringLiteral(" u5@example.cn "));
    type(email->codeField(), QStringLiteral("246810"));
    // Registered after open(), so the page first showed the record without an e-mail. A successful
    // binding fetches the user again, and the 200 ms delay holds that fetch long enough for the
    // loading state to be seen below.
    server->on("GET", "/api/v1/user/info",
              TestReply::envelope(QJsonObject{{"uid", 5}, {"phone", "13800000005"}, {"email", "u5@example.cn"}})
                  .withDelay(std::chrono::milliseconds(200)));
    click(email->bindButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return email->bindButton()->isLoading(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast() == QStringLiteral("邮箱绑定成功"); }, 5000));
    // Picked by method and path, because the fetch of the user follows the binding and would be
    // the last request.
    const QJsonObject sent = server->requests("POST", "/api/v1/user/bind_email").last().json();
    EXPECT_EQ(sent["email"].toString(), QStringLiteral("u5@example.cn"));
    EXPECT_EQ(sent["email_code"].toString(), QStringLiteral("246810"));
    EXPECT_TRUE(auth.user()->hasRequiredContacts());
    EXPECT_EQ(email->statusRow()->text(), QStringLiteral("邮箱已绑定"));
    EXPECT_EQ(email->boundLine()->text(), QStringLiteral("已绑定：u5@example.cn"));
    EXPECT_TRUE(email->codeField()->text().isEmpty());
}

TEST_F(BindRequiredPageTest, OfflineDisablesTheFormsButNotSigningOut)
{
    signIn(QJsonObject{{"uid", 5}});
    // Set between signIn() and bootstrap(): the sign-in has to succeed so that there is a cached
    // user, and this failure then makes the next start an offline one.
    server->on("GET", "/api/v1/user/info", TestReply::failure(500, QStringLiteral("服务器异常"), 500));
    await(auth.bootstrap()); // the server fails: offline with the cached user
    ASSERT_TRUE(auth.offline());
    open();
    EXPECT_TRUE(shown(page->offlineNotice()));
    EXPECT_EQ(page->offlineNotice()->text(), QStringLiteral("当前离线，请联网后再完成绑定。"));
    for (ContactBindSection *section : {page->phoneSection(), page->emailSection()}) {
        EXPECT_FALSE(section->contactField()->lineEdit()->isEnabled());
        EXPECT_FALSE(section->codeField()->lineEdit()->isEnabled());
        EXPECT_FALSE(section->codeButton()->isEnabled());
        EXPECT_FALSE(section->bindButton()->isEnabled());
    }
    click(page->logoutButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.signedIn(); }, 5000));
}

TEST_F(BindRequiredPageTest, ScreenshotsInLightAndDark)
{
    signIn(QJsonObject{{"uid", 5}, {"phone", "13800000005"}, {"nickname", "王会计"}});
    open();
    type(page->emailSection()->contactField(), QStringLiteral("wang@example.cn"));
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        QTest::qWait(50);
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), theme.palette.windowBackground) << theme.isDark();
        saveWidgetScreenshot(&window,
                             theme.isDark() ? QStringLiteral("binding_dark") : QStringLiteral("binding_light"));
    }
    // Puts the light theme back, so tests that run later in the same process do not start dark.
    AppTheme::light().apply();
}

} // namespace
