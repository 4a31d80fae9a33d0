#pragma once

#include "util/server_error.h"

#include <QString>

#include <optional>
#include <stdexcept>

// The error of every server call: a finished Chinese sentence and an optional code (HTTP status,
// envelope code, -1 for a transport failure, none for a wrapper's own check). The message is passed
// through sanitizeClientFacingText when the exception is made.
class ApiException : public std::runtime_error, public ServerError {
public:
    explicit ApiException(const QString &message, std::optional<int> code = std::nullopt);

    const QString &message() const noexcept override { return _message; }
    std::optional<int> code() const noexcept override { return _code; }

private:
    QString _message;
    std::optional<int> _code;
};
