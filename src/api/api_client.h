#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BearerTokenSource;
class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkRequest;

using QueryMap = QMap<QString, QString>;

// How long the client waits, and how much it takes, before it gives up with the transport failure.
struct ApiClientLimits {
    std::chrono::milliseconds request{std::chrono::seconds{60}};       // a whole JSON request or file fetch
    std::chrono::milliseconds downloadStall{std::chrono::seconds{60}}; // a streamed download without data
    qint64 jsonReplyBytes = qint64(32) * 1024 * 1024;                  // the body of a JSON reply
};

// The one door to the server's REST API. Adds the headers and bearer token, decodes the envelope,
// and turns every failure into ApiException. Only https is spoken, and plain http to loopback
// addresses (the tests' server); TLS errors are never ignored. Holds no per-request state, so calls
// may overlap freely; the token is read anew for every authenticated call.
class ApiClient {
public:
    ApiClient(QString baseUrl, BearerTokenSource *tokenSource, ApiClientLimits limits = {});
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    QCoro::Task<QJsonObject> get(QString path, std::optional<QueryMap> query = std::nullopt, bool auth = true);
    QCoro::Task<QJsonObject> postJson(QString path, QJsonObject body, bool auth = true);
    // A body that is already compact JSON text, sent as it is (agent answers keep their key order).
    QCoro::Task<QJsonObject> postJsonText(QString path, QByteArray body, bool auth = true);
    // A file that needs the bearer token.
    QCoro::Task<QByteArray> getBytes(QString path);
    // The smart-posting upload: the fields and one file part "file".
    QCoro::Task<QJsonObject> postMultipart(QByteArray bytes, QueryMap fields, QString filename);
    // An absolute http(s) address or a server path, without the token. Calls onChunk with every
    // chunk in arrival order, then onProgress with the running count and the content length (-1
    // when the server sends none). Returns the number of bytes received.
    QCoro::Task<qint64> downloadStreaming(QString url, std::function<void(const QByteArray &)> onChunk,
                                          std::function<void(qint64 received, qint64 total)> onProgress);

    // An id pasted into a request path, percent-encoded as one segment; none for a blank, "." or ".."
    // id, which the caller refuses with its own message.
    static std::optional<QString> pathSegment(const QString &id);
    // https anywhere, http only to a loopback address.
    static bool isAllowedTransport(const QUrl &url);

    const QString &baseUrl() const { return _baseUrl; }

private:
    struct Response {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };

    QUrl _uri(const QString &path, const std::optional<QueryMap> &query) const;
    QCoro::Task<QMap<QByteArray, QByteArray>> _headers(bool auth);
    // bodyLimit: the most bytes of body taken before the call fails; none for no limit.
    QCoro::Task<Response> _send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                std::unique_ptr<QHttpMultiPart> multipart, std::optional<qint64> bodyLimit);
    QCoro::Task<QJsonObject> _sendJson(QUrl url, bool auth, QByteArray verb, QByteArray body,
                                       QByteArray contentType, std::unique_ptr<QHttpMultiPart> multipart);
    static QJsonObject _decode(int status, const QByteArray &body);

    QString _baseUrl;
    BearerTokenSource *_tokenSource;
    ApiClientLimits _limits;
    std::unique_ptr<QNetworkAccessManager> _network;
};
