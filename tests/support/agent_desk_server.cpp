/*
 * Plays an HTTP backend from memory: tests seed jobs, relays and syncs, and the routes registered
 * at construction serve and change them. Each handler tags its request with a Call and passes it
 * to answer(), which applies the sign-in gate, counts the call and then lets answerLocked() build
 * the reply. Planned jobs advance through finishStep() and moveTo(), which keep step status, job
 * status and current step in agreement. Requests arrive on server threads while tests read from
 * their own, so the state is guarded by one mutex.
 */
#include "support/agent_desk_server.h"

#include "support/declare_server.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUrl>

namespace {

const QString kJobsPath = QStringLiteral("/api/v1/agent/jobs");

// The segments after "/api/v1/agent/jobs/", decoded one by one.
QStringList deskJobPathSegments(const RecordedRequest &request)
{
    // Splits before decoding, so an encoded slash stays inside its segment: "a%2Fb/cancel" gives
    // "a/b" and "cancel". The + 1 skips the slash after kJobsPath.
    QStringList segments = request.rawPath.mid(kJobsPath.size() + 1).split(QLatin1Char('/'));
    for (QString &segment : segments)
        segment = QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}

} // namespace

// The route handlers capture this, so the object must outlive any request the TestServer still
// handles.
AgentDeskServer::AgentDeskServer(TestServer &server, Gate signedIn) : _server(server), _signedIn(std::move(signedIn))
{
    serve();
}

void AgentDeskServer::serve()
{
    const auto route = [this](const QString &method, const QString &path, auto callOf) {
        // callOf is captured by copy because the handler runs long after serve() and its local
        // route lambda are gone.
        _server.on(method, path, [this, callOf](const RecordedRequest &request) {
            return answer(callOf(request), request);
        });
    };
    route("GET", kJobsPath, [](const RecordedRequest &) { return Call::list; });
    route("GET", kJobsPath + "/*", [](const RecordedRequest &) { return Call::get; });
    route("POST", kJobsPath + "/*", [](const RecordedRequest &request) {
        const QStringList segments = deskJobPathSegments(request);
        if (segments.size() == 2 && segments[1] == QLatin1String("advance"))
            return Call::advance;
        if (segments.size() == 2 && segments[1] == QLatin1String("cancel"))
            return Call::cancel;
        // Any other POST below a job counts as a step result; answerLocked() later reads the step
        // number from the third segment.
        return Call::result;
    });
    route("POST", "/api/v1/desktop/heartbeat", [](const RecordedRequest &) { return Call::heartbeat; });
    route("GET", "/api/v1/desktop/relay/pending", [](const RecordedRequest &) { return Call::relays; });
    route("POST", "/api/v1/desktop/relay/*", [](const RecordedRequest &) { return Call::relayResult; });
    route("GET", "/api/v1/desktop/sync/pending", [](const RecordedRequest &) { return Call::syncs; });
    route("GET", "/api/v1/desktop/sync/uploads/*", [](const RecordedRequest &) { return Call::download; });
    route("POST", "/api/v1/desktop/sync/*", [](const RecordedRequest &) { return Call::ack; });
}

void AgentDeskServer::addJob(const AgentDeskJob &plan)
{
    QMutexLocker lock(&_mutex);
    Job job{.plan = plan};
    for (const AgentDeskStep &step : plan.steps)
        job.steps.push_back(Step{.plan = step});
    // Opens the first step. With no steps, 1 is already past the end, so the job starts out
    // "succeeded" with current step 0.
    moveTo(job, 1);
    // Adding an id again replaces the job and puts it last in the order, rather than listing it
    // twice.
    _order.removeAll(plan.jobId);
    _order.append(plan.jobId);
    _jobs.insert(plan.jobId, job);
}

void AgentDeskServer::addRawJob(const QJsonObject &json)
{
    QMutexLocker lock(&_mutex);
    const QString id = json.value("job_id").toString();
    // The status is copied out of the JSON because the list call filters on Job::status, not on
    // rawJson.
    Job job{.status = json.value("status").toString(), .raw = true, .rawJson = json};
    job.plan.jobId = id;
    _order.removeAll(id);
    _order.append(id);
    _jobs.insert(id, job);
}

void AgentDeskServer::setCompanies(const QJsonArray &companies)
{
    {
        // The array is stored before the route exists, so the first request through it already
        // sees the data. The scope ends the lock before the call into TestServer.
        QMutexLocker lock(&_mutex);
        _companies = companies;
    }
    _server.on("GET", "/api/v1/company_list",
               [this](const RecordedRequest &request) { return answer(Call::companies, request); });
}

void AgentDeskServer::setPayrollPersons(const QJsonArray &persons)
{
    {
        QMutexLocker lock(&_mutex);
        _payrollPersons = persons;
    }
    _server.on("POST", "/api/v1/declare/iit_employees/from_payroll",
               [this](const RecordedRequest &request) { return answer(Call::payroll, request); });
}

void AgentDeskServer::setDelay(Call call, std::chrono::milliseconds delay)
{
    QMutexLocker lock(&_mutex);
    _delays.insert(int(call), delay);
}

void AgentDeskServer::addRelay(const QJsonObject &request)
{
    QMutexLocker lock(&_mutex);
    _relays.append(request);
}

void AgentDeskServer::addSync(const QJsonObject &item, const QByteArray &upload)
{
    QMutexLocker lock(&_mutex);
    _syncs.append(item);
    // Tests for null, not empty: the default argument stores nothing and its download answers
    // 4004, while an empty but non-null array is served as a zero-length file.
    if (!upload.isNull())
        _uploads.insert(item.value("upload_id").toString(), upload);
}

QList<QByteArray> AgentDeskServer::relayResults() const
{
    QMutexLocker lock(&_mutex);
    return _relayResults;
}

QStringList AgentDeskServer::pendingRelays() const
{
    QMutexLocker lock(&_mutex);
    QStringList ids;
    for (const QJsonObject &request : _relays)
        ids << request.value("request_id").toString();
    return ids;
}

QStringList AgentDeskServer::pendingSyncs() const
{
    QMutexLocker lock(&_mutex);
    QStringList ids;
    for (const QJsonObject &item : _syncs)
        ids << item.value("sync_id").toString();
    return ids;
}

void AgentDeskServer::setFailing(Call call, bool failing)
{
    QMutexLocker lock(&_mutex);
    if (failing)
        _failing.insert(int(call));
    else
        _failing.remove(int(call));
}

void AgentDeskServer::setResultListener(std::function<void(const AgentDeskResult &)> listener)
{
    QMutexLocker lock(&_mutex);
    _listener = std::move(listener);
}

void AgentDeskServer::setRelayListener(std::function<void(const QByteArray &)> listener)
{
    QMutexLocker lock(&_mutex);
    _relayListener = std::move(listener);
}

void AgentDeskServer::setAckListener(std::function<void(const QString &)> listener)
{
    QMutexLocker lock(&_mutex);
    _ackListener = std::move(listener);
}

QJsonObject AgentDeskServer::job(const QString &jobId) const
{
    QMutexLocker lock(&_mutex);
    return _jobs.contains(jobId) ? toJson(_jobs.value(jobId)) : QJsonObject{};
}

QList<QJsonObject> AgentDeskServer::heartbeats() const
{
    QMutexLocker lock(&_mutex);
    return _heartbeats;
}

QList<AgentDeskResult> AgentDeskServer::results() const
{
    QMutexLocker lock(&_mutex);
    return _results;
}

QStringList AgentDeskServer::cancels() const
{
    QMutexLocker lock(&_mutex);
    return _cancels;
}

int AgentDeskServer::count(Call call) const
{
    QMutexLocker lock(&_mutex);
    return _counts.value(int(call));
}

QList<AgentDeskServer::Call> AgentDeskServer::calls() const
{
    QMutexLocker lock(&_mutex);
    return _calls;
}

TestReply AgentDeskServer::answer(Call call, const RecordedRequest &request)
{
    // The gate runs first and without the mutex; a refused request is neither counted nor
    // recorded. Without a gate, every request passes.
    if (_signedIn && !_signedIn(request))
        return TestReply::failure(401, QStringLiteral("未登录"), 401);
    AgentDeskResult received;
    std::function<void(const AgentDeskResult &)> listener;
    TestReply reply;
    {
        QMutexLocker lock(&_mutex);
        // Counted ahead of the failure check, so a call set to fail still shows up in count() and
        // calls(), though it changes no job, relay or sync and gets no configured delay.
        ++_counts[int(call)];
        _calls.append(call);
        if (_failing.contains(int(call)))
            return TestReply::failure(5000, QStringLiteral("服务暂不可用"));
        reply = answerLocked(call, request);
        // Only the reply is held back: the state has already changed when the delay starts.
        // Without a configured delay the reply keeps its own.
        reply.delay = _delays.value(int(call), reply.delay);
        if (call == Call::result && !_results.isEmpty()) {
            received = _results.last();
            listener = _listener;
        }
    }
    // Called after the mutex is released, so this listener may use job(), results() and the other
    // locking methods; QMutex is not recursive and would deadlock otherwise.
    if (listener)
        listener(received);
    return reply;
}

// The caller must hold _mutex. Calls that concern no single job return from the switch; get,
// advance, cancel and result leave it through default and share the job lookup below.
TestReply AgentDeskServer::answerLocked(Call call, const RecordedRequest &request)
{
    switch (call) {
    case Call::heartbeat:
        _heartbeats.append(request.json());
        return TestReply::envelope();
    case Call::companies:
        return TestReply::envelope(QJsonObject{{"list", _companies}, {"total", _companies.size()}});
    case Call::payroll:
        return DeclareServer::payrollReading(_payrollPersons);
    case Call::relays:
    case Call::syncs: {
        QJsonArray list;
        for (const QJsonObject &pending : call == Call::relays ? _relays : _syncs) {
            // At most the ten oldest are sent. With 12 pending, the last two appear only once
            // earlier ones have been answered or acknowledged.
            if (list.size() < 10)
                list.append(pending);
        }
        return TestReply::envelope(QJsonObject{{"list", list}});
    }
    case Call::relayResult: {
        // "/api/v1/desktop/relay/<id>/result"
        const QString id = QUrl::fromPercentEncoding(request.rawPath.section(QLatin1Char('/'), 5, 5).toUtf8());
        _relayResults.append(request.body);
        // Runs with the mutex held and before the relay is removed, so the listener must not call
        // this object's locking methods.
        if (_relayListener)
            _relayListener(request.body);
        // An unknown or already answered id removes nothing and still gets a success reply.
        _relays.removeIf([&](const QJsonObject &pending) { return pending.value("request_id").toString() == id; });
        return TestReply::envelope();
    }
    case Call::download: {
        // The path starts with a slash, so section 0 is empty; in
        // "/api/v1/desktop/sync/uploads/u1" the id is section 6.
        const QString id = QUrl::fromPercentEncoding(request.rawPath.section(QLatin1Char('/'), 6, 6).toUtf8());
        if (!_uploads.contains(id))
            return TestReply::failure(4004, QStringLiteral("文件不存在"));
        return TestReply::raw(200, _uploads.value(id), "application/octet-stream");
    }
    case Call::ack: {
        // "/api/v1/desktop/sync/<id>/ack"
        const QString id = QUrl::fromPercentEncoding(request.rawPath.section(QLatin1Char('/'), 5, 5).toUtf8());
        _syncs.removeIf([&](const QJsonObject &pending) { return pending.value("sync_id").toString() == id; });
        // Also runs under the mutex, but after the removal, unlike the relay listener.
        if (_ackListener)
            _ackListener(id);
        return TestReply::envelope();
    }
    case Call::list: {
        QJsonArray list;
        for (const QString &id : _order) {
            // Each id in _order has an entry in _jobs, since both add methods fill the two
            // together; operator[] therefore inserts nothing here.
            const Job &job = _jobs[id];
            if (job.status == QLatin1String("awaiting_local") && list.size() < 10)
                list.append(toJson(job));
        }
        return TestReply::envelope(QJsonObject{{"list", list}});
    }
    default:
        break;
    }

    const QStringList segments = deskJobPathSegments(request);
    if (!_jobs.contains(segments.value(0)))
        return TestReply::failure(4004, QStringLiteral("任务不存在"));
    Job &job = _jobs[segments.value(0)];
    if (call == Call::cancel) {
        _cancels.append(job.plan.jobId);
        job.status = QStringLiteral("cancelled");
        // toJson() answers a raw job from rawJson alone, so the new status has to be written there
        // too.
        job.rawJson.insert("status", job.status);
        return TestReply::envelope(toJson(job));
    }
    // A null step is what keeps raw jobs fixed: every branch below tests it before changing
    // anything.
    Step *step = job.raw ? nullptr : current(job);
    if (call == Call::get) {
        // The count drops only while the step is running. With runningFetches 2, the first fetch
        // leaves 1 and shows "running"; the second reaches 0 and its own reply shows the step
        // finished.
        if (step && step->status == QLatin1String("running") && --step->fetchesLeft <= 0)
            finishStep(job, *step, true);
    } else if (call == Call::advance) {
        // Only a pending server step starts, so advancing again while it runs does not reset its
        // remaining fetches.
        if (step && step->plan.executor == QLatin1String("server") && step->status == QLatin1String("pending")) {
            step->status = QStringLiteral("running");
            step->fetchesLeft = step->plan.runningFetches;
            if (step->fetchesLeft <= 0)
                finishStep(job, *step, true);
        }
    } else if (call == Call::result) {
        // A missing or non-numeric segment gives 0, which matches no step because steps count from
        // 1.
        const qint64 stepNo = segments.value(2).toLongLong();
        // Recorded before the step is checked, so a result for a step the job has moved past is
        // still kept but changes nothing.
        _results.append({job.plan.jobId, stepNo, request.body});
        if (step && job.currentStep == stepNo && step->plan.executor == QLatin1String("local")) {
            const QJsonObject body = request.json();
            step->message = body.value("message").toString();
            step->resultJson = QString::fromUtf8(request.body);
            // A body without a boolean "ok" reads as false and fails the step.
            finishStep(job, *step, body.value("ok").toBool());
        }
    }
    return TestReply::envelope(toJson(job));
}

// Turns the 1-based currentStep into a pointer into job.steps, or null for a job without steps.
// The pointer stays valid because steps are only added in addJob().
AgentDeskServer::Step *AgentDeskServer::current(Job &job)
{
    const qint64 index = job.currentStep - 1;
    return index >= 0 && index < qint64(job.steps.size()) ? &job.steps[size_t(index)] : nullptr;
}

void AgentDeskServer::finishStep(Job &job, Step &step, bool ok)
{
    step.status = ok ? QStringLiteral("succeeded") : QStringLiteral("failed");
    if (!ok) {
        // currentStep stays on the failed step, and the steps after it remain "pending".
        job.status = QStringLiteral("failed");
        return;
    }
    moveTo(job, job.currentStep + 1);
}

void AgentDeskServer::moveTo(Job &job, qint64 stepNo)
{
    // currentStep is left on the last step: after step 3 of 3 the job reads "succeeded" with
    // current_step 3.
    if (stepNo > qint64(job.steps.size())) {
        job.status = QStringLiteral("succeeded");
        return;
    }
    job.currentStep = stepNo;
    Step &step = job.steps[size_t(stepNo - 1)];
    // A local step puts the job in the list of those awaiting the desktop; any other executor
    // keeps it out, with the step "pending" until an advance call.
    const bool local = step.plan.executor == QLatin1String("local");
    step.status = local ? QStringLiteral("awaiting_local") : QStringLiteral("pending");
    job.status = local ? QStringLiteral("awaiting_local") : QStringLiteral("running");
}

QJsonObject AgentDeskServer::toJson(const Job &job)
{
    if (job.raw)
        return job.rawJson;
    QJsonArray steps;
    for (size_t i = 0; i < job.steps.size(); ++i) {
        const Step &step = job.steps[i];
        steps.append(QJsonObject{
            {"step_no", qint64(i + 1)},
            {"step_type", step.plan.stepType},
            {"executor", step.plan.executor},
            {"status", step.status},
            {"message", step.message},
            {"result_json", step.resultJson},
            {"tool", step.plan.tool},
            {"args", step.plan.args},
        });
    }
    QJsonObject json{
        {"job_id", job.plan.jobId},     {"tax_id", job.plan.taxId},    {"period", job.plan.period},
        {"playbook", job.plan.playbook}, {"user_ask", job.plan.userAsk}, {"status", job.status},
        {"current_step", job.currentStep}, {"steps", steps},
    };
    if (!job.plan.createdAt.isEmpty())
        json.insert("created_at", job.plan.createdAt);
    return json;
}
