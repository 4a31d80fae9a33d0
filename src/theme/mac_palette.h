#pragma once

#include "theme/app_theme_preference.h"

#include <QColor>

// The colour moved from `from` towards `to` by the fraction t, channel by channel.
QColor lerpColor(const QColor &from, const QColor &to, double t);

// The thirteen named colours every screen and control draws with, one set per appearance.
struct MacPalette {
    QColor textPrimary;      // primary text and icons
    QColor textEmphasis;
    QColor textSecondary;    // secondary text and icons
    QColor textTertiary;     // hints, captions, unselected sidebar icons
    QColor textQuaternary;
    QColor outline;          // outline of secondary buttons
    QColor separator;        // dividers and borders of fields, cards and tables
    QColor controlFill;      // fill of text fields, table headers and chips
    QColor windowBackground; // window, page and title bar
    QColor sidebarBackground;
    QColor surface;          // cards, dialogs, table rows
    QColor selectedFill;     // selected sidebar entry and profile footer
    QColor danger;           // warnings and destructive texts

    static const MacPalette &light();
    static const MacPalette &dark();
    static const MacPalette &of(Brightness brightness);

    // Each colour moved from this palette's towards the other's by the fraction t (0..1).
    MacPalette lerp(const MacPalette &other, double t) const;

    bool operator==(const MacPalette &other) const = default;
};
