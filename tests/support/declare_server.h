#pragma once

#include "support/test_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>

#include <chrono>
#include <functional>
#include <memory>

// The server's declaration side: period statuses (batch, single and income tax), declaration runs
// and blue invoices as tasks that end as scripted (or never), the tax-bureau message number of each
// company, the payroll roster it reads for a period, and the records a declaration sends before it
// runs (statement files, legal person, partners), all kept as requests the test can read back.
// Statuses are kept per tax id, apart for the answer without and with the upstream look-up; a
// company without one is left out of a batch. The tax bureau itself stands behind the real server
// and is never reached here. The demo program installs it too, with a check that the caller is signed in.
class DeclareServer {
public:
    using Gate = std::function<bool(const RecordedRequest &)>;

    explicit DeclareServer(TestServer &server, Gate signedIn = {}) : _server(server), _signedIn(std::move(signedIn))
    {
        _liveness->owner = this;
        serve();
    }
    ~DeclareServer()
    {
        QMutexLocker lock(&_liveness->mutex);
        _liveness->owner = nullptr;
    }
    DeclareServer(const DeclareServer &) = delete;
    DeclareServer &operator=(const DeclareServer &) = delete;

    // The status of a company; `upstream` sets the answer that the upstream look-up gives.
    void setStatus(const QString &taxId, const QJsonObject &status, bool upstream = false)
    {
        QMutexLocker lock(&_liveness->mutex);
        (upstream ? _upstream : _local).insert(taxId, status);
    }
    // A task whose fetches find it running for ever.
    static constexpr int kNeverEnds = -1;

    // How a blue invoice's task ends after `runningFetches` fetches that find it still running.
    void setInvoiceTask(const QString &status, const QString &message, int runningFetches = 0)
    {
        QMutexLocker lock(&_liveness->mutex);
        _invoiceScript = {status, message, runningFetches};
    }
    // How the task of a declaration run ends ("success", "failed", "paused"), after `runningFetches`
    // fetches that find it running, or never with kNeverEnds.
    void setRunTask(const QString &status, const QString &message, int runningFetches = 0)
    {
        QMutexLocker lock(&_liveness->mutex);
        _runScript = {status, message, runningFetches};
    }

    // The message number as the server reports it for a company (a company without one: not bound).
    void setXphone(const QString &taxId, const QJsonObject &status)
    {
        QMutexLocker lock(&_liveness->mutex);
        _xphones.insert(taxId, status);
    }
    // The number an allocation gives (empty: the allocation finds none) and the cool-down of a send.
    void setAllocation(const QString &number) { QMutexLocker lock(&_liveness->mutex); _allocatedNumber = number; }
    void setSendCooldown(int seconds) { QMutexLocker lock(&_liveness->mutex); _sendCooldown = seconds; }
    // Every message-number request fails with this text while it is set.
    void setXphoneFailure(const QString &message) { QMutexLocker lock(&_liveness->mutex); _xphoneFailure = message; }
    // Answers of the message-number status come this late.
    void setXphoneDelay(std::chrono::milliseconds delay) { QMutexLocker lock(&_liveness->mutex); _xphoneDelay = delay; }

    static QJsonObject xphoneStatus(const QString &number, const QString &sms = {}, int cooldown = 0)
    {
        return {{"bound", !number.isEmpty()}, {"xphone", number}, {"sms_content", sms}, {"send_cooldown_sec", cooldown}};
    }

    // The persons the server reads from a company's payroll sheets.
    void setPayroll(const QString &taxId, const QJsonArray &rows)
    {
        QMutexLocker lock(&_liveness->mutex);
        _payroll.insert(taxId, rows);
    }
    static QJsonObject payrollPerson(const QString &name, const QString &idNo, double income, double pension = 0,
                                     double medical = 0, double unemployment = 0, double housing = 0)
    {
        return {{"xm", name}, {"zzhm", idNo}, {"sre", income}, {"jbylaobxf", pension}, {"jbylbxf", medical},
                {"sybxf", unemployment}, {"zfgjj", housing}, {"lxdh", ""}, {"source", "payroll"}};
    }

    // The payroll reading's answer: the persons, with how many of them lack an ID number.
    static TestReply payrollReading(const QJsonArray &persons)
    {
        qint64 missingIds = 0;
        for (const QJsonValue &person : persons)
            missingIds += person.toObject().value("zzhm").toString().trimmed().isEmpty() ? 1 : 0;
        return TestReply::envelope(QJsonObject{{"source", "payroll"}, {"missing_id_count", missingIds}, {"list", persons}});
    }

    static QJsonObject declared(const QString &taxId, bool tax, bool iit)
    {
        return {{"tax_id", taxId}, {"tax_declared", tax}, {"iit_declared", iit},
                {"tax_label", tax ? "已申报" : "未申报"}, {"iit_label", iit ? "已申报" : "未申报"}};
    }

    QList<RecordedRequest> batches() const { return _server.requests("POST", "/api/v1/declare/period_status/batch"); }
    QList<RecordedRequest> invoices() const { return _server.requests("POST", "/api/v1/declare/invoice/blue"); }
    // What the declaration side was sent, in order.
    QList<RecordedRequest> runs() const { return _server.requests("POST", "/api/v1/declare/run"); }
    QList<RecordedRequest> reports() const { return _server.requests("POST", "/api/v1/declare/reports"); }
    QList<RecordedRequest> legalPersons() const { return _server.requests("POST", "/api/v1/declare/legal_person"); }
    QList<RecordedRequest> partnerLists() const { return _server.requests("POST", "/api/v1/declare/partners"); }
    QList<RecordedRequest> xphoneReads() const { return _server.requests("GET", "/api/v1/declare/xphone"); }
    QList<RecordedRequest> allocations() const { return _server.requests("POST", "/api/v1/declare/xphone/allocate"); }
    QList<RecordedRequest> sends() const { return _server.requests("POST", "/api/v1/declare/xphone/send"); }
    QList<RecordedRequest> statusReads() const { return _server.requests("GET", "/api/v1/declare/period_status"); }
    // Everything that reached a declaration route, in order.
    QList<RecordedRequest> declarationRequests() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : _server.requests()) {
            if (request.path.startsWith(QStringLiteral("/api/v1/declare/")))
                found.append(request);
        }
        return found;
    }

private:
    struct TaskScript {
        QString status = QStringLiteral("success");
        QString message;
        int runningFetches = 0;
    };
    struct TaskState {
        TaskScript script;
        int fetches = 0;
    };

    // What the routes reach through: once the server object has gone, a late request gets 503
    // instead of a dangling object. Handlers run under its lock, so they never overlap the end.
    struct Liveness {
        QMutex mutex;
        DeclareServer *owner = nullptr;
    };

    static TestReply guarded(const std::shared_ptr<Liveness> &liveness, const RecordedRequest &request,
                             const std::function<TestReply()> &answer)
    {
        QMutexLocker lock(&liveness->mutex);
        if (!liveness->owner)
            return TestReply::failure(503, QStringLiteral("服务已停止"), 503);
        if (liveness->owner->_signedIn && !liveness->owner->_signedIn(request))
            return TestReply::failure(401, QStringLiteral("未登录"), 401);
        return answer();
    }

    void serve()
    {
        _server.on("POST", "/api/v1/declare/period_status/batch", [this, liveness = _liveness](const RecordedRequest &request) {
            return guarded(liveness, request, [&] {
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
        _server.on("GET", "/api/v1/declare/period_status", [this, liveness = _liveness](const RecordedRequest &request) {
            return guarded(liveness, request, [&] {
                const QString taxId = request.query.value(QStringLiteral("tax_id"));
                return TestReply::envelope(_upstream.value(taxId, QJsonObject{{"tax_id", taxId}}));
            });
        });
        _server.on("GET", "/api/v1/declare/iit_status", [this, liveness = _liveness](const RecordedRequest &request) {
            return guarded(liveness, request, [&] {
                const QJsonObject status = _upstream.value(request.query.value(QStringLiteral("tax_id")));
                return TestReply::envelope(QJsonObject{{"declared", status["iit_declared"].toBool()},
                                                       {"label", status["iit_label"].toString()}});
            });
        });
        _server.on("POST", "/api/v1/declare/invoice/blue", [this, liveness = _liveness](const RecordedRequest &request) {
            return guarded(liveness, request, [&] { return startTask(QStringLiteral("INV-%1").arg(++_issued), _invoiceScript); });
        });
        _server.on("POST", "/api/v1/declare/run", [this, liveness = _liveness](const RecordedRequest &request) {
            return guarded(liveness, request, [&] { return startTask(QStringLiteral("DCL-%1").arg(++_issued), _runScript); });
        });
        _server.on("GET", "/api/v1/declare/tasks/*", [this, liveness = _liveness](const RecordedRequest &request) {
            return guarded(liveness, request, [&] {
                const QString taskId = request.path.section(u'/', -1);
                if (!_tasks.contains(taskId))
                    return TestReply::failure(404, QStringLiteral("任务不存在"));
                TaskState &task = _tasks[taskId];
                const int limit = task.script.runningFetches;
                const bool running = limit == kNeverEnds || task.fetches++ < limit;
                return TestReply::envelope(QJsonObject{{"task_id", taskId},
                                                       {"status", running ? QStringLiteral("running") : task.script.status},
                                                       {"message", running ? QString() : task.script.message}});
            });
        });
        for (const char *path : {"/api/v1/declare/reports", "/api/v1/declare/legal_person", "/api/v1/declare/partners"}) {
            _server.on("POST", QString::fromLatin1(path), [this, liveness = _liveness](const RecordedRequest &request) {
                return guarded(liveness, request, [&] { return TestReply::envelope(QJsonObject{}); });
            });
        }
        _server.on("POST", "/api/v1/declare/iit_employees/from_payroll", [this, liveness = _liveness](const RecordedRequest &request) {
            return guarded(liveness, request, [&] { return payrollReading(_payroll.value(request.json()["tax_id"].toString())); });
        });
        serveXphone();
    }

    TestReply startTask(const QString &taskId, const TaskScript &script)
    {
        _tasks.insert(taskId, TaskState{script, 0});
        return TestReply::envelope(QJsonObject{{"task_id", taskId}, {"status", "running"}});
    }

    void serveXphone()
    {
        const auto answer = [this, liveness = _liveness](const RecordedRequest &request,
                                                         const std::function<QJsonObject()> &status) {
            return guarded(liveness, request, [&] {
                if (!_xphoneFailure.isEmpty())
                    return TestReply::failure(500, _xphoneFailure);
                return TestReply::envelope(status()).withDelay(_xphoneDelay);
            });
        };
        _server.on("GET", "/api/v1/declare/xphone", [this, answer](const RecordedRequest &request) {
            const QString taxId = request.query.value(QStringLiteral("tax_id"));
            return answer(request, [&] { return _xphones.value(taxId, xphoneStatus({})); });
        });
        _server.on("POST", "/api/v1/declare/xphone/allocate", [this, answer](const RecordedRequest &request) {
            const QString taxId = request.json()["tax_id"].toString();
            return answer(request, [&] {
                _xphones.insert(taxId, xphoneStatus(_allocatedNumber));
                return _xphones.value(taxId);
            });
        });
        _server.on("POST", "/api/v1/declare/xphone/send", [this, answer](const RecordedRequest &request) {
            const QString taxId = request.json()["tax_id"].toString();
            // The cool-down comes with the send's answer only; a later status read gives its own.
            return answer(request, [&] {
                QJsonObject status = _xphones.value(taxId, xphoneStatus({}));
                status.insert("send_cooldown_sec", _sendCooldown);
                return status;
            });
        });
    }

    TestServer &_server;
    Gate _signedIn;
    std::shared_ptr<Liveness> _liveness = std::make_shared<Liveness>();
    QHash<QString, QJsonObject> _local;
    QHash<QString, QJsonObject> _upstream;
    TaskScript _invoiceScript;
    TaskScript _runScript;
    QHash<QString, TaskState> _tasks;
    int _issued = 0;
    QHash<QString, QJsonObject> _xphones;
    QString _allocatedNumber;
    int _sendCooldown = 0;
    QString _xphoneFailure;
    std::chrono::milliseconds _xphoneDelay{0};
    QHash<QString, QJsonArray> _payroll;
};
