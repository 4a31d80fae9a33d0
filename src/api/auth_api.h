#pragma once

#include "models/user_info.h"
#include "util/ordered_json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class ApiClient;

// The contact pair a password recovery proves itself with: the phone pair or the e-mail pair.
struct RecoveryContact {
    std::optional<QString> email;
    std::optional<QString> emailCode;
    std::optional<QString> phone;
    std::optional<QString> smsCode;
};

// The server's account endpoints: verification codes, sign-in, registration, passwords, the
// signed-in user. Only the user info and the password change carry the token.
class AuthApi {
public:
    explicit AuthApi(ApiClient &client) : _client(client) {}

    QCoro::Task<UserInfo> userInfo();
    QCoro::Task<> sendEmail(QString email);
    QCoro::Task<> sendSms(QString phone);
    // Both return the login token.
    QCoro::Task<QString> loginEmailPassword(QString email, QString password);
    QCoro::Task<QString> loginPhoneSms(QString phone, QString smsCode);
    QCoro::Task<> signup(QString email, QString emailCode, QString password, QString confirmation);
    QCoro::Task<> findPassword(QString newPassword, QString confirmation, RecoveryContact contact);
    QCoro::Task<> updatePassword(QString newPassword, QString oldPassword, QString confirmation);

private:
    QCoro::Task<QString> _login(OrderedJsonObject body);

    ApiClient &_client;
};
