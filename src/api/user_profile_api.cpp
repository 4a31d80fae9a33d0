/*
 * Sends verification codes to bind a phone or an e-mail address. Bodies are built with an ordered
 * JSON object and posted as UTF-8 text, which keeps the fields in the order they are added.
 */
#include "api/user_profile_api.h"

#include "api/api_client.h"
#include "models/json_read.h"
#include "util/ordered_json.h"

QCoro::Task<> UserProfileApi::bindPhone(QString phone, QString smsCode, QString oldSmsCode)
{
    OrderedJsonObject body;
    body.add("phone", phone.trimmed()).add("sms_code", smsCode.trimmed());
    if (!oldSmsCode.trimmed().isEmpty())
        body.add("old_sms_code", oldSmsCode.trimmed());
    co_await _client.postJsonText(QStringLiteral("/api/v1/user/bind_phone"), body.toString().toUtf8());
}

QCoro::Task<QString> UserProfileApi::bindEmail(QString email, QString emailCode)
{
    const QString sent = email.trimmed();
    OrderedJsonObject body;
    body.add("email", sent).add("email_code", emailCode.trimmed());
    const QJsonObject reply =
        co_await _client.postJsonText(QStringLiteral("/api/v1/user/bind_email"), body.toString().toUtf8());
    // A reply without data reads as an empty object, so the lookup is harmless and the address
    // sent becomes the result.
    const QJsonValue bound = reply.value("data").toObject().value("email");
    co_return json::isMissing(bound) ? sent : json::textOf(bound);
}
