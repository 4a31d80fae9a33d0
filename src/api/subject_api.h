#pragma once

#include "models/subject_library_page.h"

#include <QCoroTask>
#include <QString>

class ApiClient;

// The server's charts of accounts: the standard chart of an accounting standard (1 or 2) and the
// subjects of one company. Both carry the token.
class SubjectApi {
public:
    explicit SubjectApi(ApiClient &client) : _client(client) {}

    QCoro::Task<SubjectLibraryPage> listBase(int standard);
    // A blank tax id is refused with "请填写税号" before anything is sent.
    QCoro::Task<SubjectLibraryPage> listCompany(QString taxId);

private:
    static SubjectLibraryPage _page(const QJsonObject &envelope, const QString &fallbackMessage);

    ApiClient &_client;
};
