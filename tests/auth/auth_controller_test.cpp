/*
 * Drives the controller through start, login, refresh, going online and logout. The tests watch
 * three things that must agree: the state it reports, the token and user kept in the token store,
 * and the changed notifications with the busy flag. For a signed-in start the server replies and
 * the token are set up before bootstrap is awaited, since bootstrap reads the token. A refused
 * token signs the user out and clears the store, while other server failures keep the token.
 */
#include "auth/auth_controller.h"

#include "support/auth_fixture.h"

#include <QJsonArray>

using AuthControllerTest = AuthFixture;

namespace {

// Awaits an action that must fail and returns its ApiException. An exception of another type
// passes through and fails the test; if nothing is thrown, the failure is recorded and an empty
// exception lets the caller run on.
ApiException failureOf(QCoro::Task<> &&task)
{
    try {
        await(std::move(task));
    } catch (const ApiException &error) {
        return error;
    }
    ADD_FAILURE() << "the action did not fail with an ApiException";
    return ApiException(QString());
}

} // namespace

TEST_F(AuthControllerTest, StartWithoutTokenEndsSignedOutWithTwoNotifications)
{
    QSignalSpy spy(&auth, &AuthController::changed);
    QList<bool> busyAtNotification;
    // The spy only counts, so this slot reads the busy flag at the moment of each notification.
    QObject::connect(&auth, &AuthController::changed, [&] { busyAtNotification << auth.busy(); });

    await(auth.bootstrap());

    EXPECT_EQ(spy.count(), 2);
    // One notification when the work starts and one when it is done, so a listener sees busy go on
    // and off again.
    EXPECT_EQ(busyAtNotification, (QList<bool>{true, false}));
    EXPECT_TRUE(auth.ready());
    EXPECT_FALSE(auth.user());
    EXPECT_FALSE(auth.offline());
    // Without a token there is nobody to ask about, so the server is not contacted.
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(AuthControllerTest, StartWithAcceptedTokenSignsInAndCachesTheUser)
{
    serveUsers({userJson(7)});
    await(tokens.saveToken("tok-7"));

    await(auth.bootstrap());

    ASSERT_TRUE(auth.user());
    EXPECT_EQ(auth.user()->uid, 7);
    EXPECT_FALSE(auth.offline());
    // The fetched user is also written to the cache, which is what a later start without a server
    // falls back on.
    const std::optional<UserInfo> cached = await(tokens.readUser());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->uid, 7);
}

TEST_F(AuthControllerTest, StartWithRefusedTokenClearsTokenAndCache)
{
    // 401 by status, and an envelope that only names the expired sign-in.
    const std::vector<TestReply> refusals = {TestReply::failure(401, "unauthorized", 401),
                                             TestReply::failure(5001, QStringLiteral("登录已过期，请重新登录"))};
    for (const TestReply &refusal : refusals) {
        server->on("GET", "/api/v1/user/info", refusal);
        // Token and user are saved again in each round, because the round before must have cleared
        // both.
        await(tokens.saveToken("tok-old"));
        await(tokens.saveUser(UserInfo::fromJson(userJson(3))));

        await(auth.bootstrap());

        EXPECT_TRUE(auth.ready());
        EXPECT_FALSE(auth.user());
        // A refusal is an answer from the server, so it must not be taken for being offline.
        EXPECT_FALSE(auth.offline());
        EXPECT_FALSE(await(tokens.readToken()));
        EXPECT_FALSE(await(tokens.readUser()));
    }
}

TEST_F(AuthControllerTest, StartWithServerDownGoesOfflineWithCacheOrPlaceholder)
{
    await(tokens.saveToken("tok-5"));
    stopServer();

    await(auth.bootstrap());
    ASSERT_TRUE(auth.user());
    EXPECT_TRUE(auth.offline());
    // With a token but no cached user, a fixed placeholder stands in so that the app can still
    // start signed in.
    EXPECT_EQ(*auth.user(), AuthController::offlinePlaceholder());
    EXPECT_FALSE(auth.user()->hasPhoneBound() || auth.user()->hasEmailBound());

    // Same start with a cached user: now uid 5 comes from the cache in place of the placeholder.
    await(tokens.saveUser(UserInfo::fromJson(userJson(5))));
    await(auth.bootstrap());
    ASSERT_TRUE(auth.user());
    EXPECT_TRUE(auth.offline());
    EXPECT_EQ(auth.user()->uid, 5);
    EXPECT_TRUE(await(tokens.readToken())) << "a server that cannot be reached refuses nothing";
}

TEST_F(AuthControllerTest, ServerErrorOtherThanAuthenticationAlsoStartsOffline)
{
    // A 500 says nothing about the token, so the cached user is kept and the start counts as
    // offline.
    server->on("GET", "/api/v1/user/info", TestReply::failure(500, "boom", 500));
    await(tokens.saveToken("tok-5"));
    await(tokens.saveUser(UserInfo::fromJson(userJson(5))));

    await(auth.bootstrap());

    EXPECT_TRUE(auth.offline());
    EXPECT_EQ(auth.user()->uid, 5);
}

TEST_F(AuthControllerTest, LoginStoresTokenFetchesUserAndClearsTheRequest)
{
    serveUsers({userJson(9)});
    // The start without a token leaves the user signed out, which requestLogin needs: it is
    // ignored while someone is signed in.
    await(auth.bootstrap());
    auth.requestLogin();
    EXPECT_TRUE(auth.loginRequested());
    QList<bool> busy;
    // Connected only after bootstrap and requestLogin, so the list holds just the two
    // notifications of the login.
    QObject::connect(&auth, &AuthController::changed, [&] { busy << auth.busy(); });

    // The e-mail is trimmed, but the blank after "pw" must reach the server, since it may belong
    // to the password.
    await(auth.loginWithEmail("  u9@example.cn ", "pw "));

    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(server->requests("POST", "/api/v1/login").last().json()["email"], "u9@example.cn");
    EXPECT_EQ(server->requests("POST", "/api/v1/login").last().json()["password"], "pw ");
    EXPECT_EQ(await(tokens.readToken()), QString("tok-9"));
    EXPECT_EQ(auth.user()->uid, 9);
    EXPECT_EQ(await(tokens.readUser())->uid, 9);
    // A successful login also ends the pending request for the login screen.
    EXPECT_FALSE(auth.loginRequested());
    EXPECT_FALSE(auth.lastError());
}

TEST_F(AuthControllerTest, PhoneLoginTrimsNumberAndCode)
{
    serveUsers({userJson(12)});
    // Unlike a password, an SMS code is trimmed as well as the number.
    await(auth.loginWithPhone(" 13800000012 ", " 6789 "));

    const QJsonObject body = server->requests("POST", "/api/v1/login").last().json();
    EXPECT_EQ(body["phone"], "13800000012");
    EXPECT_EQ(body["sms_code"], "6789");
    EXPECT_EQ(auth.user()->uid, 12);
}

TEST_F(AuthControllerTest, FailedActionLeavesFriendlyErrorAndKeepsCode)
{
    server->on("POST", "/api/v1/login", TestReply::failure(4001, QStringLiteral("密码错误")));
    const ApiException refused = failureOf(auth.loginWithEmail("a@b.cn", "bad"));
    EXPECT_FALSE(auth.busy());
    ASSERT_TRUE(auth.lastError());
    // The thrown message and lastError are the same text, so a caller may show either.
    EXPECT_EQ(refused.message(), *auth.lastError());
    // A business code of four digits is no server failure: the wrong password is told as such.
    EXPECT_EQ(refused.message(), QStringLiteral("账号或密码错误"));
    // The wording is replaced, but the server's code stays available for decisions.
    EXPECT_EQ(refused.code(), 4001);
    EXPECT_FALSE(auth.user());

    // The token came but the user fetch broke: the action fails, the token stays.
    server->on("POST", "/api/v1/login", TestReply::envelope("tok-1"));
    // The uid "x" is no number, so reading the user fails after the login itself has worked.
    server->on("GET", "/api/v1/user/info", TestReply::json(QJsonObject{{"code", 200}, {"data", QJsonObject{{"uid", "x"}}}}));
    const ApiException broken = failureOf(auth.loginWithEmail("a@b.cn", "pw"));
    EXPECT_EQ(broken.code(), -1) << "an error that is no ApiException carries -1";
    EXPECT_EQ(broken.message(), *auth.lastError());
    // The token is stored before the user is fetched, so it survives the failed fetch.
    EXPECT_EQ(await(tokens.readToken()), QString("tok-1"));
}

TEST_F(AuthControllerTest, SignupRegistersThenSignsIn)
{
    serveUsers({userJson(4)});
    server->on("POST", "/api/v1/signup", TestReply::envelope());

    // Signing up returns no session here, so the controller follows it with an ordinary login.
    await(auth.signup(" u4@example.cn", " 1234 ", "pw", "pw"));

    const QList<RecordedRequest> requests = server->requests();
    // Guards the indexing below; the login is followed by at least one more request.
    ASSERT_GE(requests.size(), 3);
    EXPECT_EQ(requests[0].path, "/api/v1/signup");
    EXPECT_EQ(requests[0].json()["email_code"], "1234");
    EXPECT_EQ(requests[1].path, "/api/v1/login");
    EXPECT_EQ(auth.user()->uid, 4);
}

TEST_F(AuthControllerTest, PasswordRecoveryTrimsContactsAndDoesNotSignIn)
{
    server->on("POST", "/api/v1/find_password", TestReply::envelope());
    // Phone and code are trimmed, but the new password goes as typed. The e-mail given as nullopt
    // must not appear as a key.
    await(auth.findPassword(" new ", " new ", std::nullopt, std::nullopt, QString(" 138 "), QString(" 99 ")));

    const QJsonObject body = server->lastRequest().json();
    EXPECT_EQ(body["phone"], "138");
    EXPECT_EQ(body["sms_code"], "99");
    EXPECT_EQ(body["new_password"], " new ");
    EXPECT_FALSE(body.contains("email"));
    EXPECT_FALSE(auth.user());
}

TEST_F(AuthControllerTest, RefreshWithExpiredSignInSignsOutAndStillFails)
{
    serveUsers({userJson(7)});
    await(tokens.saveToken("tok-7"));
    await(auth.bootstrap());
    // Replaces the reply that bootstrap used. The code 5001 is no HTTP refusal, so the phrase
    // alone marks the sign-in as expired.
    server->on("GET", "/api/v1/user/info", TestReply::failure(5001, QStringLiteral("登录已过期")));

    // The controller signs out and still throws, so the caller learns why the refresh failed.
    const ApiException error = failureOf(auth.refreshUser());

    EXPECT_TRUE(error.message().contains(QStringLiteral("登录已过期")));
    EXPECT_FALSE(auth.user());
    EXPECT_FALSE(await(tokens.readToken()));
}

TEST_F(AuthControllerTest, RefreshWithOtherFailureChangesNothing)
{
    serveUsers({userJson(7)});
    await(tokens.saveToken("tok-7"));
    await(auth.bootstrap());
    server->on("GET", "/api/v1/user/info", TestReply::failure(500, "down", 500));
    // Created after bootstrap, so that its notifications are not counted.
    QSignalSpy spy(&auth, &AuthController::changed);

    EXPECT_THROW(await(auth.refreshUser()), ApiException);

    // A failed refresh leaves the user and stays silent, whereas the same 500 at start leads to
    // the offline state.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(auth.user()->uid, 7);
}

TEST_F(AuthControllerTest, GoingOnlineAfterOfflineStart)
{
    await(tokens.saveToken("tok-7"));
    // A 502 at start with no cached user still leaves the controller signed in offline, which the
    // next steps need.
    server->on("GET", "/api/v1/user/info", TestReply::failure(502, "bad gateway", 502));
    await(auth.bootstrap());
    ASSERT_TRUE(auth.offline());

    // Still failing: stays offline, never throws.
    await(auth.tryGoOnline());
    EXPECT_TRUE(auth.offline());

    // The user route now answers properly, so the same call that just failed clears the offline
    // state.
    serveUsers({userJson(7)});
    await(auth.tryGoOnline());
    EXPECT_FALSE(auth.offline());
    EXPECT_EQ(auth.user()->uid, 7);

    // A refused token on the way back signs out.
    await(tokens.saveToken("tok-unknown"));
    // The server knows no user for this token. That is a refusal, so the result is signed out and
    // not offline.
    await(auth.tryGoOnline());
    EXPECT_FALSE(auth.user());
}

TEST_F(AuthControllerTest, ImmediateSettersNotifyOnlyOnChange)
{
    serveUsers({userJson(7)});
    await(tokens.saveToken("tok-7"));
    await(auth.bootstrap());
    QSignalSpy spy(&auth, &AuthController::changed);

    auth.markOnline();   // already online
    auth.requestLogin(); // signed in
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(auth.loginRequested());

    // Logging out notifies once, unlike a login with its two busy changes.
    await(auth.logout());
    EXPECT_EQ(spy.count(), 1);
    auth.requestLogin();
    auth.requestLogin();
    // The first request sets the flag and raises the count from 1 to 2; the second finds it set
    // and adds nothing.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(AuthControllerTest, LogoutKeepsOtherPreferences)
{
    serveUsers({userJson(7)});
    // This key shares the "ufr_" prefix with the store's own keys, so logout must remove its keys
    // by name and not wipe everything.
    preferences->setValue("ufr_remember_account", true);
    await(auth.loginWithEmail("u7@example.cn", "pw"));

    await(auth.logout());

    EXPECT_FALSE(auth.user());
    EXPECT_FALSE(await(tokens.readToken()));
    EXPECT_FALSE(await(tokens.readUser()));
    EXPECT_TRUE(preferences->contains("ufr_remember_account"));
}

TEST(AuthFailure, RecognisesCodesAndPhrases)
{
    // A code of 401 or 403 is enough whatever the text. Otherwise the text decides, even beside a
    // code of 200, and it needs a whole phrase: "Token expired" counts, a bare "TOKEN" does not.
    const std::vector<std::pair<ApiException, bool>> cases = {
        {ApiException("x", 401), true},
        {ApiException("x", 403), true},
        {ApiException("x", 500), false},
        {ApiException(QStringLiteral("用户未登录")), true},
        {ApiException("invalid token"), true},
        {ApiException("Token expired", 200), true},
        {ApiException(QStringLiteral("鉴权失败")), true},
        {ApiException(QStringLiteral("无权访问")), true},
        {ApiException("TOKEN"), false},
        {ApiException(QStringLiteral("网络异常"), -1), false},
    };
    for (const auto &[error, expected] : cases)
        EXPECT_EQ(AuthController::isAuthFailure(error), expected) << error.message().toStdString();
    // Other exception types may be passed in too and do not count as a refused sign-in.
    EXPECT_FALSE(AuthController::isAuthFailure(std::runtime_error("token")));
}
