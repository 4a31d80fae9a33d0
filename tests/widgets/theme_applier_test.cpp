/*
 * Checks that a theme choice reaches the whole application: palette, font, style sheet and the
 * fade on shown windows. Each test builds an applier over the fixture's controller and desktop,
 * changes one of them, and reads the result from application-wide state. Controller changes are
 * awaited before their effects are checked.
 */
#include "widgets/theme_applier.h"

#include "support/async.h"
#include "theme/system_appearance.h"
#include "theme/theme_controller.h"
#include "util/preferences.h"
#include "widgets/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The controller holds on to the preferences, so they are declared first and destroyed last. Each
// test's applier is a local and goes before both the controller and the desktop.
struct ThemeApplierTest : ::testing::Test {
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    ThemeController controller{*preferences};
    SystemAppearance desktop;
};

TEST_F(ThemeApplierTest, SystemChoiceFollowsTheDesktopAndAnExplicitOneDoesNot)
{
    // Set before the applier exists, so the dark look must come from its construction, not from a
    // later change.
    desktop.setDark(true);
    ThemeApplier applier(controller, desktop);

    EXPECT_EQ(applier.brightnessInEffect(), Brightness::dark);
    EXPECT_EQ(MacColors::of(nullptr), MacPalette::dark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), MacPalette::dark().windowBackground);

    desktop.setDark(false);
    EXPECT_EQ(MacColors::of(nullptr), MacPalette::light());

    await(controller.setPreference(AppThemePreference::dark));
    EXPECT_EQ(MacColors::of(nullptr), MacPalette::dark());
    // The desktop ends on light, so an applier still following it would fail the dark checks
    // below.
    desktop.setDark(true);
    desktop.setDark(false);
    EXPECT_EQ(MacColors::of(nullptr), MacPalette::dark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), MacPalette::dark().textPrimary);
}

TEST_F(ThemeApplierTest, ThemeButtonOutOfSystemDarkStoresLight)
{
    desktop.setDark(true);
    ThemeApplier applier(controller, desktop);

    // The toggle is passed the brightness in effect: here dark comes from the desktop, with no
    // explicit choice made.
    await(controller.toggleLightDark(applier.brightnessInEffect()));

    EXPECT_EQ(preferences->string(QLatin1String(ThemeController::kPreferenceKey)), QStringLiteral("light"));
    EXPECT_EQ(applier.brightnessInEffect(), Brightness::light);
    EXPECT_EQ(MacColors::of(nullptr), MacPalette::light());
}

TEST_F(ThemeApplierTest, FontScaleResizesTheApplicationText)
{
    ThemeApplier applier(controller, desktop);
    const struct {
        AppFontScale scale;
        int pixels;
    } cases[] = {{AppFontScale::small, 13}, {AppFontScale::medium, 14}, {AppFontScale::large, 16}, {AppFontScale::xLarge, 18}};
    // One applier serves all passes, so each size must replace the one before.
    for (const auto &c : cases) {
        await(controller.setFontScale(c.scale));
        EXPECT_EQ(QApplication::font().pixelSize(), c.pixels);
        EXPECT_EQ(QApplication::font().family(), QString::fromLatin1(AppTheme::kFontFamily));
        EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("font-size: %1px").arg(c.pixels)));
    }
}

TEST_F(ThemeApplierTest, ChangeOfAppearanceFadesTheOldLookOutOfShownWindows)
{
    ThemeApplier applier(controller, desktop);
    // An explicit light start makes the later switch to dark a real change whatever the desktop
    // says.
    await(controller.setPreference(AppThemePreference::light));
    QMainWindow window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    await(controller.setPreference(AppThemePreference::dark));

    // Searches afresh on every call, so no pointer to a deleted label is kept.
    auto curtains = [&] { return window.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(); };
    EXPECT_EQ(curtains(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return curtains() == 0; }, 1000));
}

} // namespace
