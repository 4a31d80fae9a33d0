#include "api/user_profile_api.h"

#include "api/api_client.h"
#include "models/json_read.h"

QCoro::Task<> UserProfileApi::bindPhone(QString phone, QString smsCode, QString oldSmsCode)
{
    QJsonObject body{{"phone", phone.trimmed()}, {"sms_code", smsCode.trimmed()}};
    if (!oldSmsCode.trimmed().isEmpty())
        body.insert(QStringLiteral("old_sms_code"), oldSmsCode.trimmed());
    co_await _client.postJson(QStringLiteral("/api/v1/user/bind_phone"), body);
}

QCoro::Task<QString> UserProfileApi::bindEmail(QString email, QString emailCode)
{
    const QString sent = email.trimmed();
    const QJsonObject body{{"email", sent}, {"email_code", emailCode.trimmed()}};
    const QJsonObject reply = co_await _client.postJson(QStringLiteral("/api/v1/user/bind_email"), body);
    const QJsonValue bound = reply.value("data").toObject().value("email");
    co_return json::isMissing(bound) ? sent : json::textOf(bound);
}
