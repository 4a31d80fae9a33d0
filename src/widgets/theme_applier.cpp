/*
 * Builds one theme from the user's preference, the desktop's appearance and the text scale, and
 * applies it when it differs from the one shown. The constructor and the signals of both sources
 * lead to applyNow(). When light turns to dark or back, a fading picture of the old look is first
 * laid over the visible windows.
 */
#include "widgets/theme_applier.h"

#include "theme/system_appearance.h"
#include "theme/theme_controller.h"
#include "widgets/app_theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QWidget>

ThemeApplier::ThemeApplier(ThemeController &controller, SystemAppearance &system, QObject *parent)
    : QObject(parent), _controller(controller), _system(system)
{
    connect(&_controller, &ThemeController::changed, this, &ThemeApplier::applyNow);
    connect(&_system, &SystemAppearance::changed, this, [this] {
        // With a fixed light or dark preference the desktop's change has no effect on the theme.
        if (_controller.preference() == AppThemePreference::system)
            applyNow();
    });
    applyNow();
}

Brightness ThemeApplier::brightnessInEffect() const
{
    switch (_controller.preference()) {
    case AppThemePreference::light:
        return Brightness::light;
    case AppThemePreference::dark:
        return Brightness::dark;
    case AppThemePreference::system:
        break;
    }
    return _system.isDark() ? Brightness::dark : Brightness::light;
}

AppTheme ThemeApplier::themeInEffect() const
{
    const Brightness brightness = brightnessInEffect();
    return AppTheme::build(MacPalette::of(brightness), brightness, _controller.textScale());
}

void ThemeApplier::applyNow()
{
    const AppTheme next = themeInEffect();
    const AppTheme *shown = AppTheme::current();
    // A notification that leaves palette and text scale as they were ends here and spares a
    // restyle. At the first call no theme may be current yet, hence the null test.
    if (shown && shown->palette == next.palette && shown->textScale == next.textScale)
        return;
    // Must come before apply(): the pictures are grabbed while the windows still have the old
    // look.
    if (shown && shown->brightness != next.brightness)
        crossFadeVisibleWindows();
    next.apply();
}

// Restyling every widget once per animation frame would stutter on large screens, so the change
// of appearance fades a picture of the old look out over the new one instead.
void ThemeApplier::crossFadeVisibleWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isMinimized() || (window->windowFlags() & Qt::Popup) == Qt::Popup)
            continue;
        auto *curtain = new QLabel(window);
        // Clicks reach the window underneath while the picture fades.
        curtain->setAttribute(Qt::WA_TransparentForMouseEvents);
        curtain->setPixmap(window->grab());
        curtain->setGeometry(window->rect());
        auto *opacity = new QGraphicsOpacityEffect(curtain);
        curtain->setGraphicsEffect(opacity);
        curtain->show();
        curtain->raise();
        auto *fade = new QPropertyAnimation(opacity, "opacity", curtain);
        fade->setDuration(kCrossFadeMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        // Takes the effect and the animation with it, as both are children of the curtain.
        connect(fade, &QPropertyAnimation::finished, curtain, &QObject::deleteLater);
        fade->start();
    }
}
