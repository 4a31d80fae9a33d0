#pragma once

#include <QString>

#include <optional>

// The failure of a server call as the wording reads it: the finished Chinese sentence and an optional
// code (HTTP status, envelope code, -1 when the server could not be reached). The server client's
// exception fills it in, so the wording needs no header of the server layer.
class ServerError {
public:
    virtual ~ServerError() = default;

    virtual const QString &message() const noexcept = 0;
    virtual std::optional<int> code() const noexcept = 0;
};
