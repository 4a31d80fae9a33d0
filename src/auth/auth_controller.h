#pragma once

#include "models/user_info.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class AuthApi;
class TokenStore;

// The account state of the whole program: who is signed in, whether the start-up check has
// finished, whether a sign-in type action runs, and whether the program works offline from the
// cached user. Listeners hear changed() synchronously inside the operation that changed the state.
//
// Screens read:
//   ready()          false until bootstrap() has finished (the gate shows a spinner meanwhile)
//   busy()           bootstrap or a sign-in type action runs; disable the main button
//   offline()        signed in from the cache because the server could not be reached
//   user()           the signed-in user, none when signed out (uid 0 placeholder while offline
//                    without a cached user)
//   lastError()      the friendly text of the last failed sign-in type action
//   loginRequested() a screen asked for a sign-in while nobody was signed in
//
// The sign-in type actions fail with an ApiException whose message is that friendly text (also
// left in lastError()), ready to be shown in the top toast.
class AuthController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool loginRequested READ loginRequested NOTIFY changed)
public:
    AuthController(AuthApi &api, TokenStore &tokenStore, QObject *parent = nullptr);

    const std::optional<UserInfo> &user() const { return _user; }
    bool signedIn() const { return _user.has_value(); }
    bool ready() const { return _ready; }
    bool busy() const { return _busy; }
    bool offline() const { return _offline; }
    bool loginRequested() const { return _loginRequested; }
    const std::optional<QString> &lastError() const { return _lastError; }

    // The user who stands in while offline when nothing was cached: uid 0, nothing bound.
    static UserInfo offlinePlaceholder();
    // 401/403, or a server text that names a missing or expired sign-in, a token or a missing right.
    static bool isAuthFailure(const std::exception &error);

    // Restores the sign-in from the stored token, or offline from the cached user. Never fails.
    QCoro::Task<> bootstrap();

    QCoro::Task<> loginWithEmail(QString email, QString password);
    QCoro::Task<> loginWithPhone(QString phone, QString smsCode);
    QCoro::Task<> signup(QString email, QString emailCode, QString password, QString confirmation);
    // Does not sign in.
    QCoro::Task<> findPassword(QString newPassword, QString confirmation, std::optional<QString> email = {},
                               std::optional<QString> emailCode = {}, std::optional<QString> phone = {},
                               std::optional<QString> smsCode = {});
    QCoro::Task<> updatePassword(QString newPassword, QString oldPassword, QString confirmation);

    // Fetches the user again; an authentication failure signs out and still reaches the caller.
    QCoro::Task<> refreshUser();
    // Retries the server after an offline start; never fails.
    QCoro::Task<> tryGoOnline();
    // Forgets the token and the cached user; the remembered account and other preferences stay.
    QCoro::Task<> logout();

    // A server call just succeeded: leave the offline state.
    void markOnline();
    void requestLogin();

Q_SIGNALS:
    void changed();

private:
    using Action = std::function<QCoro::Task<>()>;

    QCoro::Task<> _run(Action action);
    QCoro::Task<> _signInWithToken(QString token);
    QCoro::Task<> _restore();
    QCoro::Task<> _fetchUser();

    AuthApi &_api;
    TokenStore &_tokenStore;
    std::optional<UserInfo> _user;
    bool _ready = false;
    bool _busy = false;
    bool _offline = false;
    bool _loginRequested = false;
    std::optional<QString> _lastError;
};
