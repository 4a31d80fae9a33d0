#pragma once

#include "models/posting_task.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class ApiClient;

// Smart posting: upload a source document as a task, fetch a task, retry a failed one.
class PostingApi {
public:
    explicit PostingApi(ApiClient &client) : _client(client) {}

    QCoro::Task<PostingTaskBrief> generate(QByteArray bytes, QString filename, QString period, QString taxId,
                                           QString userAsk);
    QCoro::Task<PostingTaskDetail> get(QString postingId);
    QCoro::Task<PostingTaskBrief> retry(QString postingId);

private:
    ApiClient &_client;
};
