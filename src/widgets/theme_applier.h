#pragma once

#include "theme/app_theme_preference.h"

#include <QObject>

class SystemAppearance;
class ThemeController;
struct AppTheme;

// Keeps the application's look in step with the user's choice and, for "system", with the
// desktop: every notification of either rebuilds the theme and applies it at once.
class ThemeApplier : public QObject {
    Q_OBJECT
public:
    static constexpr int kCrossFadeMs = 200;

    ThemeApplier(ThemeController &controller, SystemAppearance &system, QObject *parent = nullptr);

    // Light or dark as the user sees it now (the shell's theme button toggles from it).
    Brightness brightnessInEffect() const;
    AppTheme themeInEffect() const;

    // Applies the theme; done by the constructor and on every change.
    void applyNow();

private:
    void crossFadeVisibleWindows();

    ThemeController &_controller;
    SystemAppearance &_system;
};
