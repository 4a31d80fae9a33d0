#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

// The colour the widget shows at a point of its own, as drawn now.
inline QColor widgetPixel(QWidget *widget, const QPoint &point)
{
    return widget->grab().toImage().pixelColor(point);
}

// The bottom right corner of a window, inside its frame: the background of the page it shows.
inline QPoint bottomRightInside(const QWidget *widget)
{
    return {widget->width() - 3, widget->height() - 3};
}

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
