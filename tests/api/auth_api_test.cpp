/*
 * Runs the account and profile calls against a fake server and checks both sides of each exchange:
 * the request that was sent and the value or error the caller gets back. A test registers a reply
 * with server.on, awaits a call that goes through the shared client, then reads the recorded
 * requests. The sign-up, message, password-reset and login requests are expected to have no
 * authorization header, while user info, password change and contact binding must carry the token.
 * Replies stay registered within a test, so the order of registrations and calls matters.
 */
#include "api/auth_api.h"
#include "api/user_profile_api.h"

#include "endpoint_fixture.h"
#include "models/json_read.h"
#include "support/json_fixture.h"

class AuthApiTest : public EndpointTest {
protected:
    // Both objects use the client inherited from EndpointTest, which exists by then because a base
    // class is constructed before the members of the derived class.
    AuthApi auth{client};
    UserProfileApi profile{client};
};

TEST_F(AuthApiTest, AccountRequestsGoWithoutTheToken)
{
    // One wildcard reply answers all four paths in the table, so a wrong path shows up in the
    // request.path check below.
    server.on("POST", "/api/v1/*", TestReply::envelope());
    struct Case {
        const char *path;
        // Holding a callable instead of a task delays each request until the loop reaches its row,
        // after the earlier records are cleared.
        std::function<QCoro::Task<>()> call;
        const char *body;
    };
    // The find_password rows show that the given contact picks the keys: an email sends email and
    // email_code, even with an empty code, while a phone sends phone and sms_code. The last row
    // has two different passwords, and both go out as given.
    const std::vector<Case> cases = {
        {"/api/v1/send_email", [&] { return auth.sendEmail("a@b.cn"); }, R"({"email": "a@b.cn"})"},
        {"/api/v1/send_sms", [&] { return auth.sendSms("13800000000"); }, R"({"mobile": "13800000000"})"},
        {"/api/v1/signup", [&] { return auth.signup("a@b.cn", "1234", "pw1", "pw1"); },
         R"({"email": "a@b.cn", "email_code": "1234", "password": "pw1", "re_password": "pw1"})"},
        {"/api/v1/find_password", [&] { return auth.findPassword("new", "new", {.email = "a@b.cn", .emailCode = ""}); },
         R"({"email": "a@b.cn", "email_code": "", "new_password": "new", "re_password": "new"})"},
        {"/api/v1/find_password", [&] { return auth.findPassword("new", "new2", {.phone = "138", .smsCode = "99"}); },
         R"({"phone": "138", "sms_code": "99", "new_password": "new", "re_password": "new2"})"},
    };
    for (const Case &c : cases) {
        server.clearRequests();
        await(c.call());
        const RecordedRequest request = onlyRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, QString(c.path));
        EXPECT_TRUE(bodyIs(request, c.body)) << c.path;
        EXPECT_FALSE(request.hasHeader("authorization")) << c.path;
    }
}

TEST_F(AuthApiTest, LoginReadsTheTokenInEitherForm)
{
    // The token may be the data itself or its token field, and a number becomes text: 12345 is
    // returned as "12345".
    const std::vector<std::pair<QJsonValue, QString>> cases = {
        {QJsonValue("jwt-text"), "jwt-text"},
        {QJsonObject{{"token", "jwt-in-object"}, {"uid", 1}}, "jwt-in-object"},
        {QJsonObject{{"token", 12345}}, "12345"},
    };
    for (const auto &[data, token] : cases) {
        server.on("POST", "/api/v1/login", TestReply::envelope(data));
        EXPECT_EQ(await(auth.loginEmailPassword("a@b.cn", "pw")), token);
    }
    // The loop recorded three logins, which must go before onlyRequest can pick out the next one.
    // The reply with the numeric token is still registered, so this login succeeds too.
    server.clearRequests();
    await(auth.loginPhoneSms("13800000000", "6789"));
    const RecordedRequest request = onlyRequest();
    EXPECT_TRUE(bodyIs(request, R"({"login_type": "phone_sms", "login_channel": "2",
        "phone": "13800000000", "sms_code": "6789"})"));
    EXPECT_FALSE(request.hasHeader("authorization"));
}

TEST_F(AuthApiTest, LoginWithoutATokenFails)
{
    // Blank text counts as no token, and an array is not searched, even though this one holds
    // "jwt".
    for (const QJsonValue &data : {QJsonValue(""), QJsonValue("  "), QJsonValue(QJsonObject{{"uid", 1}}),
                                   QJsonValue(QJsonObject{{"token", QJsonValue::Null}}),
                                   QJsonValue(QJsonObject{{"token", ""}}), QJsonValue(QJsonValue::Null),
                                   QJsonValue(QJsonArray{"jwt"})}) {
        server.on("POST", "/api/v1/login", TestReply::envelope(data));
        const ApiException error = failure(auth.loginEmailPassword("a@b.cn", "pw"));
        EXPECT_EQ(error.message(), "登录成功但未返回 token");
        // The envelope itself reported success, so there is no server code to pass on.
        EXPECT_FALSE(error.code().has_value());
    }
    const RecordedRequest request = server.lastRequest();
    EXPECT_TRUE(bodyIs(request, R"({"login_type": "email_password", "login_channel": "2",
        "email": "a@b.cn", "password": "pw"})"));
}

TEST_F(AuthApiTest, UserInfoAndPasswordChangeCarryTheToken)
{
    // A phone plus the email_bind flag is enough for hasRequiredContacts; the reply contains no
    // email text.
    server.on("GET", "/api/v1/user/info",
              TestReply::envelope(QJsonObject{{"uid", 7}, {"phone", "138"}, {"email_bind", 1}}));
    server.on("POST", "/api/v1/user/update_password", TestReply::envelope());
    const UserInfo user = await(auth.userInfo());
    EXPECT_EQ(user.uid, 7);
    EXPECT_TRUE(user.hasRequiredContacts());
    await(auth.updatePassword("new", "old", "new"));

    const QList<RecordedRequest> requests = server.requests();
    // ASSERT stops the test here on a wrong count, before the list is indexed below.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_TRUE(carriesToken(requests[0]));
    EXPECT_TRUE(carriesToken(requests[1]));
    EXPECT_TRUE(bodyIs(requests[1], R"({"old_password": "old", "new_password": "new", "re_password": "new"})"));
}

TEST_F(AuthApiTest, UserInfoNeedsAUserObject)
{
    server.on("GET", "/api/v1/user/info", TestReply::envelope());
    const ApiException empty = failure(auth.userInfo());
    EXPECT_EQ(empty.message(), "用户信息为空");
    EXPECT_FALSE(empty.code().has_value());

    // An object with a wrongly typed field fails differently from missing data: uid as the text
    // "7" raises JsonFormatError, not ApiException.
    server.on("GET", "/api/v1/user/info", TestReply::envelope(QJsonObject{{"uid", "7"}}));
    EXPECT_THROW(await(auth.userInfo()), JsonFormatError);

    server.on("GET", "/api/v1/user/info", TestReply::failure(401, "token expired", 401));
    EXPECT_EQ(failure(auth.userInfo()).code(), 401);
}

TEST_F(AuthApiTest, BindingSendsTrimmedContacts)
{
    server.on("POST", "/api/v1/user/bind_phone", TestReply::envelope());
    // The third argument is optional: three blanks trim to nothing and old_sms_code is left out,
    // while " 0000 " below is sent as "0000".
    await(profile.bindPhone(" 138 ", " 1234 ", "   "));
    EXPECT_TRUE(bodyIs(server.lastRequest(), R"({"phone": "138", "sms_code": "1234"})"));
    EXPECT_TRUE(carriesToken(server.lastRequest()));
    await(profile.bindPhone("139", "5678", " 0000 "));
    EXPECT_TRUE(bodyIs(server.lastRequest(), R"({"phone": "139", "sms_code": "5678", "old_sms_code": "0000"})"));

    server.on("POST", "/api/v1/user/bind_email", TestReply::envelope());
    EXPECT_EQ(await(profile.bindEmail(" a@b.cn ", " 12 ")), "a@b.cn");
    EXPECT_TRUE(bodyIs(server.lastRequest(), R"({"email": "a@b.cn", "email_code": "12"})"));
    EXPECT_TRUE(carriesToken(server.lastRequest()));
    server.on("POST", "/api/v1/user/bind_email", TestReply::envelope(QJsonObject{{"email", "A@B.cn"}}));
    EXPECT_EQ(await(profile.bindEmail("a@b.cn", "12")), "A@B.cn");
}
