/*
 * Turns the server's user object into a UserInfo and back. Reading takes the several spellings of
 * a bind flag through bindFlag; writing uses numbers, which the same reader takes back.
 */
#include "models/user_info.h"

#include "models/json_read.h"

#include <algorithm>
#include <limits>

UserInfo UserInfo::fromJson(const QJsonObject &object)
{
    UserInfo user;
    user.uid = json::integer(object, QStringLiteral("uid"));
    user.phone = json::text(object, QStringLiteral("phone"));
    user.email = json::text(object, QStringLiteral("email"));
    user.nickname = json::text(object, QStringLiteral("nickname"));
    user.avatar = json::text(object, QStringLiteral("avatar"));
    // Clamped while still 64 bits wide, because narrowing first would change the value: 3000000000
    // gives 2147483647, not a negative count.
    user.companyCount = int(std::clamp<qint64>(json::integer(object, QStringLiteral("company_count")),
                                               std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    user.phoneBound = bindFlag(object.value(QStringLiteral("phone_bind")));
    user.emailBound = bindFlag(object.value(QStringLiteral("email_bind")));
    user.wechatBound = bindFlag(object.value(QStringLiteral("wechat_bind")));
    return user;
}

QJsonObject UserInfo::toJson() const
{
    return QJsonObject{
        {QStringLiteral("uid"), uid},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("email"), email},
        {QStringLiteral("nickname"), nickname},
        {QStringLiteral("avatar"), avatar},
        {QStringLiteral("company_count"), companyCount},
        {QStringLiteral("phone_bind"), phoneBound ? 1 : 0},
        {QStringLiteral("email_bind"), emailBound ? 1 : 0},
        {QStringLiteral("wechat_bind"), wechatBound ? 1 : 0},
    };
}

bool UserInfo::bindFlag(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return json::numberAsInteger(value) == 1;
    case QJsonValue::String:
        // The text is not trimmed, so "TRUE" counts as bound while " 1" does not.
        return value.toString() == QLatin1String("1") || value.toString().toLower() == QLatin1String("true");
    default:
        // Null, a missing key, an array or an object reads as unbound; a flag of these kinds does
        // not make fromJson fail.
        return false;
    }
}
