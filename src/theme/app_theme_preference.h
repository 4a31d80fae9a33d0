#pragma once

#include <QString>

// The user's choice of appearance, stored as "system", "light" or "dark".
enum class AppThemePreference { system, light, dark };

// The user's choice of text size, stored as "small", "medium", "large" or "xLarge".
enum class AppFontScale { small, medium, large, xLarge };

// The appearance actually in effect once "system" is resolved.
enum class Brightness { light, dark };

QString themePreferenceText(AppThemePreference preference);
// Exactly "light" or "dark"; any other text, absent included, is the system appearance.
AppThemePreference themePreferenceFromText(const QString &text);

QString fontScaleText(AppFontScale scale);
// Exactly "small", "large" or "xLarge"; any other text, absent included, is medium.
AppFontScale fontScaleFromText(const QString &text);

// Factor applied to every text size of the program.
double textScaleFactor(AppFontScale scale);
