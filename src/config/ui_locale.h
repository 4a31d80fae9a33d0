#pragma once

#include <QList>
#include <QLocale>

#include <optional>

// The locales the program speaks, in order: zh_CN, zh_Hans, en.
QList<QLocale> supportedUiLocales();

// The first supported locale whose language is the device's (country and script are not compared,
// so every Chinese device gets zh_CN); zh_CN for no device locale and for any other language.
QLocale resolveUiLocale(const std::optional<QLocale> &device);
