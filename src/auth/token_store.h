#pragma once

#include "api/bearer_token_source.h"
#include "models/user_info.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class Preferences;
class SecureStore;

// What lets a signed-in user survive a restart: the login token (only in the secure store) and a
// cached copy of the user (in the preferences; it holds no secret). Holds no state of its own:
// every operation reads or writes the stores anew.
class TokenStore : public BearerTokenSource {
public:
    static constexpr const char *kTokenKey = "ufr_jwt_token";
    static constexpr const char *kUserKey = "ufr_cached_user";

    TokenStore(SecureStore &secureStore, Preferences &preferences);

    // Failures of the stores reach the caller unchanged.
    QCoro::Task<std::optional<QString>> readToken() override;
    QCoro::Task<> saveToken(QString token);
    // Removes the token, then the cached user; succeeds when nothing is stored.
    QCoro::Task<> clear();

    QCoro::Task<> saveUser(UserInfo user);
    // None for a missing, empty, broken or foreign cache; never fails on the cache's content.
    QCoro::Task<std::optional<UserInfo>> readUser();

private:
    SecureStore &_secureStore;
    Preferences &_preferences;
};
