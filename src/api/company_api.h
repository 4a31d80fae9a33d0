#pragma once

#include "models/company_item.h"

#include <QCoroTask>
#include <QString>

class ApiClient;

// The server's company list, save (insert or update by tax id) and delete.
class CompanyApi {
public:
    explicit CompanyApi(ApiClient &client) : _client(client) {}

    // The first page only; callers pass 100.
    QCoro::Task<CompanyListPage> list(int limit);
    // Sends every field but the start month; passwords go unchanged, the rest trimmed.
    QCoro::Task<> upsert(CompanyItem company);
    QCoro::Task<> remove(QString taxId);

private:
    ApiClient &_client;
};
