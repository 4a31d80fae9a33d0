/*
 * Turns unusable ids and replies into ApiExceptions, so the endpoint wrappers need no checks of
 * their own.
 */
#include "api/endpoint_checks.h"

#include "api/api_client.h"
#include "api/api_exception.h"

QString pathSegmentOrRefuse(const QString &id, const QString &blankMessage)
{
    const std::optional<QString> segment = ApiClient::pathSegment(id.trimmed());
    if (!segment)
        throw ApiException(blankMessage);
    return *segment;
}

// Missing, null or array data fails; an empty object passes, leaving its fields to the caller's
// parser.
QJsonObject dataObjectOrFail(const QJsonObject &reply, const QString &message, std::optional<int> code)
{
    const QJsonValue data = reply.value("data");
    if (!data.isObject())
        throw ApiException(message, code);
    return data.toObject();
}
