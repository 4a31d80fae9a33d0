#pragma once

#include "support/test_server.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>

// The server's company list: it keeps the companies it is sent, by tax id, and forgets deleted ones.
class CompanyServer {
public:
    explicit CompanyServer(TestServer &server) : _server(server) { serve(); }

    // (Re)installs the answers, after a test made the server refuse.
    void serve()
    {
        _server.on("POST", "/api/v1/company/upsert", [this](const RecordedRequest &request) {
            QMutexLocker lock(&_mutex);
            _companies.insert(request.json()["tax_id"].toString(), request.json());
            return TestReply::envelope();
        });
        _server.on("POST", "/api/v1/company/delete", [this](const RecordedRequest &request) {
            QMutexLocker lock(&_mutex);
            _companies.remove(request.json()["tax_id"].toString());
            return TestReply::envelope();
        });
    }

    QJsonObject company(const QString &taxId)
    {
        QMutexLocker lock(&_mutex);
        return _companies.value(taxId);
    }

    int upsertCount() const { return _server.requests("POST", "/api/v1/company/upsert").size(); }

private:
    TestServer &_server;
    QMutex _mutex;
    QHash<QString, QJsonObject> _companies;
};
