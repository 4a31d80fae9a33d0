#pragma once

#include "api/api_client.h"
#include "api/api_exception.h"
#include "auth/token_store.h"
#include "support/async.h"
#include "support/qt_printers.h"
#include "support/test_server.h"
#include "util/preferences.h"
#include "util/secure_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

// The real client against the test server, signed in with the token "tok-1".
class EndpointTest : public ::testing::Test {
protected:
    EndpointTest()
    {
        await(tokens.saveToken("tok-1"));
    }

    // The one request the server received.
    RecordedRequest onlyRequest() const
    {
        const QList<RecordedRequest> all = server.requests();
        EXPECT_EQ(all.size(), 1);
        return all.isEmpty() ? RecordedRequest{} : all.first();
    }

    static bool carriesToken(const RecordedRequest &request)
    {
        return request.header("authorization") == QLatin1String("Bearer tok-1");
    }

    // The body is the JSON object of the literal, its keys written in the literal's order.
    static ::testing::AssertionResult bodyIs(const RecordedRequest &request, const char *literal)
    {
        const QByteArray expected(literal);
        const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
        const QJsonObject wanted = QJsonDocument::fromJson(expected).object();
        if (sent != wanted)
            return ::testing::AssertionFailure() << "body " << request.body.toStdString();
        if (keyOrder(request.body) != keyOrder(expected))
            return ::testing::AssertionFailure() << "keys out of order: " << request.body.toStdString();
        return ::testing::AssertionSuccess();
    }

    // The keys of a flat JSON object in the order they are written.
    static QStringList keyOrder(const QByteArray &json)
    {
        static const QRegularExpression key(QStringLiteral(R"re("((?:[^"\\]|\\.)*)"\s*:)re"));
        QStringList keys;
        for (const QRegularExpressionMatch &match : key.globalMatch(QString::fromUtf8(json)))
            keys.append(match.captured(1));
        return keys;
    }

    static QStringList keysOf(const QJsonObject &object)
    {
        QStringList keys = object.keys();
        keys.sort();
        return keys;
    }

    // Runs the task and returns the ApiException it must fail with.
    template <class T> ApiException failure(QCoro::Task<T> &&task)
    {
        try {
            await(std::move(task));
        } catch (const ApiException &error) {
            return error;
        }
        ADD_FAILURE() << "the call did not fail with an ApiException";
        return ApiException(QString());
    }

    TestServer server;
    std::unique_ptr<SecureStore> secureStore = SecureStore::createInMemory();
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    TokenStore tokens{*secureStore, *preferences};
    ApiClient client{server.baseUrl(), &tokens};
};
