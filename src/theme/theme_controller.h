#pragma once

#include "theme/app_theme_preference.h"

#include <QCoroTask>
#include <QObject>

class Preferences;
class WindowThemeChannel;

// The user's appearance and text size: kept in the preferences and passed on to the window.
// Listeners hear changed() synchronously, before anything is stored or sent to the window.
class ThemeController : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPreferenceKey = "app_theme_preference";
    static constexpr const char *kFontScaleKey = "app_font_scale";

    // Without a channel the window is simply never told; nothing else changes.
    explicit ThemeController(Preferences &preferences, WindowThemeChannel *windowChannel = nullptr,
                             QObject *parent = nullptr);

    AppThemePreference preference() const { return _preference; }
    AppFontScale fontScale() const { return _fontScale; }
    double textScale() const { return textScaleFactor(_fontScale); }

    // Reads the stored choices, notifies once, then tells the window.
    QCoro::Task<> load();
    QCoro::Task<> setPreference(AppThemePreference preference);
    QCoro::Task<> setFontScale(AppFontScale scale);
    // From the appearance in effect to the explicit opposite one (also out of "system").
    QCoro::Task<> toggleLightDark(Brightness inEffect);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> syncNativeChrome();

    Preferences &_preferences;
    WindowThemeChannel *_windowChannel;
    AppThemePreference _preference = AppThemePreference::system;
    AppFontScale _fontScale = AppFontScale::medium;
};
