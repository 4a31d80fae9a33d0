/*
 * Turns each account action into one request through the shared ApiClient, whose ApiException
 * reaches the caller unchanged. Posted bodies are written with OrderedJsonObject and sent as
 * finished text. The two sign-in methods differ only in their body and meet in _login, which posts
 * it and has tokenOf pick the token out of the reply. No state is kept between calls: the token is
 * returned, not stored.
 */
#include "api/auth_api.h"

#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/endpoint_checks.h"
#include "models/json_read.h"
#include "util/ordered_json.h"

// Requests and bodies are built before each co_await: GCC 12 cannot keep string-literal temporaries
// alive across a suspension.

namespace {

// The token is the data text itself, or the `token` of a data object. A blank token is no token:
// saving it would report a sign-in that every later request fails.
QString tokenOf(const QJsonValue &data)
{
    // Data of another kind, such as a number or an array, leaves this empty and so ends in the
    // blank check below.
    QString token;
    if (data.isString())
        token = data.toString();
    else if (data.isObject() && !json::isMissing(data.toObject().value("token")))
        token = json::textOf(data.toObject().value("token"));
    // Trimming serves the test only: a token of two spaces is refused, but one with spaces around
    // it is returned as received.
    if (token.trimmed().isEmpty())
        throw ApiException(QStringLiteral("登录成功但未返回 token"));
    return token;
}

} // namespace

QCoro::Task<UserInfo> AuthApi::userInfo()
{
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/user/info"));
    co_return UserInfo::fromJson(dataObjectOrFail(reply, QStringLiteral("用户信息为空")));
}

QCoro::Task<> AuthApi::sendEmail(QString email)
{
    const OrderedJsonObject body = OrderedJsonObject().add("email", email);
    // With auth false the token source is never read, so the call works with nobody signed in.
    co_await _client.postJsonText(QStringLiteral("/api/v1/send_email"), body.toString().toUtf8(), false);
}

QCoro::Task<> AuthApi::sendSms(QString phone)
{
    const OrderedJsonObject body = OrderedJsonObject().add("mobile", phone);
    co_await _client.postJsonText(QStringLiteral("/api/v1/send_sms"), body.toString().toUtf8(), false);
}

QCoro::Task<QString> AuthApi::loginEmailPassword(QString email, QString password)
{
    OrderedJsonObject body;
    body.add("login_type", "email_password").add("login_channel", "2").add("email", email).add("password", password);
    co_return co_await _login(body);
}

QCoro::Task<QString> AuthApi::loginPhoneSms(QString phone, QString smsCode)
{
    OrderedJsonObject body;
    body.add("login_type", "phone_sms").add("login_channel", "2").add("phone", phone).add("sms_code", smsCode);
    co_return co_await _login(body);
}

QCoro::Task<QString> AuthApi::_login(OrderedJsonObject body)
{
    const QJsonObject reply =
        co_await _client.postJsonText(QStringLiteral("/api/v1/login"), body.toString().toUtf8(), false);
    // ApiClient puts a reply that is not an object under "data", so a bare "abc" yields the same
    // token as {"data":"abc"}.
    co_return tokenOf(reply.value("data"));
}

QCoro::Task<> AuthApi::signup(QString email, QString emailCode, QString password, QString confirmation)
{
    OrderedJsonObject body;
    body.add("email", email).add("email_code", emailCode).add("password", password).add("re_password", confirmation);
    co_await _client.postJsonText(QStringLiteral("/api/v1/signup"), body.toString().toUtf8(), false);
}

QCoro::Task<> AuthApi::findPassword(QString newPassword, QString confirmation, RecoveryContact contact)
{
    OrderedJsonObject body;
    // An unset value leaves its key out altogether, while a set but empty one is still sent. With
    // only the phone pair set, the body holds phone, sms_code, new_password and re_password.
    const auto putGiven = [&body](const char *key, const std::optional<QString> &value) {
        if (value)
            body.add(QLatin1String(key), *value);
    };
    putGiven("phone", contact.phone);
    putGiven("sms_code", contact.smsCode);
    putGiven("email", contact.email);
    putGiven("email_code", contact.emailCode);
    body.add("new_password", newPassword).add("re_password", confirmation);
    co_await _client.postJsonText(QStringLiteral("/api/v1/find_password"), body.toString().toUtf8(), false);
}

QCoro::Task<> AuthApi::updatePassword(QString newPassword, QString oldPassword, QString confirmation)
{
    OrderedJsonObject body;
    body.add("old_password", oldPassword).add("new_password", newPassword).add("re_password", confirmation);
    co_await _client.postJsonText(QStringLiteral("/api/v1/user/update_password"), body.toString().toUtf8());
}
