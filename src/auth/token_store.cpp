/*
 * Keeps the login token in the secure store and the user, as compact JSON text, in the
 * preferences. The two are saved by separate calls, so either can be present without the other,
 * while clear() drops both.
 */
#include "auth/token_store.h"

#include "models/json_read.h"
#include "util/preferences.h"
#include "util/secure_store.h"

#include <QJsonDocument>

TokenStore::TokenStore(SecureStore &secureStore, Preferences &preferences)
    : _secureStore(secureStore), _preferences(preferences)
{
}

QCoro::Task<std::optional<QString>> TokenStore::readToken()
{
    co_return co_await _secureStore.read(QString::fromLatin1(kTokenKey));
}

QCoro::Task<> TokenStore::saveToken(QString token)
{
    co_await _secureStore.write(QString::fromLatin1(kTokenKey), token);
}

QCoro::Task<> TokenStore::clear()
{
    // If this removal throws, the next line is not reached and the cached user stays too.
    co_await _secureStore.remove(QString::fromLatin1(kTokenKey));
    _preferences.remove(QString::fromLatin1(kUserKey));
}

QCoro::Task<> TokenStore::saveUser(UserInfo user)
{
    const QByteArray json = QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact);
    _preferences.setValue(QString::fromLatin1(kUserKey), QString::fromUtf8(json));
    co_return;
}

QCoro::Task<std::optional<UserInfo>> TokenStore::readUser()
{
    const QString text = _preferences.string(QString::fromLatin1(kUserKey));
    if (text.isEmpty())
        co_return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Well-formed JSON that is not an object, such as an array, also counts as no user.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return std::nullopt;
    try {
        co_return UserInfo::fromJson(document.object());
    } catch (const JsonFormatError &) {
        // Only a format error becomes "no user"; other exceptions still reach the caller.
        co_return std::nullopt;
    }
}
