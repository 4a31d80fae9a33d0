/*
 * Tests how a theme controller loads, changes and passes on the theme choice and the font scale.
 * The controller writes to in-memory preferences and calls a recording window. The tests drive it
 * with `await`, which runs a coroutine to its end, and then compare stored texts, signal counts
 * and recorded window calls.
 */
#include "theme/theme_controller.h"

#include "recording_window_channel.h"
#include "support/async.h"
#include "theme/window_chrome.h"
#include "util/preferences.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kThemeKey = QString::fromLatin1(ThemeController::kPreferenceKey);
const QString kScaleKey = QString::fromLatin1(ThemeController::kFontScaleKey);

// The controller works on the other two members, so it stands last: it is built after them and
// destroyed before them. The tests never load it, so it starts from its defaults, system and
// medium.
struct ThemeControllerTest : ::testing::Test {
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    RecordingWindowChannel window;
    ThemeController controller{*preferences, &window};
};

QVariantMap mode(const char *text)
{
    return {{QStringLiteral("mode"), QString::fromLatin1(text)}};
}

// One row of the load test. An absent text means that its key is never written, which must give
// the same default as an unknown text.
struct StoredChoice {
    std::optional<QString> theme;
    std::optional<QString> scale;
    AppThemePreference expectedPreference;
    AppFontScale expectedScale;
    const char *expectedMode;
};

TEST_F(ThemeControllerTest, LoadReadsOnlyTheExactStoredTextsAndTellsTheWindow)
{
    // Matching is exact in case and spaces: "Dark" and " light" both end as system, and "XLarge"
    // ends as medium.
    const StoredChoice cases[] = {
        {std::nullopt, std::nullopt, AppThemePreference::system, AppFontScale::medium, "system"},
        {QStringLiteral("Dark"), QStringLiteral("medium"), AppThemePreference::system, AppFontScale::medium, "system"},
        {QStringLiteral("dark"), QStringLiteral("xLarge"), AppThemePreference::dark, AppFontScale::xLarge, "dark"},
        {QStringLiteral("light"), QStringLiteral("small"), AppThemePreference::light, AppFontScale::small, "light"},
        {QStringLiteral(" light"), QStringLiteral("XLarge"), AppThemePreference::system, AppFontScale::medium, "system"},
        {QStringLiteral("system"), QStringLiteral("large"), AppThemePreference::system, AppFontScale::large, "system"},
    };
    // Each row gets its own preferences, window and controller, since a value stored for one row
    // would otherwise be read by the next.
    for (const StoredChoice &c : cases) {
        auto prefs = Preferences::createInMemory();
        if (c.theme)
            prefs->setValue(kThemeKey, *c.theme);
        if (c.scale)
            prefs->setValue(kScaleKey, *c.scale);
        RecordingWindowChannel channel;
        ThemeController loaded(*prefs, &channel);
        // Attached before the load, or the signal would be missed. One signal is expected even
        // when the load ends on the defaults.
        QSignalSpy notified(&loaded, &ThemeController::changed);

        await(loaded.load());

        SCOPED_TRACE(c.theme.value_or(QStringLiteral("<absent>")).toStdString());
        EXPECT_EQ(loaded.preference(), c.expectedPreference);
        EXPECT_EQ(loaded.fontScale(), c.expectedScale);
        EXPECT_EQ(notified.count(), 1);
        ASSERT_EQ(channel.calls.size(), 1u);
        EXPECT_EQ(channel.calls[0].first, QStringLiteral("setTheme"));
        EXPECT_EQ(channel.calls[0].second, mode(c.expectedMode));
        // An unreadable stored text is read as the default, never rewritten.
        EXPECT_EQ(prefs->contains(kThemeKey), c.theme.has_value());
        if (c.theme) {
            EXPECT_EQ(prefs->string(kThemeKey), *c.theme);
        }
    }
}

TEST_F(ThemeControllerTest, SettingThePreferenceNotifiesFirstThenStoresThenTellsTheWindow)
{
    std::vector<QString> storedWhenNotified;
    std::vector<size_t> windowCallsWhenNotified;
    // The handler runs inside the change signal and notes the state of that moment, because after
    // the await the order can no longer be seen. An empty text and zero window calls show that
    // neither had been reached yet.
    QObject::connect(&controller, &ThemeController::changed, [&] {
        storedWhenNotified.push_back(preferences->string(kThemeKey));
        windowCallsWhenNotified.push_back(window.calls.size());
    });

    await(controller.setPreference(AppThemePreference::dark));

    EXPECT_EQ(controller.preference(), AppThemePreference::dark);
    EXPECT_EQ(storedWhenNotified, std::vector<QString>{QString()});
    EXPECT_EQ(windowCallsWhenNotified, std::vector<size_t>{0});
    EXPECT_EQ(preferences->string(kThemeKey), QStringLiteral("dark"));
    ASSERT_EQ(window.calls.size(), 1u);
    EXPECT_EQ(window.calls[0].second, mode("dark"));
}

TEST_F(ThemeControllerTest, SettingTheCurrentChoiceAgainDoesNothing)
{
    QSignalSpy notified(&controller, &ThemeController::changed);

    await(controller.setPreference(AppThemePreference::system));
    await(controller.setFontScale(AppFontScale::medium));

    EXPECT_EQ(notified.count(), 0);
    // Choosing the default again must not turn an absent setting into a stored one.
    EXPECT_TRUE(preferences->keys().isEmpty());
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(ThemeControllerTest, ToggleFixesTheOppositeOfTheAppearanceInEffect)
{
    struct Case {
        AppThemePreference from;
        Brightness inEffect;
        const char *stored;
    };
    // The opposite is taken from the brightness passed in: the system choice with dark in effect
    // becomes "light", and with light in effect "dark".
    const Case cases[] = {
        {AppThemePreference::system, Brightness::dark, "light"},
        {AppThemePreference::system, Brightness::light, "dark"},
        {AppThemePreference::dark, Brightness::dark, "light"},
        {AppThemePreference::light, Brightness::light, "dark"},
    };
    for (const Case &c : cases) {
        auto prefs = Preferences::createInMemory();
        RecordingWindowChannel channel;
        ThemeController toggled(*prefs, &channel);
        await(toggled.setPreference(c.from));
        // Starting from dark or light has already told the window once; clearing leaves the
        // toggle's call as the only one counted.
        channel.calls.clear();

        await(toggled.toggleLightDark(c.inEffect));

        EXPECT_EQ(prefs->string(kThemeKey), QString::fromLatin1(c.stored));
        ASSERT_EQ(channel.calls.size(), 1u);
        EXPECT_EQ(channel.calls[0], std::make_pair(QStringLiteral("setTheme"), mode(c.stored)));
    }
}

TEST_F(ThemeControllerTest, FontScaleIsStoredAndScalesTextButTheWindowIsNotTold)
{
    QSignalSpy notified(&controller, &ThemeController::changed);

    await(controller.setFontScale(AppFontScale::xLarge));

    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(preferences->string(kScaleKey), QStringLiteral("xLarge"));
    EXPECT_DOUBLE_EQ(controller.textScale(), 1.25);
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(ThemeControllerTest, ErrorsOfTheWindowAreSwallowed)
{
    window.failing = true;

    EXPECT_NO_THROW(await(controller.setPreference(AppThemePreference::light)));
    EXPECT_NO_THROW(await(WindowChrome::toggleZoom(&window)));
    EXPECT_NO_THROW(await(WindowChrome::toggleZoom(nullptr)));

    EXPECT_EQ(preferences->string(kThemeKey), QStringLiteral("light"));
    // The channel records a call before it throws, so both failed calls are listed, while the zoom
    // without a window adds none.
    ASSERT_EQ(window.calls.size(), 2u);
    EXPECT_EQ(window.calls[1], std::make_pair(QStringLiteral("toggleZoom"), QVariantMap()));

    // Shares the preferences, so it loads the "light" stored above, and must do so with no window
    // to tell.
    ThemeController withoutWindow(*preferences, nullptr);
    EXPECT_NO_THROW(await(withoutWindow.load()));
    EXPECT_EQ(withoutWindow.preference(), AppThemePreference::light);
}

} // namespace
