#pragma once

#include "support/test_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The server's smart-posting side: uploads become tasks, and each task answers its fetches from a
// script of states (waiting, running, done with entries, bank flows or opening-balance lines,
// failed with an error), the last state repeating. Uploads and retries can be made to fail, and
// every upload is kept for the test to read.
class PostingServer {
public:
    using Gate = std::function<bool(const RecordedRequest &)>;

    explicit PostingServer(TestServer &server, Gate signedIn = {}) : _server(server), _signedIn(std::move(signedIn))
    {
        serve();
    }

    // The ids the next uploads get, in order; after them "P-<n>".
    void queueTaskIds(const QStringList &ids)
    {
        QMutexLocker lock(&_mutex);
        _nextIds += ids;
    }
    // The states a task's fetches answer one after another; the last one repeats.
    void script(const QString &postingId, const QList<QJsonObject> &states)
    {
        QMutexLocker lock(&_mutex);
        _scripts.insert(postingId, states);
        _fetched.insert(postingId, 0);
        numberOf(postingId);
    }
    // The reply of the next upload (by the upload's position from 1 when given), instead of a task.
    void failUpload(TestReply reply, std::optional<int> nth = std::nullopt)
    {
        QMutexLocker lock(&_mutex);
        _uploadFailures.insert(nth.value_or(_uploads + 1), std::move(reply));
    }
    // The reply of every fetch of that task from now on, instead of its script.
    void failFetches(const QString &postingId, TestReply reply)
    {
        QMutexLocker lock(&_mutex);
        _fetchFailures.insert(postingId, std::move(reply));
    }
    // The states of a task that an upload creates without a script of its own (default: waiting).
    void setNewTaskScript(std::function<QList<QJsonObject>(const QString &postingId, const QString &taxId)> script)
    {
        QMutexLocker lock(&_mutex);
        _newTaskScript = std::move(script);
    }
    // The upload's connection dropped before its answer (by the upload's position from 1): the
    // client sees the network fail.
    void dropUpload(int nth) { failUpload(TestReply::dropped(), nth); }
    // A delay before each upload's answer.
    void setUploadDelay(std::chrono::milliseconds delay)
    {
        QMutexLocker lock(&_mutex);
        _uploadDelay = delay;
    }

    QList<RecordedRequest> uploads() const { return _server.requests("POST", "/api/v1/posting/generate"); }
    QList<RecordedRequest> fetches(const QString &postingId) const
    {
        return _server.requests("GET", "/api/v1/posting/" + postingId);
    }
    QList<RecordedRequest> retries(const QString &postingId) const
    {
        return _server.requests("POST", "/api/v1/posting/" + postingId + "/retry");
    }

    // A task's state as the server reports it (a fetch answers with the task's own numeric id).
    static QJsonObject state(const QString &postingId, int status, const QString &taxId, QJsonArray entries = {},
                             const QString &summary = {}, const QString &error = {})
    {
        return {{"id", 100}, {"posting_id", postingId}, {"tax_id", taxId}, {"status", status}, {"balanced", true},
                {"error_msg", error}, {"entries", entries},
                {"understand", QJsonObject{{"summary", summary}, {"biz_type", "other"}}}};
    }
    // One line of a task: a voucher line or an opening balance.
    static QJsonObject line(const QString &code, const QString &name, int side, const QString &amount,
                            const QString &resume = {}, const QString &date = {}, const QString &group = "G1")
    {
        return {{"class_id", code}, {"class_name", name}, {"class_side", side}, {"amount", amount},
                {"resume", resume}, {"date_record", date}, {"voucher_group", group}};
    }

private:
    // The numeric id the server gives a task: its upload's, else one of its own from the first script.
    qint64 numberOf(const QString &postingId)
    {
        if (!_numbers.contains(postingId))
            _numbers.insert(postingId, 500 + _numbers.size());
        return _numbers.value(postingId);
    }

    // The task id of a request path: the decoded path segment after "/api/v1/posting/", up to the
    // segment `last` (-1: to the end).
    static QString taskIdIn(const RecordedRequest &request, int last)
    {
        return QUrl::fromPercentEncoding(request.rawPath.section(u'/', 4, last).toUtf8());
    }

    TestReply guarded(const RecordedRequest &request, const std::function<TestReply()> &answer)
    {
        if (_signedIn && !_signedIn(request))
            return TestReply::failure(401, QStringLiteral("未登录"), 401);
        QMutexLocker lock(&_mutex);
        return answer();
    }

    void serve()
    {
        _server.on("POST", "/api/v1/posting/generate", [this](const RecordedRequest &request) {
            return guarded(request, [&] {
                const int nth = ++_uploads;
                if (_uploadFailures.contains(nth))
                    return TestReply(_uploadFailures.take(nth)).withDelay(_uploadDelay);
                const QString id = _nextIds.isEmpty() ? QStringLiteral("P-%1").arg(nth) : _nextIds.takeFirst();
                const QString taxId = request.part(QStringLiteral("tax_id")) ? QString::fromUtf8(request.part("tax_id")->content)
                                                                             : QString();
                if (!_scripts.contains(id))
                    _scripts.insert(id, _newTaskScript ? _newTaskScript(id, taxId) : QList<QJsonObject>{state(id, 0, taxId)});
                _numbers.insert(id, 1000 + nth);
                return TestReply::envelope(QJsonObject{{"id", 1000 + nth}, {"posting_id", id}, {"status", 0},
                                                       {"tax_id", taxId}})
                    .withDelay(_uploadDelay);
            });
        });
        _server.on("GET", "/api/v1/posting/*", [this](const RecordedRequest &request) {
            return guarded(request, [&] {
                const QString id = taskIdIn(request, -1);
                if (_fetchFailures.contains(id))
                    return _fetchFailures.value(id);
                if (!_scripts.contains(id))
                    return TestReply::failure(404, QStringLiteral("分录任务不存在"));
                const QList<QJsonObject> &states = _scripts[id];
                const int step = std::min<int>(_fetched[id]++, states.size() - 1);
                QJsonObject answer = states[step];
                answer.insert("id", numberOf(id));
                return TestReply::envelope(answer);
            });
        });
        _server.on("POST", "/api/v1/posting/*", [this](const RecordedRequest &request) {
            return guarded(request, [&] {
                const QString id = taskIdIn(request, 4);
                if (_fetchFailures.contains(id))
                    return _fetchFailures.value(id);
                _fetched[id] = 0;
                return TestReply::envelope(QJsonObject{{"id", numberOf(id)}, {"posting_id", id}, {"status", 0}});
            });
        });
    }

    TestServer &_server;
    Gate _signedIn;
    QMutex _mutex;
    QStringList _nextIds;
    QHash<QString, QList<QJsonObject>> _scripts;
    QHash<QString, int> _fetched;
    QHash<QString, qint64> _numbers;
    QHash<int, TestReply> _uploadFailures;
    QHash<QString, TestReply> _fetchFailures;
    std::function<QList<QJsonObject>(const QString &, const QString &)> _newTaskScript;
    std::chrono::milliseconds _uploadDelay{0};
    int _uploads = 0;
};
