#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The signed-in user as the server's user-info endpoint describes it, with the contact-binding
// state that decides whether the workspace may open.
struct UserInfo {
    qint64 uid = 0;
    QString phone;
    QString email;
    QString nickname;
    QString avatar;
    int companyCount = 0;
    bool phoneBound = false;
    bool emailBound = false;
    bool wechatBound = false;

    // Throws JsonFormatError when uid or company_count is neither a number nor missing.
    static UserInfo fromJson(const QJsonObject &object);
    // Bind flags as 1 or 0, so fromJson of the result gives the same record.
    QJsonObject toJson() const;

    // The server writes bind flags as true, 1, "1" or "true" in any case.
    static bool bindFlag(const QJsonValue &value);

    bool hasPhoneBound() const { return phoneBound || !phone.trimmed().isEmpty(); }
    bool hasEmailBound() const { return emailBound || !email.trimmed().isEmpty(); }
    // Both contacts are required before the workspace opens.
    bool hasRequiredContacts() const { return hasPhoneBound() && hasEmailBound(); }

    bool operator==(const UserInfo &) const = default;
};
