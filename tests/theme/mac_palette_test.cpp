/*
 * Checks the two fixed palettes, the blend between them and the reading of the desktop's light or
 * dark preference. Palettes are compared whole or colour by colour; the appearance test feeds
 * hand-made inputs to the static checks, then watches one object's change signal.
 */
#include "theme/mac_palette.h"
#include "theme/system_appearance.h"

#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(MacPaletteTest, LerpRunsFromThisPaletteToTheOther)
{
    const MacPalette &light = MacPalette::light();
    const MacPalette &dark = MacPalette::dark();

    EXPECT_EQ(light.lerp(dark, 0.0), light);
    EXPECT_EQ(light.lerp(dark, 1.0), dark);
    // 245 and 28 meet at 136.5, and the expected 0x88 is 136, so the fraction is dropped and not
    // rounded up.
    const MacPalette halfway = light.lerp(dark, 0.5);
    // 0xF5 towards 0x1C: half of the way, the window is a middle grey.
    EXPECT_EQ(halfway.windowBackground, QColor(0x88, 0x88, 0x8A));
    EXPECT_EQ(halfway.textTertiary, light.textTertiary); // the same in both appearances
}

TEST(MacPaletteTest, WarningsAreQuietGreyInLightAndRedInDark)
{
    EXPECT_EQ(MacPalette::light().danger, MacPalette::light().textSecondary);
    EXPECT_EQ(MacPalette::dark().danger, QColor(0xFF, 0x45, 0x3A));
    // Addresses are compared here, not values: `of` must hand out the shared palettes themselves
    // and no copies.
    EXPECT_EQ(&MacPalette::of(Brightness::dark), &MacPalette::dark());
    EXPECT_EQ(&MacPalette::of(Brightness::light), &MacPalette::light());
}

TEST(SystemAppearanceTest, ReadsTheDesktopsDarkPreference)
{
    QPalette lightDesktop;
    lightDesktop.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    lightDesktop.setColor(QPalette::WindowText, Qt::black);
    QPalette darkDesktop;
    darkDesktop.setColor(QPalette::Window, QColor(0x2A, 0x2A, 0x2A));
    darkDesktop.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));

    EXPECT_FALSE(SystemAppearance::paletteLooksDark(lightDesktop));
    EXPECT_TRUE(SystemAppearance::paletteLooksDark(darkDesktop));
    EXPECT_FALSE(SystemAppearance::portalSchemeIsDark(0));
    EXPECT_TRUE(SystemAppearance::portalSchemeIsDark(1));
    EXPECT_FALSE(SystemAppearance::portalSchemeIsDark(2));

    SystemAppearance system;
    QSignalSpy notified(&system, &SystemAppearance::changed);
    const bool before = system.isDark();
    // Starting from the value already held makes the test independent of the machine's desktop.
    // The first call changes nothing, so the single signal comes from the second.
    system.setDark(before);
    system.setDark(!before);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(system.isDark(), !before);
}

} // namespace
