/*
 * Drives a named channel through its three answers: a value is returned from the awaited call, an
 * error arrives as MethodCallError, and a missing answer as MethodNotImplemented.
 */
#include "util/method_channel.h"

#include "support/async.h"

#include <gtest/gtest.h>

TEST(MethodChannel, AnswersWithValueErrorOrNotImplemented)
{
    // A name stands for one channel object, so everyone who asks for it shares the handler set
    // below.
    MethodChannel &channel = MethodChannel::named(QStringLiteral("test/echo"));
    EXPECT_EQ(&channel, &MethodChannel::named(QStringLiteral("test/echo")));
    EXPECT_NE(&channel, &MethodChannel::named(QStringLiteral("test/other")));

    EXPECT_THROW(await(channel.invokeMethod(QStringLiteral("ping"))), MethodNotImplemented);

    channel.setHandler([](const QString &method, const QVariant &arguments) {
        if (method == QLatin1String("echo"))
            return MethodResult::success(arguments);
        if (method == QLatin1String("fail"))
            return MethodResult::error(QStringLiteral("BUSY"), QStringLiteral("later"), 7);
        return MethodResult::notImplemented();
    });
    EXPECT_EQ(await(channel.invokeMethod(QStringLiteral("echo"), QVariantMap{{"a", 1}})), QVariant(QVariantMap{{"a", 1}}));
    EXPECT_THROW(await(channel.invokeMethod(QStringLiteral("ping"))), MethodNotImplemented);
    try {
        await(channel.invokeMethod(QStringLiteral("fail")));
        ADD_FAILURE() << "no error";
    } catch (const MethodCallError &e) {
        EXPECT_EQ(e.code(), "BUSY");
        EXPECT_EQ(e.message(), "later");
        EXPECT_EQ(e.details(), QVariant(7));
    }
    // An empty handler returns the channel to its unhandled state, which call() reports as a
    // result kind where invokeMethod() throws.
    channel.setHandler({});
    EXPECT_EQ(channel.call(QStringLiteral("echo")).kind, MethodResult::Kind::notImplemented);
}
