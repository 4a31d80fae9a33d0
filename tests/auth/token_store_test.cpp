/*
 * Checks where sign-in data is kept: the token in the secure store, the user as JSON in the
 * ordinary preferences. Clearing removes both. A cached user that cannot be read counts as no
 * user, so a damaged cache does not stop the caller with an exception.
 */
#include "auth/token_store.h"
#include "util/preferences.h"
#include "util/secure_store.h"

#include "support/async.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

class TokenStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<SecureStore> secure = SecureStore::createInMemory();
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    TokenStore store{*secure, *preferences};
};

TEST_F(TokenStoreTest, KeepsTheTokenOnlyInTheSecureStore)
{
    EXPECT_EQ(await(store.readToken()), std::nullopt);
    // Clearing an empty store must not fail.
    await(store.clear()); // nothing stored yet

    await(store.saveToken(QStringLiteral("eyJ.first")));
    await(store.saveToken(QStringLiteral("eyJ.second")));
    EXPECT_EQ(await(store.readToken()), QStringLiteral("eyJ.second"));
    EXPECT_EQ(await(secure->read(QStringLiteral("ufr_jwt_token"))), QStringLiteral("eyJ.second"));
    // Looks through all preferences, so a copy of the token under any key would be found. Both
    // tokens begin with "eyJ".
    for (const QString &key : preferences->keys())
        EXPECT_FALSE(preferences->string(key).contains(QStringLiteral("eyJ"))) << key.toStdString();

    UserInfo user;
    user.uid = 5;
    user.email = "a@b.cn";
    await(store.saveUser(user));
    EXPECT_EQ(await(store.readUser()), user);
    EXPECT_TRUE(preferences->contains(QStringLiteral("ufr_cached_user")));

    await(store.clear());
    EXPECT_EQ(await(store.readToken()), std::nullopt);
    EXPECT_EQ(await(store.readUser()), std::nullopt);
}

TEST_F(TokenStoreTest, ADamagedUserCacheReadsAsNone)
{
    // In turn: nothing, an array, broken JSON, a bare string, and an object whose uid is text.
    for (const char *cached : {"", "[1, 2]", "{broken", "\"text\"", R"({"uid": "12"})"}) {
        preferences->setValue(QStringLiteral("ufr_cached_user"), QString::fromUtf8(cached));
        EXPECT_EQ(await(store.readUser()), std::nullopt) << cached;
    }
    // A uid of 12.0 is a whole number and reads as 12, and the text "true" is accepted for the
    // flag, although text is refused for the uid.
    preferences->setValue(QStringLiteral("ufr_cached_user"), QStringLiteral(R"({"uid": 12.0, "email_bind": "true"})"));
    const std::optional<UserInfo> user = await(store.readUser());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uid, 12);
    EXPECT_TRUE(user->emailBound);
}
