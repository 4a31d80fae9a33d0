#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// A real HTTP/1.1 server on 127.0.0.1 (a free port) for tests and for trying the program by hand.
//
//   TestServer server;
//   server.on("GET", "/api/v1/user/info", TestReply::envelope(QJsonObject{{"uid", 7}}));
//   server.on("POST", "/api/v1/login", [](const RecordedRequest &r) {
//       return r.json()["password"] == "secret" ? TestReply::envelope("token-1")
//                                               : TestReply::failure(4001, "密码错误");
//   });
//   ApiClient client(server.baseUrl(), &tokens);
//   ... await(client.get(...)) ...
//   EXPECT_EQ(server.requests().last().header("authorization"), "Bearer token-1");
//
// The server runs on threads of its own, so a test may block on its event loop (await) while the
// server answers. Handlers run on a server thread, one at a time (the server serialises them), so a
// stateful handler needs no lock of its own; the test reads what the handler changed after the
// client's await has returned. A request without a route gets 404 with a failure envelope.

// Holds back every reply that carries it until the test opens it: a request stays in flight for as
// long as the test needs, however busy the machine is.
class ReplyGate {
public:
    void open();
    // True once opened; waits at most `timeout` for that.
    bool waitOpen(std::chrono::milliseconds timeout);

private:
    std::mutex _mutex;
    std::condition_variable _opened;
    bool _open = false;
};

// One multipart/form-data part as the server received it.
struct RecordedPart {
    QString name;
    QString filename;
    QString contentType;
    QByteArray content;
};

// One request as the server received it.
struct RecordedRequest {
    QString method;
    QString path;    // percent-decoded
    QString rawPath; // as sent on the request line, still percent-encoded
    QString rawQuery;
    QMap<QString, QString> query;   // decoded; the first value of each key
    QMap<QString, QString> headers; // names lower-cased
    QByteArray body;
    QList<RecordedPart> parts; // multipart bodies only, ordered by field name

    QString header(const QString &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QString &name) const { return headers.contains(name.toLower()); }
    QJsonObject json() const; // the body as a JSON object (empty when it is none)
    const RecordedPart *part(const QString &name) const;
};

// What the server answers: a status, headers, a body (whole or streamed) and an optional delay
// before the reply starts.
struct TestReply {
    enum class Framing {
        contentLength, // whole body with Content-Length
        chunked,       // Transfer-Encoding: chunked, no length
        closeDelimited // no length, the body ends when the server closes the connection
    };

    int status = 200;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};

    Framing framing = Framing::contentLength;
    QList<QByteArray> chunks;             // the body of a streamed reply, sent in this order
    std::chrono::milliseconds chunkGap{0}; // pause before each chunk after the first
    // Makes the chunks of a streamed reply one by one instead (index from 0); an empty chunk ends
    // the body. A body too large to hold, or one that never ends.
    std::function<QByteArray(qint64 index)> generator;
    bool cut = false; // see dropped()
    std::shared_ptr<ReplyGate> gate; // see heldBy()

    // {"code":200,"msg":"","data":data}
    static TestReply envelope(const QJsonValue &data = QJsonValue::Null, int status = 200);
    // {"code":code,"msg":msg}
    static TestReply failure(int code, const QString &msg, int status = 200);
    // Any JSON value as the body, served as application/json.
    static TestReply json(const QJsonValue &body, int status = 200);
    // A raw body with its content type.
    static TestReply raw(int status, const QByteArray &body,
                         const QByteArray &contentType = "text/plain; charset=utf-8");
    // A body sent in pieces without Content-Length.
    static TestReply stream(const QList<QByteArray> &chunks, Framing framing = Framing::chunked,
                            std::chrono::milliseconds gap = std::chrono::milliseconds{0},
                            const QByteArray &contentType = "application/octet-stream");

    // A chunked body made by next, chunk after chunk, without Content-Length.
    static TestReply generated(std::function<QByteArray(qint64 index)> next,
                               std::chrono::milliseconds gap = std::chrono::milliseconds{0},
                               const QByteArray &contentType = "application/json");

    // The status line and headers, then the connection closes before any of the promised body: to
    // the client, a connection dropped on the way.
    static TestReply dropped();

    TestReply withHeader(const QByteArray &name, const QByteArray &value) &&;
    TestReply withDelay(std::chrono::milliseconds delay) &&;
    // Sent only once the gate is open (or answered 503 when the server stops first).
    TestReply heldBy(std::shared_ptr<ReplyGate> gate) &&;
};

class TestServer {
public:
    using Handler = std::function<TestReply(const RecordedRequest &)>;

    explicit TestServer(int port = 0); // listening when constructed; 0 picks a free port
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    int port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>", no trailing slash
    QString url(const QString &path) const;

    // Routes by method and decoded path. A path ending in "*" matches every path with that prefix;
    // an exact route wins over a prefix, a longer prefix over a shorter one. A later route for the
    // same method and path replaces the earlier one.
    void on(const QString &method, const QString &path, TestReply reply);
    void on(const QString &method, const QString &path, Handler handler);

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QString &method, const QString &path) const;
    RecordedRequest lastRequest() const; // an empty record when there is none
    void clearRequests();

    // Spins the caller's event loop until at least `count` requests arrived; false on timeout.
    [[nodiscard]] bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds{5}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
