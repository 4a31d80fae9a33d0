/*
 * Runs the whole shell page on the shared shell fixture and checks how session, theme, window and
 * server state show up in it. Tests either click the real widgets or change the session, then read
 * the current section, the title, the selection and the toast. Requests to the desktop window end
 * up in a recorded list of channel calls, which is polled because they may arrive later than the
 * click. The offline test needs its server reply and the sign-in check done before the shell
 * opens, so that it starts out offline.
 */
#include "ui/shell/shell_page.h"

#include "session/app_session.h"
#include "session/ui_mode_controller.h"
#include "support/shell_fixture.h"
#include "support/widget_screenshot.h"
#include "theme/system_appearance.h"
#include "theme/theme_controller.h"
#include "ui/shell/empty_section_page.h"
#include "ui/shell/mac_shell_scaffold.h"
#include "ui/shell/nav_tile.h"
#include "ui/shell/offline_strip.h"
#include "ui/shell/sidebar_profile_footer.h"
#include "widgets/delayed_tool_tip.h"
#include "widgets/mac_icon_button.h"
#include "widgets/theme_applier.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

using ShellPageTest = ShellFixture;

TEST_F(ShellPageTest, OpensOnTheWorkbenchAndSwitchesSections)
{
    open();
    EXPECT_EQ(shell->current(), QStringLiteral("workbench"));
    EXPECT_EQ(shell->scaffold()->title(), QStringLiteral("工作概览"));
    EXPECT_TRUE(shell->scaffold()->tile(QStringLiteral("workbench"))->isSelected());

    clickEntry(QStringLiteral("ledger_books"));
    EXPECT_EQ(shell->current(), QStringLiteral("ledger_books"));
    EXPECT_EQ(shell->scaffold()->title(), QStringLiteral("账簿查询"));
    ASSERT_TRUE(shell->currentScreen());

    // The entry of the shown section keeps its screen.
    QPointer<QWidget> screen = shell->currentScreen();
    // QPointer turns null when its widget is destroyed, so this comparison fails both if the
    // screen was replaced and if it was deleted.
    clickEntry(QStringLiteral("ledger_books"));
    EXPECT_EQ(shell->currentScreen(), screen.data());

    // The footer and "services" open the profile.
    QTest::mouseClick(shell->scaffold()->footer(), Qt::LeftButton);
    EXPECT_EQ(shell->current(), QStringLiteral("profile"));
    EXPECT_EQ(shell->scaffold()->title(), QStringLiteral("个人中心"));
    EXPECT_TRUE(qobject_cast<SidebarProfileFooter *>(shell->scaffold()->footer())->isSelected());
    EXPECT_FALSE(shell->scaffold()->tile(QStringLiteral("ledger_books"))->isSelected());
    // Going back to the workbench first makes the next step count: "services" has to lead to the
    // profile by itself, not find it already open.
    shell->selectNav(QStringLiteral("workbench"));
    shell->selectNav(QStringLiteral("services"));
    EXPECT_EQ(shell->current(), QStringLiteral("profile"));

    // An unknown key is not refused. It becomes a section with an empty title and the placeholder
    // page, and the old ledger screen is still expected to go.
    shell->selectNav(QStringLiteral("nowhere"));
    EXPECT_EQ(shell->scaffold()->title(), QString());
    auto *empty = qobject_cast<EmptySectionPage *>(shell->currentScreen());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.isNull(); }, 1000)); // left sections drop their screens
}

TEST_F(ShellPageTest, LockedSessionRefusesEverySwitchButThemeAndCollapseStillWork)
{
    open();
    // A lock without a text of its own gives the general notice. The refused click must also leave
    // the selection alone, so the sidebar keeps agreeing with the section shown.
    session.setNavigationLocked(true);
    clickEntry(QStringLiteral("vouchers"));
    EXPECT_EQ(toast(), QStringLiteral("请等待当前操作完成后再离开本页"));
    EXPECT_EQ(shell->current(), QStringLiteral("workbench"));
    EXPECT_TRUE(shell->scaffold()->tile(QStringLiteral("workbench"))->isSelected());
    EXPECT_FALSE(shell->scaffold()->tile(QStringLiteral("vouchers"))->isSelected());

    // Locking again while locked replaces the notice. The old toast is cleared first so that the
    // check can only pass on the new one, and the footer is used to show that the profile is
    // barred like any section.
    session.setNavigationLocked(true, QStringLiteral("正在导入期初余额，请稍候"));
    clearToast();
    QTest::mouseClick(shell->scaffold()->footer(), Qt::LeftButton);
    EXPECT_EQ(toast(), QStringLiteral("正在导入期初余额，请稍候"));
    EXPECT_EQ(shell->current(), QStringLiteral("workbench"));

    QTest::mouseClick(shell->scaffold()->collapseButton(), Qt::LeftButton);
    EXPECT_TRUE(shell->scaffold()->isCollapsed());
    QTest::mouseClick(shell->themeButton(), Qt::LeftButton);
    EXPECT_EQ(theme.preference(), AppThemePreference::dark);

    // The same entry that was refused above now opens, so the refusal came from the lock and left
    // nothing behind.
    session.setNavigationLocked(false);
    clickEntry(QStringLiteral("vouchers"));
    EXPECT_EQ(shell->current(), QStringLiteral("vouchers"));
}

TEST_F(ShellPageTest, CompanyChipFollowsTheCompanyAndPeriod)
{
    open();
    // The chip exists only while a company is selected, so a caller has to expect null, both
    // before the first choice and after the company is cleared at the end.
    EXPECT_EQ(shell->companyChip(), nullptr);
    session.selectCompany(company(QStringLiteral("杭州示例科技有限公司")));
    session.setPeriod(QStringLiteral("2024-03"));
    ASSERT_TRUE(shell->companyChip());
    EXPECT_EQ(shell->companyChip()->text(), QStringLiteral("杭州示例科技有限公司 · 2024-03"));
    session.setPeriod(QStringLiteral("2024-04"));
    EXPECT_EQ(shell->companyChip()->text(), QStringLiteral("杭州示例科技有限公司 · 2024-04"));
    session.selectCompany(std::nullopt);
    EXPECT_EQ(shell->companyChip(), nullptr);
}

TEST_F(ShellPageTest, ThemeButtonSwitchesFromTheAppearanceInEffect)
{
    ThemeApplier applier(theme, system);
    system.setDark(true); // "system" on a dark desktop
    open();
    // The button offers the opposite of the look in effect, not of the stored preference. With the
    // preference on "system" and a dark desktop it shows the sun, and one click stores "light".
    EXPECT_EQ(shell->themeButton()->icon(), MacIcon::sun);
    EXPECT_EQ(shell->themeButton()->toolTip(), QStringLiteral("切换到白天模式"));
    EXPECT_EQ(DelayedToolTip::delayOf(shell->themeButton()), 400);

    QTest::mouseClick(shell->themeButton(), Qt::LeftButton);
    // This has to be an ASSERT: back() on an empty list below would be undefined.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windowChannel.calls.empty(); }, 2000));
    EXPECT_EQ(preferences->string(ThemeController::kPreferenceKey), QStringLiteral("light"));
    EXPECT_EQ(windowChannel.calls.back().first, QStringLiteral("setTheme"));
    EXPECT_EQ(windowChannel.calls.back().second.value("mode").toString(), QStringLiteral("light"));
    // The icon flips only once the new look is in effect, which may be later than the stored
    // preference, so it is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->themeButton()->icon() == MacIcon::moon; }, 2000));
    EXPECT_EQ(shell->themeButton()->toolTip(), QStringLiteral("切换到夜间模式"));
    AppTheme::light().apply();
}

TEST_F(ShellPageTest, DoubleClickOnTheTitleAsksTheWindowToZoom)
{
    open();
    QTest::mouseDClick(shell->scaffold()->zoomAreas().last(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windowChannel.calls.empty(); }, 2000));
    EXPECT_EQ(windowChannel.calls.back().first, QStringLiteral("toggleZoom"));
}

TEST_F(ShellPageTest, OfflineStripRetriesTheServerAndGoesAwayOnceOnline)
{
    // A server error on the user request, not a refused sign-in, is what puts the session into
    // offline mode here.
    server->on("GET", "/api/v1/user/info", TestReply::failure(500, QStringLiteral("服务器异常"), 500));
    await(auth.bootstrap());
    ASSERT_TRUE(auth.offline());
    open();
    ASSERT_TRUE(shell->offlineStrip());
    EXPECT_TRUE(shell->offlineStrip()->isVisible());
    EXPECT_EQ(shell->offlineStrip()->text(),
              QStringLiteral("当前离线：本地做账可用；智能分录、改密等需联网。点击可重试连接"));
    EXPECT_EQ(qobject_cast<SidebarProfileFooter *>(shell->scaffold()->footer())->status(), QStringLiteral("离线模式"));

    // This reply takes the place of the failing one for the same route, so the retry started by
    // the click succeeds. The strip is then removed, not just hidden: its accessor returns null.
    server->on("GET", "/api/v1/user/info",
              TestReply::envelope(QJsonObject{
                  {"uid", 9}, {"nickname", "王会计"}, {"phone", "13800000009"}, {"email", "u9@example.cn"}}));
    QTest::mouseClick(shell->offlineStrip(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth.offline(); }, 5000));
    EXPECT_EQ(shell->offlineStrip(), nullptr);
    EXPECT_EQ(qobject_cast<SidebarProfileFooter *>(shell->scaffold()->footer())->status(), QStringLiteral("个人中心"));
    EXPECT_EQ(qobject_cast<SidebarProfileFooter *>(shell->scaffold()->footer())->name(), QStringLiteral("王会计"));
}

TEST_F(ShellPageTest, ScreenshotsInLightAndDark)
{
    open();
    session.selectCompany(company(QStringLiteral("杭州示例科技有限公司")));
    session.setPeriod(QStringLiteral("2024-03"));
    for (const AppTheme &look : {AppTheme::light(), AppTheme::dark()}) {
        look.apply();
        const QString suffix = look.isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        // Gives the window time to repaint in the new look before a pixel is read from its corner
        // and the picture is taken.
        QTest::qWait(50);
        EXPECT_EQ(widgetPixel(&window, bottomRightInside(&window)), look.palette.windowBackground) << look.isDark();
        saveWidgetScreenshot(&window, QStringLiteral("shell") + suffix);
        // Each look collapses and expands once, so the second look starts from an expanded sidebar
        // again. The waits run past the animation; a picture taken earlier would show a
        // half-closed sidebar.
        QTest::mouseClick(shell->scaffold()->collapseButton(), Qt::LeftButton);
        QTest::qWait(MacShellScaffold::kCollapseMs + 100);
        EXPECT_TRUE(shell->scaffold()->isCollapsed());
        saveWidgetScreenshot(&window, QStringLiteral("shell_collapsed") + suffix);
        QTest::mouseClick(shell->scaffold()->collapseButton(), Qt::LeftButton);
        QTest::qWait(MacShellScaffold::kCollapseMs + 100);
        EXPECT_FALSE(shell->scaffold()->isCollapsed());
    }
    AppTheme::light().apply();
}

} // namespace
