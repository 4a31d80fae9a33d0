/*
 * Carries method calls by name between two parts of the process. A caller fetches a channel with
 * named, and the answering part installs its handler on the same object. call returns the
 * handler's MethodResult, and invokeMethod turns that into a value or an exception.
 */
#include "util/method_channel.h"

#include <QHash>

#include <memory>

MethodResult MethodResult::success(QVariant value)
{
    MethodResult result;
    result.kind = Kind::success;
    result.value = std::move(value);
    return result;
}

MethodResult MethodResult::error(QString code, QString message, QVariant details)
{
    MethodResult result;
    result.kind = Kind::error;
    result.errorCode = std::move(code);
    result.errorMessage = std::move(message);
    result.errorDetails = std::move(details);
    return result;
}

// A default MethodResult already has the kind notImplemented.
MethodResult MethodResult::notImplemented()
{
    return MethodResult{};
}

// The base is initialized before the members, so what() is built from code and message before they
// are moved away.
MethodCallError::MethodCallError(QString code, QString message, QVariant details)
    : std::runtime_error(QString(code + u' ' + message).toStdString()), _code(std::move(code)), _message(std::move(message)),
      _details(std::move(details))
{
}

MethodNotImplemented::MethodNotImplemented(const QString &method)
    : std::runtime_error(QStringLiteral("method not implemented: %1").arg(method).toStdString())
{
}

// Channels are created on first use and not removed here. Each lives behind a pointer, so returned
// references survive the hash growing.
MethodChannel &MethodChannel::named(const QString &name)
{
    static QHash<QString, std::shared_ptr<MethodChannel>> channels;
    std::shared_ptr<MethodChannel> &channel = channels[name];
    if (!channel)
        channel.reset(new MethodChannel(name));
    return *channel;
}

void MethodChannel::setHandler(Handler handler)
{
    _handler = std::move(handler);
}

MethodResult MethodChannel::call(const QString &method, const QVariant &arguments) const
{
    // A copy: answering may replace the handler.
    const Handler handler = _handler;
    return handler ? handler(method, arguments) : MethodResult::notImplemented();
}

// The throws are stored in the task and surface where it is awaited.
QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    const MethodResult result = call(method, arguments);
    switch (result.kind) {
    case MethodResult::Kind::success:
        co_return result.value;
    case MethodResult::Kind::error:
        throw MethodCallError(result.errorCode, result.errorMessage, result.errorDetails);
    case MethodResult::Kind::notImplemented:
        break;
    }
    throw MethodNotImplemented(method);
}
