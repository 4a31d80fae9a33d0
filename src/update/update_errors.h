#pragma once

#include <QString>

// The sentences an update attempt can end with, shared by the service and the installers.
namespace update_text {
inline const QString noAddress = QStringLiteral("下载地址为空");
inline const QString verifyFailed = QStringLiteral("更新包校验失败，请稍后重试");
inline const QString saveFailed = QStringLiteral("下载失败");
inline const QString manualInstall = QStringLiteral("已打开安装包，请将应用拖到「应用程序」后重新打开");
inline const QString copyFailed = QStringLiteral("自动安装失败，已打开安装包，请手动拖到「应用程序」");
} // namespace update_text
