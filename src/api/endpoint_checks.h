#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The checks the endpoint wrappers share; each fails with an ApiException carrying the wrapper's
// own message.

// The id trimmed and percent-encoded as one path segment; a blank, "." or ".." id is refused with
// `blankMessage` before any request.
QString pathSegmentOrRefuse(const QString &id, const QString &blankMessage);

// The reply's `data` when it is an object; otherwise fails with `message` and `code`.
QJsonObject dataObjectOrFail(const QJsonObject &reply, const QString &message, std::optional<int> code = std::nullopt);
