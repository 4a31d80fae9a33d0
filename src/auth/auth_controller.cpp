/*
 * Keeps the sign-in state (user, offline, busy, ready, last error, login request) and announces
 * changes through changed(). Startup restores it from the token store and a user fetch; the login,
 * signup and password calls run through _run, which handles the busy flag and errors. An
 * authentication failure during a restore or refresh clears the stored session, while other
 * failures keep it.
 */
#include "auth/auth_controller.h"

#include "api/api_exception.h"
#include "api/auth_api.h"
#include "auth/token_store.h"
#include "util/error_wording.h"

namespace {

// Keeps absent apart from blank: nullopt stays nullopt, while "  " becomes a present, empty
// string.
std::optional<QString> trimmedIfPresent(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

} // namespace

AuthController::AuthController(AuthApi &api, TokenStore &tokenStore, QObject *parent)
    : QObject(parent), _api(api), _tokenStore(tokenStore)
{
}

UserInfo AuthController::offlinePlaceholder()
{
    return UserInfo{};
}

// Decides whether a failure ends the session. The code is tested first, then the message is
// searched for phrases, so an ApiException without a code can still qualify. The search is
// case-sensitive, hence both spellings of token. Other exception types never qualify.
bool AuthController::isAuthFailure(const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiException *>(&error);
    if (!api)
        return false;
    if (api->code() == 401 || api->code() == 403)
        return true;
    static const char16_t *const phrases[] = {u"未登录", u"登录已过期", u"token", u"Token", u"鉴权", u"无权"};
    for (const char16_t *phrase : phrases) {
        if (api->message().contains(QString::fromUtf16(phrase)))
            return true;
    }
    return false;
}

// Ends with ready set and busy cleared even when restoring fails, so the interface can leave its
// starting state. Failures are not reported to the caller.
QCoro::Task<> AuthController::bootstrap()
{
    _busy = true;
    _lastError.reset();
    _offline = false;
    Q_EMIT changed();

    try {
        co_await _restore();
    } catch (...) {
        // The stores themselves failed: start signed out rather than half signed in.
        _user.reset();
        _offline = false;
    }
    _ready = true;
    _busy = false;
    Q_EMIT changed();
}

// Has three outcomes: no token means signed out, a successful fetch means online, and a failed
// fetch means either a cleared session or offline use of the cached user.
QCoro::Task<> AuthController::_restore()
{
    const std::optional<QString> token = co_await _tokenStore.readToken();
    if (!token || token->isEmpty()) {
        _user.reset();
        co_return;
    }
    // C++ does not allow co_await inside a catch handler, so the handler records the verdict and
    // the store is cleared afterwards.
    bool authFailure = false;
    try {
        co_await _fetchUser();
        co_return;
    } catch (const std::exception &error) {
        authFailure = isAuthFailure(error);
    } catch (...) {
    }
    if (authFailure) {
        co_await _tokenStore.clear();
        _user.reset();
        _offline = false;
        co_return;
    }
    const std::optional<UserInfo> cached = co_await _tokenStore.readUser();
    // The placeholder keeps _user set when nothing is cached, so the session still counts as
    // signed in and requestLogin does nothing.
    _user = cached ? *cached : offlinePlaceholder();
    _offline = true;
}

// Wraps a user action: busy is announced before it and cleared after it, and a failure is both
// stored in _lastError and thrown. Success also withdraws a pending login request, whichever
// action ran.
QCoro::Task<> AuthController::_run(Action action)
{
    _busy = true;
    _lastError.reset();
    Q_EMIT changed();

    std::exception_ptr failure;
    try {
        // The action's captures live in the callable, not in the coroutine frame. The parameter
        // keeps them alive until the task has finished.
        auto task = action();
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        _loginRequested = false;
        _busy = false;
        Q_EMIT changed();
        co_return;
    }

    const QString text = friendlyAuthMessage(failure);
    // An ApiException keeps its own code, so 401 stays 401 and an absent code stays absent; any
    // other exception type is reported as -1.
    std::optional<int> code = -1;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        code = error.code();
    } catch (...) {
    }
    // State is settled and announced before the throw, so listeners see the error text with busy
    // already false.
    _lastError = text;
    _busy = false;
    Q_EMIT changed();
    throw ApiException(text, code);
}

// Does not emit changed(); callers do so once their own state is settled.
QCoro::Task<> AuthController::_fetchUser()
{
    UserInfo fetched = co_await _api.userInfo();
    _user = fetched;
    _offline = false;
    co_await _tokenStore.saveUser(fetched);
}

// The token is stored before the user is fetched, so a failed fetch leaves it stored.
QCoro::Task<> AuthController::_signInWithToken(QString token)
{
    co_await _tokenStore.saveToken(token);
    co_await _fetchUser();
}

QCoro::Task<> AuthController::loginWithEmail(QString email, QString password)
{
    // The values are captured by copy and the password is passed on untrimmed, since spaces may
    // belong to it.
    Action action = [this, email, password]() -> QCoro::Task<> {
        const QString address = email.trimmed();
        const QString token = co_await _api.loginEmailPassword(address, password);
        co_await _signInWithToken(token);
    };
    auto task = _run(std::move(action));
    co_await task;
}

QCoro::Task<> AuthController::loginWithPhone(QString phone, QString smsCode)
{
    Action action = [this, phone, smsCode]() -> QCoro::Task<> {
        const QString number = phone.trimmed();
        const QString code = smsCode.trimmed();
        const QString token = co_await _api.loginPhoneSms(number, code);
        co_await _signInWithToken(token);
    };
    auto task = _run(std::move(action));
    co_await task;
}

// Signing up yields no token here, so a login with the same address and password follows. If that
// login fails, the failure is reported although the signup call has already completed.
QCoro::Task<> AuthController::signup(QString email, QString emailCode, QString password, QString confirmation)
{
    Action action = [this, email, emailCode, password, confirmation]() -> QCoro::Task<> {
        co_await _api.signup(email.trimmed(), emailCode.trimmed(), password, confirmation);
        const QString address = email.trimmed();
        const QString token = co_await _api.loginEmailPassword(address, password);
        co_await _signInWithToken(token);
    };
    auto task = _run(std::move(action));
    co_await task;
}

// Resets the password without signing in. Contact fields are trimmed, passwords are not.
QCoro::Task<> AuthController::findPassword(QString newPassword, QString confirmation, std::optional<QString> email,
                                           std::optional<QString> emailCode, std::optional<QString> phone,
                                           std::optional<QString> smsCode)
{
    RecoveryContact contact{trimmedIfPresent(email), trimmedIfPresent(emailCode), trimmedIfPresent(phone),
                            trimmedIfPresent(smsCode)};
    Action action = [this, newPassword, confirmation, contact]() -> QCoro::Task<> {
        co_await _api.findPassword(newPassword, confirmation, contact);
    };
    auto task = _run(std::move(action));
    co_await task;
}

QCoro::Task<> AuthController::updatePassword(QString newPassword, QString oldPassword, QString confirmation)
{
    Action action = [this, newPassword, oldPassword, confirmation]() -> QCoro::Task<> {
        co_await _api.updatePassword(newPassword, oldPassword, confirmation);
    };
    auto task = _run(std::move(action));
    co_await task;
}

// Unlike tryGoOnline, it passes the failure on to the caller. An authentication failure signs out
// first; other failures do not.
QCoro::Task<> AuthController::refreshUser()
{
    std::exception_ptr failure;
    bool authFailure = false;
    try {
        co_await _fetchUser();
        Q_EMIT changed();
        co_return;
    } catch (const std::exception &error) {
        failure = std::current_exception();
        authFailure = isAuthFailure(error);
    } catch (...) {
        failure = std::current_exception();
    }
    if (authFailure)
        co_await logout();
    std::rethrow_exception(failure);
}

// The quiet counterpart of refreshUser: without a token nothing changes, and network or store
// failures are swallowed. Only an authentication failure alters the session, by logging out.
QCoro::Task<> AuthController::tryGoOnline()
{
    bool authFailure = false;
    try {
        const std::optional<QString> token = co_await _tokenStore.readToken();
        if (!token || token->isEmpty())
            co_return;
        co_await _fetchUser();
        Q_EMIT changed();
        co_return;
    } catch (const std::exception &error) {
        authFailure = isAuthFailure(error);
    } catch (...) {
    }
    if (!authFailure)
        co_return;
    try {
        co_await logout();
    } catch (...) {
        // Never fails: a store that cannot be cleared leaves the state as logout left it.
    }
}

QCoro::Task<> AuthController::logout()
{
    // The store is cleared first. If that throws, the user stays set and no signal is sent, so
    // memory does not claim a logout the store has not made.
    co_await _tokenStore.clear();
    _user.reset();
    _offline = false;
    _loginRequested = false;
    Q_EMIT changed();
}

// Clears the offline flag without fetching the user; the guard avoids a signal when nothing
// changes.
void AuthController::markOnline()
{
    if (!_offline)
        return;
    _offline = false;
    Q_EMIT changed();
}

// Repeated requests emit one signal until a successful action or a logout resets the flag.
void AuthController::requestLogin()
{
    if (_user || _loginRequested)
        return;
    _loginRequested = true;
    Q_EMIT changed();
}
