#pragma once

#include "support/test_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>

#include <functional>

// The server's declaration side for the workbench and the invoice screen: period statuses (batch,
// single and income tax) and blue invoices issued as tasks. Statuses are kept per tax id, apart for
// the answer without and with the upstream look-up; a company without one is left out of a batch.
// The demo program installs it too, with a check that the caller is signed in.
class DeclareServer {
public:
    using Gate = std::function<bool(const RecordedRequest &)>;

    explicit DeclareServer(TestServer &server, Gate signedIn = {}) : _server(server), _signedIn(std::move(signedIn))
    {
        serve();
    }

    // The status of a company; `upstream` sets the answer that the upstream look-up gives.
    void setStatus(const QString &taxId, const QJsonObject &status, bool upstream = false)
    {
        QMutexLocker lock(&_mutex);
        (upstream ? _upstream : _local).insert(taxId, status);
    }
    // How a blue invoice's task ends after `runningFetches` fetches that find it still running.
    void setInvoiceTask(const QString &status, const QString &message, int runningFetches = 0)
    {
        QMutexLocker lock(&_mutex);
        _taskStatus = status;
        _taskMessage = message;
        _runningFetches = runningFetches;
    }

    static QJsonObject declared(const QString &taxId, bool tax, bool iit)
    {
        return {{"tax_id", taxId}, {"tax_declared", tax}, {"iit_declared", iit},
                {"tax_label", tax ? "已申报" : "未申报"}, {"iit_label", iit ? "已申报" : "未申报"}};
    }

    QList<RecordedRequest> batches() const { return _server.requests("POST", "/api/v1/declare/period_status/batch"); }
    QList<RecordedRequest> invoices() const { return _server.requests("POST", "/api/v1/declare/invoice/blue"); }

private:
    TestReply guarded(const RecordedRequest &request, const std::function<TestReply()> &answer)
    {
        if (_signedIn && !_signedIn(request))
            return TestReply::failure(401, QStringLiteral("未登录"), 401);
        QMutexLocker lock(&_mutex);
        return answer();
    }

    void serve()
    {
        _server.on("POST", "/api/v1/declare/period_status/batch", [this](const RecordedRequest &request) {
            return guarded(request, [&] {
                const QJsonObject body = request.json();
                const auto &statuses = body["include_upstream"].toBool() ? _upstream : _local;
                QJsonArray list;
                for (const QJsonValue id : body["tax_ids"].toArray()) {
                    if (statuses.contains(id.toString()))
                        list.append(statuses.value(id.toString()));
                }
                return TestReply::envelope(list);
            });
        });
        _server.on("GET", "/api/v1/declare/period_status", [this](const RecordedRequest &request) {
            return guarded(request, [&] {
                const QString taxId = request.query.value(QStringLiteral("tax_id"));
                return TestReply::envelope(_upstream.value(taxId, QJsonObject{{"tax_id", taxId}}));
            });
        });
        _server.on("GET", "/api/v1/declare/iit_status", [this](const RecordedRequest &request) {
            return guarded(request, [&] {
                const QJsonObject status = _upstream.value(request.query.value(QStringLiteral("tax_id")));
                return TestReply::envelope(QJsonObject{{"declared", status["iit_declared"].toBool()},
                                                       {"label", status["iit_label"].toString()}});
            });
        });
        _server.on("POST", "/api/v1/declare/invoice/blue", [this](const RecordedRequest &request) {
            return guarded(request, [&] {
                _fetches = 0;
                return TestReply::envelope(QJsonObject{{"task_id", QStringLiteral("INV-%1").arg(++_issued)}});
            });
        });
        _server.on("GET", "/api/v1/declare/tasks/*", [this](const RecordedRequest &request) {
            return guarded(request, [&] {
                const bool running = _fetches++ < _runningFetches;
                return TestReply::envelope(QJsonObject{{"task_id", request.path.section(u'/', -1)},
                                                       {"status", running ? QStringLiteral("running") : _taskStatus},
                                                       {"message", running ? QString() : _taskMessage}});
            });
        });
    }

    TestServer &_server;
    Gate _signedIn;
    QMutex _mutex;
    QHash<QString, QJsonObject> _local;
    QHash<QString, QJsonObject> _upstream;
    QString _taskStatus = QStringLiteral("success");
    QString _taskMessage;
    int _runningFetches = 0;
    int _fetches = 0;
    int _issued = 0;
};
