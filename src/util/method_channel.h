#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

// The answer to one call on a method channel: a value, an error with a code, or "not implemented".
struct MethodResult {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    static MethodResult success(QVariant value = {});
    static MethodResult error(QString code, QString message = {}, QVariant details = {});
    static MethodResult notImplemented();
};

// The answering side refused the call with an error code.
class MethodCallError : public std::runtime_error {
public:
    MethodCallError(QString code, QString message, QVariant details);

    const QString &code() const noexcept { return _code; }
    const QString &message() const noexcept { return _message; }
    const QVariant &details() const noexcept { return _details; }

private:
    QString _code;
    QString _message;
    QVariant _details;
};

// Nobody answers the method on this channel.
class MethodNotImplemented : public std::runtime_error {
public:
    explicit MethodNotImplemented(const QString &method);
};

// A named channel of method calls (a method name and its arguments) inside the process: the
// application calls, and the part that owns the platform object (the runner's window) answers.
// One channel per name for the whole process; used on the UI thread only.
class MethodChannel {
public:
    using Handler = std::function<MethodResult(const QString &method, const QVariant &arguments)>;

    static MethodChannel &named(const QString &name);

    const QString &name() const { return _name; }

    // Replaces the previous handler; without one every call is not implemented.
    void setHandler(Handler handler);

    // The handler's answer, at once.
    MethodResult call(const QString &method, const QVariant &arguments = {}) const;
    // The success value; an error answer throws MethodCallError, a missing one MethodNotImplemented.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

private:
    explicit MethodChannel(QString name) : _name(std::move(name)) {}

    QString _name;
    Handler _handler;
};
