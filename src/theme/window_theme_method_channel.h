#pragma once

#include "theme/window_theme_channel.h"

// The window-theme channel as the process's own method channel "orvane/window_theme", which the
// runner's main window answers.
class WindowThemeMethodChannel final : public WindowThemeChannel {
public:
    QCoro::Task<> invoke(QString method, QVariantMap arguments) override;
};
