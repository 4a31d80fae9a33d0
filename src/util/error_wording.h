#pragma once

#include <QString>

#include <exception>

// What the user reads when something goes wrong. All are pure functions of their arguments.

// The sentences the server layer and the wording share.
namespace error_text {
inline const QString network = QStringLiteral("网络异常，请检查网络后重试");
inline const QString networkLater = QStringLiteral("网络异常，请稍后重试");
inline const QString server = QStringLiteral("服务器异常，请稍后重试");
inline const QString account = QStringLiteral("账号或密码错误");
inline const QString verificationCode = QStringLiteral("验证码错误或已过期");
inline const QString operationFailed = QStringLiteral("操作失败，请稍后重试");
} // namespace error_text

// Cleans a server text before it can reach the screen: removes the upstream tax-data service's
// brand, tidies the punctuation its removal leaves, and points "开通" requests at our support.
QString sanitizeClientFacingText(const QString &text);

// One short Chinese sentence for any error: a ServerError (the server client's exception) by its
// code and text, anything else as a failure of the transport.
QString friendlyAuthMessage(const std::exception &error);
QString friendlyAuthMessage(const std::exception_ptr &error);

// For features that need the server: "需要联网才能使用<action>" when the error means the server could
// not be reached, otherwise friendlyAuthMessage.
QString friendlyNetworkRequired(const std::exception &error, const QString &action);
QString friendlyNetworkRequired(const std::exception_ptr &error, const QString &action);

// Whether the error means that the server could not be reached.
bool isNetworkException(const std::exception &error);
bool isNetworkException(const std::exception_ptr &error);

// The error's text as a screen shows it after a prefix or on its message line: the message of a
// ServerError or UserError, the displayText of a WordedError (a database failure by its kind); for
// anything else a Chinese sentence of its kind, never the library's own text or a type name.
QString errorDisplayText(const std::exception &error);
QString errorDisplayText(const std::exception_ptr &error);
