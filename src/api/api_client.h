#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class TokenStore;

using QueryMap = QMap<QString, QString>;

// The one door to the server's REST API. Adds the headers and bearer token, decodes the envelope,
// and turns every failure into ApiException.
class ApiClient {
public:
    ApiClient(QString baseUrl, TokenStore *tokenStore);
    ~ApiClient();

    QCoro::Task<QJsonObject> get(QString path, std::optional<QueryMap> query = std::nullopt, bool auth = true);
    QCoro::Task<QJsonObject> postJson(QString path, QJsonObject body, bool auth = true);
    QCoro::Task<QByteArray> getBytes(QString path);
    QCoro::Task<QJsonObject> postMultipart(QByteArray bytes, QueryMap fields, QString filename);
    QCoro::Task<qint64> downloadStreaming(QString url, std::function<void(const QByteArray &)> onChunk,
                                          std::function<void(qint64 received, qint64 total)> onProgress);

    // An id pasted into a request path, percent-encoded as one segment; none for a blank, "." or ".."
    // id, which the caller refuses with its own message.
    static std::optional<QString> pathSegment(const QString &id);

    const QString &baseUrl() const { return _baseUrl; }

private:
    QUrl _uri(const QString &path, const std::optional<QueryMap> &query) const;

    QString _baseUrl;
    TokenStore *_tokenStore;
    QNetworkAccessManager *_network;
};
