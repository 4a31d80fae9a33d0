#pragma once

#include <QCoroTask>
#include <QString>

class ApiClient;

// Binds a phone number or an e-mail address to the signed-in account.
class UserProfileApi {
public:
    explicit UserProfileApi(ApiClient &client) : _client(client) {}

    // `oldSmsCode` proves the phone bound so far; sent only when not blank.
    QCoro::Task<> bindPhone(QString phone, QString smsCode, QString oldSmsCode = {});
    // Returns the bound address as the server reports it, else the trimmed address sent.
    QCoro::Task<QString> bindEmail(QString email, QString emailCode);

private:
    ApiClient &_client;
};
