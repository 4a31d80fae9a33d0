#include "api/api_client.h"

#include "api/api_exception.h"
#include "api/bearer_token_source.h"
#include "models/json_read.h"
#include "util/error_wording.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");

// Replies are released with deleteLater: a reply must not be deleted inside its own signals, which is
// where a coroutine awaiting it resumes. A reply given up early is cut loose first.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (!reply)
            return;
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

ApiException networkFailure()
{
    return ApiException(error_text::network, -1);
}

// Qt stops reading the socket while this much of a reply waits unread, so a flood cannot pile up
// inside the reply faster than it is taken out.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

// Qt hands the read buffer's size to its HTTP thread only while a request is under way there; set
// before the request starts, it is dropped, and the HTTP thread then reads a chunked flood as fast
// as the peer sends. A request with a body starts one turn of the event loop after it is made, a
// followed redirect two turns after it is allowed, so the size is set now and again once those
// turns have run: queued calls keep their order.
void limitReadBuffer(QNetworkReply *reply, int turnsLater)
{
    reply->setReadBufferSize(kReadBufferBytes);
    if (turnsLater > 0) {
        QMetaObject::invokeMethod(
            reply, [reply, turnsLater] { limitReadBuffer(reply, turnsLater - 1); }, Qt::QueuedConnection);
    }
}

// Every reply reads through the bounded buffer, and every redirect must keep to the transport
// rule; anything else ends the request.
void watchReply(QNetworkReply *reply)
{
    limitReadBuffer(reply, 1);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (!ApiClient::isAllowedTransport(target))
            return reply->abort();
        Q_EMIT reply->redirectAllowed();
        limitReadBuffer(reply, 2);
    });
}

QNetworkRequest baseRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

std::optional<int> httpStatus(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

// True when the reply failed below HTTP (connection, TLS, time limit, cut stream): its status,
// if any, decides nothing. Errors in the content and server ranges only echo the HTTP status.
bool failedInTransport(QNetworkReply *reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    if (!httpStatus(reply))
        return true;
    if (error == QNetworkReply::NoError)
        return false;
    const bool echoesStatus = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
                              (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return !echoesStatus;
}

// The body as strict UTF-8 JSON of any kind. QJsonDocument reads only objects and arrays, so the
// body is read as the single element of an array.
std::optional<QJsonValue> parseJson(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

QString envelopeText(const QJsonObject &envelope)
{
    QJsonValue text = envelope.value(QStringLiteral("msg"));
    if (text.isNull() || text.isUndefined())
        text = envelope.value(QStringLiteral("message"));
    return json::textOf(text);
}

// A whole number beyond the range of int, which no envelope code is: the reply is unreadable.
struct EnvelopeCodeOutOfRange {};

std::optional<int> integerCode(const QJsonValue &code)
{
    // Qt keeps integral numbers as integers, so 200 and 200.0 read alike; texts give no verdict.
    if (!code.isDouble())
        return std::nullopt;
    const double value = code.toDouble();
    const bool whole = code.toVariant().typeId() == QMetaType::LongLong || (std::isfinite(value) && std::trunc(value) == value);
    if (!whole)
        return std::nullopt;
    if (value < double(std::numeric_limits<int>::min()) || value > double(std::numeric_limits<int>::max()))
        throw EnvelopeCodeOutOfRange{};
    return int(value);
}

// A header parameter in quotes: quotes and line breaks are escaped as browsers do, so a file name
// cannot add headers or parameters of its own.
QByteArray quotedParameter(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

} // namespace

ApiClient::ApiClient(QString baseUrl, BearerTokenSource *tokenSource, ApiClientLimits limits)
    : _baseUrl(std::move(baseUrl)), _tokenSource(tokenSource), _limits(limits),
      _network(std::make_unique<QNetworkAccessManager>())
{
}

ApiClient::~ApiClient() = default;

std::optional<QString> ApiClient::pathSegment(const QString &id)
{
    if (id.trimmed().isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

bool ApiClient::isAllowedTransport(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QUrl ApiClient::_uri(const QString &path, const std::optional<QueryMap> &query) const
{
    QUrl url(_baseUrl + (path.startsWith(u'/') ? path : u'/' + path), QUrl::TolerantMode);
    if (query) {
        // Every reserved character is encoded, "+" included, so servers never read it as a space.
        QStringList pairs;
        for (auto it = query->constBegin(); it != query->constEnd(); ++it) {
            pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' +
                                             QUrl::toPercentEncoding(it.value())));
        }
        url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    }
    return url;
}

QCoro::Task<QMap<QByteArray, QByteArray>> ApiClient::_headers(bool auth)
{
    QMap<QByteArray, QByteArray> headers{{"Accept", kJson}};
    if (auth && _tokenSource) {
        const std::optional<QString> token = co_await _tokenSource->readToken();
        if (token && !token->isEmpty())
            headers.insert("Authorization", "Bearer " + token->toUtf8());
    }
    co_return headers;
}

QCoro::Task<ApiClient::Response> ApiClient::_send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                                  std::unique_ptr<QHttpMultiPart> multipart,
                                                  std::optional<qint64> bodyLimit)
{
    if (!isAllowedTransport(request.url()))
        throw networkFailure();
    ReplyPtr reply(multipart ? _network->post(request, multipart.get())
                             : _network->sendCustomRequest(request, verb, body));
    if (multipart)
        multipart.release()->setParent(reply.get());
    watchReply(reply.get());

    // The body is taken as it arrives, so a reply past the limit ends the call at once instead of
    // piling up. The time limit is checked with every piece too: a reply whose data never stops
    // can keep the event loop so busy that the timer alone fires late.
    const auto deadline = std::chrono::steady_clock::now() + _limits.request;
    QByteArray received;
    bool givenUp = false;
    auto giveUp = [&givenUp](QNetworkReply *r) {
        givenUp = true;
        r->abort();
    };
    auto collect = [&, r = reply.get()] {
        if (givenUp)
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            return giveUp(r);
        if (bodyLimit && received.size() + r->bytesAvailable() > *bodyLimit)
            return giveUp(r);
        received += r->readAll();
    };
    auto checkLength = [&, r = reply.get()] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (!givenUp && bodyLimit && length.isValid() && length.toLongLong() > *bodyLimit)
            giveUp(r);
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), checkLength);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), collect);
    // The timer may outlive this frame until the reply is deleted, so it touches only the reply.
    QTimer::singleShot(_limits.request, reply.get(), [r = reply.get()] { r->abort(); });

    co_await reply.get();
    collect(); // whatever arrived together with the end

    if (givenUp || failedInTransport(reply.get()))
        throw networkFailure();
    co_return Response{*httpStatus(reply.get()), std::move(received), reply->rawHeader("Content-Type")};
}

QCoro::Task<QJsonObject> ApiClient::_sendJson(QUrl url, bool auth, QByteArray verb, QByteArray body,
                                              QByteArray contentType, std::unique_ptr<QHttpMultiPart> multipart)
{
    Response response;
    try {
        QNetworkRequest request = baseRequest(url);
        const QMap<QByteArray, QByteArray> headers = co_await _headers(auth);
        for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
            request.setRawHeader(it.key(), it.value());
        if (!contentType.isEmpty())
            request.setRawHeader("Content-Type", contentType);
        response = co_await _send(request, verb, body, std::move(multipart), _limits.jsonReplyBytes);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        // A token that cannot be read, or anything else on the way, is the transport failure.
        throw networkFailure();
    }
    co_return _decode(response.status, response.body);
}

QJsonObject ApiClient::_decode(int status, const QByteArray &body)
{
    if (status >= 500)
        throw ApiException(error_text::server, status);
    if (status == 401 || status == 403)
        throw ApiException(error_text::account, status);
    const std::optional<QJsonValue> parsed = parseJson(body);
    if (!parsed)
        throw ApiException(error_text::server, status);
    const QJsonObject envelope = parsed->isObject() ? parsed->toObject() : QJsonObject{{QStringLiteral("data"), *parsed}};
    const QString text = envelopeText(envelope);
    std::optional<int> code;
    try {
        code = integerCode(envelope.value(QStringLiteral("code")));
    } catch (const EnvelopeCodeOutOfRange &) {
        throw ApiException(error_text::server, status);
    }
    if (code && *code != 200)
        throw ApiException(text.isEmpty() ? error_text::operationFailed : text, *code);
    if (status < 400)
        return envelope;
    throw ApiException(text.isEmpty() ? error_text::server : text, status);
}

QCoro::Task<QJsonObject> ApiClient::get(QString path, std::optional<QueryMap> query, bool auth)
{
    co_return co_await _sendJson(_uri(path, query), auth, "GET", {}, {}, nullptr);
}

QCoro::Task<QJsonObject> ApiClient::postJson(QString path, QJsonObject body, bool auth)
{
    co_return co_await _sendJson(_uri(path, std::nullopt), auth, "POST",
                                 QJsonDocument(body).toJson(QJsonDocument::Compact), kJson, nullptr);
}

QCoro::Task<QJsonObject> ApiClient::postJsonText(QString path, QByteArray body, bool auth)
{
    co_return co_await _sendJson(_uri(path, std::nullopt), auth, "POST", std::move(body), kJson, nullptr);
}

QCoro::Task<QJsonObject> ApiClient::postMultipart(QByteArray bytes, QueryMap fields, QString filename)
{
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        QHttpPart field;
        field.setRawHeader("Content-Disposition", "form-data; name=" + quotedParameter(it.key()));
        field.setBody(it.value().toUtf8());
        multipart->append(field);
    }
    QHttpPart file;
    file.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=" + quotedParameter(filename));
    file.setRawHeader("Content-Type", "application/octet-stream");
    file.setBody(bytes);
    multipart->append(file);
    co_return co_await _sendJson(_uri(QStringLiteral("/api/v1/posting/generate"), std::nullopt), true, "POST", {}, {},
                                 std::move(multipart));
}

QCoro::Task<QByteArray> ApiClient::getBytes(QString path)
{
    Response response;
    try {
        QNetworkRequest request = baseRequest(_uri(path, std::nullopt));
        const QMap<QByteArray, QByteArray> headers = co_await _headers(true);
        for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
            request.setRawHeader(it.key(), it.value());
        response = co_await _send(request, "GET", {}, nullptr, std::nullopt);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        throw networkFailure();
    }
    if (response.status >= 500)
        throw ApiException(error_text::server, response.status);
    if (response.status == 401 || response.status == 403)
        throw ApiException(error_text::account, response.status);
    if (response.contentType.toLower().contains(kJson)) {
        // An envelope where a file was expected: its own failure, or a failed download.
        _decode(response.status, response.body);
        throw ApiException(QStringLiteral("下载失败"), -1);
    }
    if (response.status >= 200 && response.status < 300)
        co_return response.body;
    throw ApiException(QStringLiteral("下载失败"), response.status);
}

QCoro::Task<qint64> ApiClient::downloadStreaming(QString url, std::function<void(const QByteArray &)> onChunk,
                                                 std::function<void(qint64, qint64)> onProgress)
{
    const bool absolute = url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
    QNetworkRequest request = baseRequest(absolute ? QUrl(url) : _uri(url, std::nullopt));
    request.setRawHeader("Accept", kJson);
    request.setTransferTimeout(int(_limits.downloadStall.count()));
    if (!isAllowedTransport(request.url()))
        throw networkFailure();

    ReplyPtr reply(_network->get(request));
    watchReply(reply.get());

    qint64 received = 0;
    std::exception_ptr callbackFailure;
    // Chunks are handed on as they arrive, once the status says the body is the file.
    auto passOn = [&] {
        QNetworkReply *r = reply.get();
        const std::optional<int> status = httpStatus(r);
        if (callbackFailure || !status || *status < 200 || *status >= 300 || r->bytesAvailable() == 0)
            return;
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        const qint64 total = length.isValid() ? length.toLongLong() : -1;
        const QByteArray chunk = r->readAll();
        try {
            if (onChunk)
                onChunk(chunk);
            received += chunk.size();
            if (onProgress)
                onProgress(received, total);
        } catch (...) {
            callbackFailure = std::current_exception();
            r->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), passOn);

    co_await reply.get();
    passOn(); // whatever arrived together with the end

    if (callbackFailure) {
        try {
            std::rethrow_exception(callbackFailure);
        } catch (const ApiException &) {
            throw;
        } catch (...) {
            throw networkFailure();
        }
    }
    if (failedInTransport(reply.get()))
        throw networkFailure();
    const int status = *httpStatus(reply.get());
    if (status >= 500)
        throw ApiException(error_text::server, status);
    if (status >= 200 && status < 300)
        co_return received;
    if (status == 401 || status == 403)
        throw ApiException(QStringLiteral("无权限下载更新包"), status);
    throw ApiException(QStringLiteral("下载失败"), status);
}
