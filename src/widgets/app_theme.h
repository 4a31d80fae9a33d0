#pragma once

#include "theme/mac_palette.h"

#include <QFont>
#include <QPalette>
#include <QString>

// One complete look of the program: a palette, its brightness and the user's text scale.
// apply() makes it the look of every widget of the application.
struct AppTheme {
    static constexpr const char *kFontFamily = "Noto Sans CJK SC";
    static constexpr const char *kMonospaceFamily = "Noto Sans Mono CJK SC";
    static constexpr double kBodyTextSize = 14;

    MacPalette palette;
    Brightness brightness = Brightness::light;
    double textScale = 1.0;

    static AppTheme light(double textScale = 1.0) { return build(MacPalette::light(), Brightness::light, textScale); }
    static AppTheme dark(double textScale = 1.0) { return build(MacPalette::dark(), Brightness::dark, textScale); }
    static AppTheme build(const MacPalette &palette, Brightness brightness, double textScale);

    bool isDark() const { return brightness == Brightness::dark; }
    // Text and spinners on a textPrimary fill.
    QColor onPrimary() const;
    QColor toastBackground() const;
    QColor toastText() const;

    // A font of the program's family at the given size (before the text scale) and weight.
    QFont font(double size, QFont::Weight weight = QFont::Normal) const;
    QFont monospaceFont(double size, QFont::Weight weight = QFont::Normal) const;
    // Sizes in the style sheet and in fonts: the size times the text scale, in whole pixels.
    int scaledPixels(double size) const;

    QPalette qtPalette() const;
    QString styleSheet() const;

    // Palette, font and style sheet of the whole application; widgets repaint at once.
    void apply() const;
    // The theme last applied, or nullptr before the first apply().
    static const AppTheme *current();
    // The theme in effect: the one applied, or the light one when none was.
    static const AppTheme &inEffect();
};

// The palette every screen and control draws with: the one of the theme in effect.
struct MacColors {
    static const MacPalette &of(const class QWidget *context);
};

// Shorthand for the controls: a font of the theme in effect.
QFont appFont(double size, QFont::Weight weight = QFont::Normal);
