#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Saves a picture of the widget as <name>.png under ORVANE_SCREENSHOT_DIR, when that is set, so
// a person can look at what the tests drew. Returns the path, or an empty text.
inline QString saveWidgetScreenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return {};
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    return widget->grab().save(path) ? path : QString();
}
