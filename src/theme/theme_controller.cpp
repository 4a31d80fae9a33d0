/*
 * Holds the chosen appearance and text size, restores them from the preferences and saves each
 * change. The setters compare with the fields, so load() belongs before them: with "dark" stored
 * but not yet loaded, choosing system would look unchanged and not be saved.
 */
#include "theme/theme_controller.h"

#include "theme/window_theme_channel.h"
#include "util/preferences.h"

// Neither the preferences nor the channel is owned; both must outlive the controller.
ThemeController::ThemeController(Preferences &preferences, WindowThemeChannel *windowChannel, QObject *parent)
    : QObject(parent), _preferences(preferences), _windowChannel(windowChannel)
{
}

QCoro::Task<> ThemeController::load()
{
    _preference = themePreferenceFromText(_preferences.string(QLatin1String(kPreferenceKey)));
    _fontScale = fontScaleFromText(_preferences.string(QLatin1String(kFontScaleKey)));
    Q_EMIT changed();
    co_await syncNativeChrome();
}

QCoro::Task<> ThemeController::setPreference(AppThemePreference preference)
{
    if (preference == _preference)
        co_return;
    _preference = preference;
    Q_EMIT changed();
    _preferences.setValue(QLatin1String(kPreferenceKey), themePreferenceText(preference));
    co_await syncNativeChrome();
}

QCoro::Task<> ThemeController::setFontScale(AppFontScale scale)
{
    if (scale == _fontScale)
        co_return;
    _fontScale = scale;
    Q_EMIT changed();
    // The text size is not sent to the window, so nothing is awaited after storing it.
    _preferences.setValue(QLatin1String(kFontScaleKey), fontScaleText(scale));
}

QCoro::Task<> ThemeController::toggleLightDark(Brightness inEffect)
{
    co_await setPreference(inEffect == Brightness::dark ? AppThemePreference::light : AppThemePreference::dark);
}

QCoro::Task<> ThemeController::syncNativeChrome()
{
    if (!_windowChannel)
        co_return;
    QVariantMap arguments;
    // The window gets the choice itself, "system" included, not the light or dark it resolves to.
    arguments.insert(QString::fromLatin1("mode"), themePreferenceText(_preference));
    try {
        co_await _windowChannel->invoke(QString::fromLatin1("setTheme"), arguments);
    } catch (...) {
        // Without a window that answers, the program works on and the window keeps its look.
    }
}
