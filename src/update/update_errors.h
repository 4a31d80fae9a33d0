#pragma once

#include "api/api_exception.h"

#include <QString>

// The sentences an update attempt can end with, shared by the service and the installers.
namespace update_text {
inline const QString noAddress = QStringLiteral("下载地址为空");
inline const QString verifyFailed = QStringLiteral("更新包校验失败，请稍后重试");
inline const QString saveFailed = QStringLiteral("下载失败");
inline const QString manualInstall = QStringLiteral("已打开安装包，请将应用拖到「应用程序」后重新打开");
inline const QString copyFailed = QStringLiteral("自动安装失败，已打开安装包，请手动拖到「应用程序」");
// Where the package is opened for the user to install (not macOS).
inline const QString openedPackage = QStringLiteral("已打开安装包，请按提示完成安装后重新打开");
inline QString savedPackage(const QString &path)
{
    return QStringLiteral("无法打开安装包，已保存到 ") + path + QStringLiteral("，请手动安装");
}
} // namespace update_text

// An update attempt that ended on this machine (no address, a package that failed its check, a
// package left for a manual install): code -1 like a transport failure, but its sentence is what
// the user reads, never "需要联网".
class UpdateFailure : public ApiException {
public:
    explicit UpdateFailure(const QString &message) : ApiException(message, -1) {}
};
