#pragma once

#include <QString>

#include <stdexcept>

// A rule violation whose message is the finished Chinese sentence shown to the user.
// The ledger, the statement builders, the documents and the screens throw it (or a subclass).
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString &message)
        : std::runtime_error(message.toStdString()), _message(message)
    {
    }

    const QString &message() const noexcept { return _message; }

private:
    QString _message;
};
