#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

// The program's end of the window's "orvane/window_theme" channel: a method name and its
// arguments, answered by the desktop window. A failed call throws.
class WindowThemeChannel {
public:
    static constexpr const char *kName = "orvane/window_theme";

    virtual ~WindowThemeChannel() = default;
    virtual QCoro::Task<> invoke(QString method, QVariantMap arguments) = 0;
};
