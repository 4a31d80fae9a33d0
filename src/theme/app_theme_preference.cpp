/*
 * Converts the two appearance choices to and from their stored words, and a text size into a
 * multiplier. Each pair of converters must use the same words, or a saved choice would come back
 * as the default.
 */
#include "theme/app_theme_preference.h"

QString themePreferenceText(AppThemePreference preference)
{
    switch (preference) {
    case AppThemePreference::light:
        return QStringLiteral("light");
    case AppThemePreference::dark:
        return QStringLiteral("dark");
    case AppThemePreference::system:
        // Breaks out to the shared return below, which also answers a value outside the enum.
        break;
    }
    return QStringLiteral("system");
}

AppThemePreference themePreferenceFromText(const QString &text)
{
    if (text == QLatin1String("light"))
        return AppThemePreference::light;
    if (text == QLatin1String("dark"))
        return AppThemePreference::dark;
    return AppThemePreference::system;
}

QString fontScaleText(AppFontScale scale)
{
    switch (scale) {
    case AppFontScale::small:
        return QStringLiteral("small");
    case AppFontScale::large:
        return QStringLiteral("large");
    case AppFontScale::xLarge:
        return QStringLiteral("xLarge");
    case AppFontScale::medium:
        break;
    }
    return QStringLiteral("medium");
}

AppFontScale fontScaleFromText(const QString &text)
{
    if (text == QLatin1String("small"))
        return AppFontScale::small;
    if (text == QLatin1String("large"))
        return AppFontScale::large;
    // The comparison is case-sensitive: "xlarge" matches nothing here and comes back as medium.
    if (text == QLatin1String("xLarge"))
        return AppFontScale::xLarge;
    return AppFontScale::medium;
}

// A base size of 20 becomes 18 at small, 20 at medium, 22.4 at large and 25 at xLarge.
double textScaleFactor(AppFontScale scale)
{
    switch (scale) {
    case AppFontScale::small:
        return 0.9;
    case AppFontScale::large:
        return 1.12;
    case AppFontScale::xLarge:
        return 1.25;
    case AppFontScale::medium:
        break;
    }
    return 1.0;
}
