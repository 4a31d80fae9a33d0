/*
 * Runs an HTTP server on the local machine that gives a test's scripted replies and keeps what it
 * was asked. The test fills the routes and reads the requests from its own thread, while httplib's
 * pool threads record each request, pick a route, wait for the reply's gate and delay, and write
 * the reply. One mutex guards the state both sides share, and a second one keeps route handlers
 * from overlapping. Shutdown raises a flag that waiting replies watch, so that the server's thread
 * can be joined.
 */
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <variant>

namespace {

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// httplib adds the peer's addresses to the headers; they are not part of the request.
bool isPseudoHeader(const std::string &name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Keeps the target both as sent and as httplib decoded it: "/a%20b?x=1" gives the rawPath
// "/a%20b", the rawQuery "x=1" and the path "/a b".
RecordedRequest record(const httplib::Request &req)
{
    RecordedRequest r;
    r.method = fromStd(req.method);
    r.path = fromStd(req.path);
    const std::string &target = req.target;
    const auto question = target.find('?');
    r.rawPath = fromStd(target.substr(0, question));
    if (question != std::string::npos)
        r.rawQuery = fromStd(target.substr(question + 1));
    for (const auto &[key, value] : req.params) {
        // The first value of a repeated parameter wins: "a=1&a=2" is recorded as "1".
        if (!r.query.contains(fromStd(key)))
            r.query.insert(fromStd(key), fromStd(value));
    }
    for (const auto &[name, value] : req.headers) {
        // Names are stored in lower case, so a test looks up "content-type" however the client
        // wrote it.
        if (!isPseudoHeader(name))
            r.headers.insert(fromStd(name).toLower(), fromStd(value));
    }
    r.body = QByteArray(req.body.data(), qsizetype(req.body.size()));
    for (const auto &[name, file] : req.files) {
        r.parts.append({fromStd(file.name), fromStd(file.filename), fromStd(file.content_type),
                        QByteArray(file.content.data(), qsizetype(file.content.size()))});
    }
    return r;
}

std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QByteArray jsonBytes(const QJsonValue &value)
{
    // QJsonDocument holds only objects and arrays; a scalar is written through a one-element array.
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the two brackets: 7 is written as "[7]", three bytes, and mid(1, 1) leaves "7".
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

QJsonObject RecordedRequest::json() const
{
    // A body that is not a JSON object gives an empty object, not an error.
    return QJsonDocument::fromJson(body).object();
}

const RecordedPart *RecordedRequest::part(const QString &name) const
{
    // The first part of that name is found. The pointer leads into this record's list, so it is
    // good only while the record lives and its parts stay unchanged.
    auto it = std::find_if(parts.begin(), parts.end(), [&](const RecordedPart &p) { return p.name == name; });
    return it == parts.end() ? nullptr : &*it;
}

TestReply TestReply::envelope(const QJsonValue &data, int status)
{
    // The code in the body stays 200 whatever the HTTP status is; failure() is the one that sets
    // both.
    return json(QJsonObject{{"code", 200}, {"msg", ""}, {"data", data}}, status);
}

TestReply TestReply::failure(int code, const QString &msg, int status)
{
    return json(QJsonObject{{"code", code}, {"msg", msg}}, status);
}

TestReply TestReply::json(const QJsonValue &body, int status)
{
    return raw(status, jsonBytes(body), "application/json; charset=utf-8");
}

TestReply TestReply::raw(int status, const QByteArray &body, const QByteArray &contentType)
{
    TestReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.insert("Content-Type", contentType);
    return reply;
}

// The framing must not be contentLength, because write() would then send the empty body and ignore
// the chunks.
TestReply TestReply::stream(const QList<QByteArray> &chunks, Framing framing, std::chrono::milliseconds gap,
                            const QByteArray &contentType)
{
    TestReply reply = raw(200, {}, contentType);
    reply.framing = framing;
    reply.chunks = chunks;
    reply.chunkGap = gap;
    return reply;
}

TestReply TestReply::dropped()
{
    TestReply reply = raw(200, {}, "application/json");
    reply.cut = true;
    return reply;
}

// The function is called with 0, 1, 2 and so on for each response, and an empty result ends the
// body.
TestReply TestReply::generated(std::function<QByteArray(qint64)> next, std::chrono::milliseconds gap,
                               const QByteArray &contentType)
{
    TestReply reply = raw(200, {}, contentType);
    reply.framing = Framing::chunked;
    reply.generator = std::move(next);
    reply.chunkGap = gap;
    return reply;
}

// This and the two setters below work on a temporary, so a reply is built in one chain; a named
// reply has to be passed through std::move.
TestReply TestReply::withHeader(const QByteArray &name, const QByteArray &value) &&
{
    headers.insert(name, value);
    return std::move(*this);
}

TestReply TestReply::withDelay(std::chrono::milliseconds value) &&
{
    delay = value;
    return std::move(*this);
}

TestReply TestReply::heldBy(std::shared_ptr<ReplyGate> value) &&
{
    gate = std::move(value);
    return std::move(*this);
}

void ReplyGate::open()
{
    {
        // The flag changes under the lock, so a waiter cannot miss it between its check and its
        // sleep. Waits that begin later return at once.
        std::lock_guard lock(_mutex);
        _open = true;
    }
    _opened.notify_all();
}

bool ReplyGate::waitOpen(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(_mutex);
    return _opened.wait_for(lock, timeout, [this] { return _open; });
}

// The state behind the server, on the heap so that the reference held by the request handlers
// stays valid. Its methods run on pool threads, several at a time.
struct TestServer::Impl {
    using Route = std::variant<TestReply, Handler>;

    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex; // routes, requests, stopping
    std::condition_variable stopped;
    bool stopping = false;
    QMap<QString, Route> routes; // key: "METHOD path"
    QList<RecordedRequest> requests;

    std::mutex handlerMutex; // handlers run one at a time

    // Sleeps unless the server is shutting down; false when it is.
    bool pause(std::chrono::milliseconds duration)
    {
        if (duration.count() <= 0)
            return true;
        std::unique_lock lock(mutex);
        // wait_for answers the predicate, true when stopping, hence the negation. The mutex is
        // released during the wait, so other requests go on.
        return !stopped.wait_for(lock, duration, [this] { return stopping; });
    }

    // Waits for the gate to open; false when the server is shutting down first.
    bool passGate(ReplyGate &gate)
    {
        // The gate has a condition variable of its own, which shutdown does not notify. Waiting in
        // slices of 20 ms gives the loop a chance to look at stopping.
        while (!gate.waitOpen(std::chrono::milliseconds(20))) {
            std::lock_guard lock(mutex);
            if (stopping)
                return false;
        }
        return true;
    }

    std::optional<Route> findRoute(const QString &method, const QString &path) const
    {
        std::lock_guard lock(mutex);
        auto exact = routes.constFind(method + u' ' + path);
        if (exact != routes.constEnd())
            return *exact;
        std::optional<Route> best;
        // Starts below zero so that "GET *", whose prefix is empty, can match too.
        qsizetype bestLength = -1;
        for (auto it = routes.constBegin(); it != routes.constEnd(); ++it) {
            const QString &key = it.key();
            if (!key.endsWith(u'*') || !key.startsWith(method + u' '))
                continue;
            const QString prefix = key.mid(method.size() + 1).chopped(1);
            if (path.startsWith(prefix) && prefix.size() > bestLength) {
                best = it.value();
                bestLength = prefix.size();
            }
        }
        return best;
    }

    TestReply answer(const RecordedRequest &request)
    {
        std::optional<Route> route = findRoute(request.method, request.path);
        if (!route)
            return TestReply::failure(404, QStringLiteral("no route for %1 %2").arg(request.method, request.path), 404);
        if (auto *reply = std::get_if<TestReply>(&*route))
            return *reply;
        // Separate from the state's mutex, so a handler may itself call on() or requests(). It
        // must not wait for a request that another handler answers, since that one could not start
        // until it returns.
        std::lock_guard lock(handlerMutex);
        try {
            return std::get<Handler>(*route)(request);
        } catch (const std::exception &e) {
            return TestReply::raw(500, QByteArray("test handler threw: ") + e.what());
        }
    }

    void serve(const httplib::Request &req, httplib::Response &res)
    {
        RecordedRequest request = record(req);
        // Replies go out exactly as the test wrote them: httplib would otherwise compress text and
        // JSON bodies for a client that accepts it, and the client would see no Content-Length.
        const_cast<httplib::Request &>(req).headers.erase("Accept-Encoding");
        {
            // Recorded before the reply is made, so waitForRequests() sees a request whose reply
            // is still held at a gate.
            std::lock_guard lock(mutex);
            requests.append(request);
        }
        const TestReply reply = answer(request);
        // The delay starts only after the gate has opened. Shutdown during either wait ends the
        // request with an empty 503.
        if ((reply.gate && !passGate(*reply.gate)) || !pause(reply.delay)) {
            res.status = 503;
            return;
        }
        write(reply, res);
    }

    void write(const TestReply &reply, httplib::Response &res)
    {
        res.status = reply.status;
        // httplib takes the content type together with the body, so it is kept apart from the
        // other headers.
        std::string contentType = "application/octet-stream";
        for (auto it = reply.headers.constBegin(); it != reply.headers.constEnd(); ++it) {
            if (it.key().compare("content-type", Qt::CaseInsensitive) == 0)
                contentType = toStd(it.value());
            else
                res.set_header(toStd(it.key()), toStd(it.value()));
        }
        if (reply.cut) {
            // A length is promised and nothing sent: httplib closes the connection when the
            // provider fails.
            res.set_content_provider(64, contentType, [](size_t, size_t, httplib::DataSink &) { return false; });
            return;
        }
        if (reply.framing == TestReply::Framing::contentLength) {
            res.set_content(toStd(reply.body), contentType);
            return;
        }
        // httplib calls the provider again and again, and the position has to last between calls,
        // also when the provider is copied.
        auto next = std::make_shared<qsizetype>(0);
        const bool closeAtEnd = reply.framing == TestReply::Framing::closeDelimited;
        auto provider = [this, next, closeAtEnd, chunks = reply.chunks, generator = reply.generator,
                         gap = reply.chunkGap](size_t, httplib::DataSink &sink) {
            if (generator) {
                // Runs outside handlerMutex, so two responses from one route may call the
                // generator at the same time.
                const QByteArray chunk = generator((*next)++);
                if (chunk.isEmpty()) {
                    sink.done();
                    return true;
                }
                // The counter has already moved on, so 1 means the first chunk, which goes out
                // without a gap. A shutdown during the gap fails the provider.
                return (*next == 1 || pause(gap)) && sink.write(chunk.constData(), size_t(chunk.size()));
            }
            // Each call sends one chunk; the loop only repeats to pass over empty ones, which
            // still cost their gap. With a gap of 50 ms, the chunks "A", "" and "B" send A at once
            // and B 100 ms later.
            while (*next < chunks.size()) {
                const QByteArray chunk = chunks[(*next)++];
                if (*next > 1 && !pause(gap))
                    return false;
                if (chunk.isEmpty()) // an empty chunk would end a chunked body early
                    continue;
                if (!sink.write(chunk.constData(), size_t(chunk.size())))
                    return false;
                return true;
            }
            // httplib keeps the connection alive after a body without length; failing the provider
            // at the end makes it close the connection, which ends a close-delimited body.
            if (closeAtEnd)
                return false;
            sink.done();
            return true;
        };
        if (reply.framing == TestReply::Framing::chunked)
            res.set_chunked_content_provider(contentType, provider);
        else {
            res.set_header("Connection", "close"); // the body ends when the connection does
            res.set_content_provider(contentType, provider);
        }
    }
};

TestServer::TestServer(int port) : _impl(std::make_unique<Impl>())
{
    Impl &impl = *_impl;
    // A held, delayed or streaming reply keeps its thread busy, so the pool is large enough for
    // other requests to be answered meanwhile.
    impl.server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    auto handler = [&impl](const httplib::Request &req, httplib::Response &res) { impl.serve(req, res); };
    impl.server.Get(".*", handler);
    impl.server.Post(".*", handler);
    impl.server.Put(".*", handler);
    impl.server.Patch(".*", handler);
    impl.server.Delete(".*", handler);
    // A port of zero or less lets the system choose a free one. A failed bind leaves -1 either
    // way.
    if (port > 0)
        impl.port = impl.server.bind_to_port("127.0.0.1", port) ? port : -1;
    else
        impl.port = impl.server.bind_to_any_port("127.0.0.1");
    // Thrown before the thread is started, as destroying a running thread object would end the
    // program.
    if (impl.port <= 0)
        throw std::runtime_error("test server: cannot bind to 127.0.0.1");
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // stop() only acts on a running server, so wait until it runs.
    while (!impl.server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer()
{
    {
        std::lock_guard lock(_impl->mutex);
        // Set before stop() and join(): a reply still waiting at a gate or in a pause would
        // otherwise hold up the join until its wait ended.
        _impl->stopping = true;
    }
    _impl->stopped.notify_all();
    _impl->server.stop();
    _impl->thread.join();
}

int TestServer::port() const
{
    return _impl->port;
}

QString TestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_impl->port);
}

QString TestServer::url(const QString &path) const
{
    return baseUrl() + (path.startsWith(u'/') ? path : u'/' + path);
}

void TestServer::on(const QString &method, const QString &path, TestReply reply)
{
    std::lock_guard lock(_impl->mutex);
    // A second call for the same method and path replaces the first, so a test can change the
    // answer midway. The method is put in upper case to match what requests carry.
    _impl->routes.insert(method.toUpper() + u' ' + path, std::move(reply));
}

void TestServer::on(const QString &method, const QString &path, Handler handler)
{
    std::lock_guard lock(_impl->mutex);
    _impl->routes.insert(method.toUpper() + u' ' + path, std::move(handler));
}

QList<RecordedRequest> TestServer::requests() const
{
    std::lock_guard lock(_impl->mutex);
    return _impl->requests;
}

QList<RecordedRequest> TestServer::requests(const QString &method, const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &r : requests()) {
        // The path is compared whole and without its query; the "*" of routes has no meaning here.
        if (r.method == method.toUpper() && r.path == path)
            matching.append(r);
    }
    return matching;
}

RecordedRequest TestServer::lastRequest() const
{
    std::lock_guard lock(_impl->mutex);
    // Without any request the result is a default record, so its fields are empty rather than an
    // error.
    return _impl->requests.isEmpty() ? RecordedRequest{} : _impl->requests.last();
}

void TestServer::clearRequests()
{
    std::lock_guard lock(_impl->mutex);
    _impl->requests.clear();
}

// Counts everything recorded since the last clearRequests(), not just what arrives during the
// call. Waiting through qWaitFor keeps the event loop turning, so a client living on the test's
// thread can still send.
bool TestServer::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    auto arrived = [&] {
        std::lock_guard lock(_impl->mutex);
        return _impl->requests.size() >= count;
    };
    return QTest::qWaitFor(arrived, int(timeout.count()));
}
