#pragma once

#include "models/desktop_sync_pending_item.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;

// Posting tasks finished elsewhere for this desktop: list them, fetch their source files,
// acknowledge them once written into the local books.
class DesktopSyncApi {
public:
    explicit DesktopSyncApi(ApiClient &client) : _client(client) {}

    QCoro::Task<std::vector<DesktopSyncPendingItem>> listPending();
    QCoro::Task<QByteArray> downloadUpload(QString uploadId);
    QCoro::Task<> ack(QString syncId);

private:
    ApiClient &_client;
};
