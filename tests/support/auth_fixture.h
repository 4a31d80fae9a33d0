#pragma once

#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/auth_api.h"
#include "auth/auth_controller.h"
#include "auth/token_store.h"
#include "support/async.h"
#include "support/test_server.h"
#include "util/preferences.h"
#include "util/secure_store.h"

#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

// A user as the server's user-info endpoint gives it; both contacts bound unless told otherwise.
inline QJsonObject userJson(int uid, bool contacts = true)
{
    QJsonObject user{{"uid", uid}, {"nickname", QStringLiteral("用户%1").arg(uid)}};
    if (contacts) {
        user.insert("phone", QStringLiteral("1380000%1").arg(uid, 4, 10, QLatin1Char('0')));
        user.insert("email", QStringLiteral("u%1@example.cn").arg(uid));
    }
    return user;
}

// The real account controller over the real client against the test server. stopServer() leaves the
// client pointing at a closed port, as when the server cannot be reached.
class AuthFixture : public ::testing::Test {
protected:
    void stopServer() { server.reset(); }

    // The server signs each user in with the token "tok-<uid>", answers the user info for it and
    // refuses every other token with 401.
    void serveUsers(QList<QJsonObject> users)
    {
        server->on("GET", "/api/v1/user/info", [users](const RecordedRequest &request) {
            for (const QJsonObject &user : users) {
                if (request.header("authorization") == QStringLiteral("Bearer tok-%1").arg(user["uid"].toInt()))
                    return TestReply::envelope(user);
            }
            return TestReply::failure(401, QStringLiteral("未登录"), 401);
        });
        server->on("POST", "/api/v1/login", [](const RecordedRequest &request) {
            const QJsonObject body = request.json();
            // "u<uid>@example.cn" or a phone number ending in the uid.
            const QString email = body["email"].toString();
            const int uid = email.isEmpty() ? body["phone"].toString().right(4).toInt()
                                            : email.mid(1, email.indexOf('@') - 1).toInt();
            return TestReply::envelope(QStringLiteral("tok-%1").arg(uid));
        });
    }

    std::unique_ptr<TestServer> server = std::make_unique<TestServer>();
    std::unique_ptr<SecureStore> secureStore = SecureStore::createInMemory();
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    TokenStore tokens{*secureStore, *preferences};
    ApiClient client{server->baseUrl(), &tokens};
    AuthApi authApi{client};
    AuthController auth{authApi, tokens};
};
