/*
 * Picks the interface language by comparing languages alone, with the first supported locale as
 * the fallback.
 */
#include "config/ui_locale.h"

QList<QLocale> supportedUiLocales()
{
    // Order matters: a zh_TW device stops at zh_CN, so resolveUiLocale() never returns the zh_Hans
    // entry.
    return {QLocale(QLocale::Chinese, QLocale::China),
            QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::AnyTerritory),
            QLocale(QLocale::English)};
}

QLocale resolveUiLocale(const std::optional<QLocale> &device)
{
    const QList<QLocale> supported = supportedUiLocales();
    if (!device)
        return supported.first();
    // QLocale already reads deprecated language codes as their successors ("iw" as Hebrew).
    for (const QLocale &locale : supported) {
        if (locale.language() == device->language())
            return locale;
    }
    return supported.first();
}
