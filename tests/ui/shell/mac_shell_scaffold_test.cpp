/*
 * Drives the frame widgets of the shell with synthetic mouse and help events and checks what they
 * show. A fixture puts one scaffold into a visible window, with a sidebar action and a footer
 * builder that logs its calls, so a test can follow a click from the widget to its signal, or
 * through a collapse and back. Selection is set by the test itself, in the place of the owning
 * page. Two tests work without that window: one pins the table of sections, the other the rules by
 * which the footer picks its name, status and tooltip.
 */
#include "ui/shell/mac_shell_scaffold.h"
#include "ui/shell/nav_tile.h"
#include "ui/shell/shell_sections.h"
#include "ui/shell/sidebar_profile_footer.h"
#include "widgets/app_theme.h"
#include "widgets/delayed_tool_tip.h"
#include "widgets/elided_label.h"
#include "widgets/mac_icon_button.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

struct MacShellScaffoldTest : ::testing::Test {
    QMainWindow window;
    MacShellScaffold *scaffold = nullptr;
    MacIconButton *action = nullptr;
    QList<bool> footerBuilds;

    void SetUp() override
    {
        AppTheme::light().apply();
        scaffold = new MacShellScaffold(QStringLiteral("Orvane财务智能体"), shell_sections::navItems());
        action = new MacIconButton(MacIcon::moon, 16, QStringLiteral("切换到夜间模式"));
        scaffold->setSidebarAction(action);
        // footerBuilds records the state the builder was asked for, in order. The collapse test
        // compares the whole list, so after one collapse it must hold exactly false, then true; an
        // extra rebuild would show up as a third entry.
        scaffold->setFooterBuilder([this](bool collapsed) {
            footerBuilds << collapsed;
            auto *footer = new SidebarProfileFooter;
            footer->setCollapsed(collapsed);
            return footer;
        });
        // QMainWindow takes ownership here, so the scaffold, its tiles and the action go away with
        // window and need no delete.
        window.setCentralWidget(scaffold);
        window.resize(1200, 760);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST(ShellSectionsTest, FourteenSectionsInOrderWithTheirTitles)
{
    // The two lists run in parallel, so order matters in both: "reports" is ninth here and 财务报表 is
    // ninth among the labels. A new section needs an entry at the same position in each.
    const QStringList keys = {"workbench",     "companies",       "posting",      "vouchers", "assets",
                              "month_close",   "subject_balance", "ledger_books", "reports",  "bank_flow",
                              "bank_receipts", "invoices",        "declare",      "settings"};
    const QStringList labels = {"工作概览", "企业管理", "智能分录", "凭证管理", "资产管理", "结转结账", "科目余额",
                                "账簿查询", "财务报表", "银行流水", "银行回单", "智能开票", "智能申报", "系统设置"};
    QStringList shownKeys, shownLabels;
    for (const MacNavItem &item : shell_sections::navItems()) {
        shownKeys << item.key;
        shownLabels << item.label;
        EXPECT_EQ(shell_sections::titleFor(item.key), item.label);
    }
    EXPECT_EQ(shownKeys, keys);
    EXPECT_EQ(shownLabels, labels);
    // The profile has a title without being one of the navigation entries, and an unknown key
    // gives an empty string instead of a fallback title.
    EXPECT_EQ(shell_sections::titleFor(QStringLiteral("profile")), QStringLiteral("个人中心"));
    EXPECT_EQ(shell_sections::titleFor(QStringLiteral("nowhere")), QString());
}

TEST_F(MacShellScaffoldTest, ClickingAnEntryReportsItsKeyAndSelectionFollowsTheCaller)
{
    QSignalSpy selected(scaffold, &MacShellScaffold::navSelected);
    QTest::mouseClick(scaffold->tile(QStringLiteral("vouchers")), Qt::LeftButton);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().at(0).toString(), QStringLiteral("vouchers"));
    // Selection belongs to the caller, which may refuse the switch.
    EXPECT_FALSE(scaffold->tile(QStringLiteral("vouchers"))->isSelected());

    scaffold->setSelectedKey(QStringLiteral("vouchers"));
    EXPECT_TRUE(scaffold->tile(QStringLiteral("vouchers"))->isSelected());
    EXPECT_FALSE(scaffold->tile(QStringLiteral("workbench"))->isSelected());
    const MacPalette &colors = MacPalette::light();
    EXPECT_EQ(scaffold->tile(QStringLiteral("vouchers"))->iconColor(), colors.textPrimary);
    EXPECT_EQ(scaffold->tile(QStringLiteral("workbench"))->iconColor(), colors.textTertiary);
    EXPECT_EQ(scaffold->tile(QStringLiteral("workbench"))->labelColor(), colors.textSecondary);
}

TEST_F(MacShellScaffoldTest, CollapsingNarrowsTheSidebarAndMovesTheActionIntoTheTitleBar)
{
    EXPECT_EQ(scaffold->sidebar()->width(), MacShellScaffold::kExpandedWidth);
    EXPECT_TRUE(scaffold->sidebar()->isAncestorOf(action));
    EXPECT_EQ(scaffold->collapseButton()->toolTip(), QStringLiteral("收起侧栏"));
    EXPECT_EQ(DelayedToolTip::delayOf(scaffold->collapseButton()), 400);
    // One tile is followed through both states: no tooltip while its label is readable, the label
    // as tooltip once the sidebar is narrow, and none again after expanding.
    NavTile *tile = scaffold->tile(QStringLiteral("reports"));
    EXPECT_TRUE(tile->toolTip().isEmpty());

    QTest::mouseClick(scaffold->collapseButton(), Qt::LeftButton);
    EXPECT_TRUE(scaffold->isCollapsed());
    // The collapsed state is set as soon as the click returns, but the width may take a while to
    // arrive, so it is polled before the positions below are checked.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return scaffold->sidebar()->width() == MacShellScaffold::kCollapsedWidth; }, 3000));
    EXPECT_TRUE(scaffold->titleBar()->isAncestorOf(action));
    EXPECT_TRUE(action->isVisible());
    EXPECT_LT(action->x(), scaffold->titleBar()->width() / 2);
    EXPECT_EQ(scaffold->collapseButton()->toolTip(), QStringLiteral("展开侧栏"));
    EXPECT_EQ(tile->toolTip(), QStringLiteral("财务报表"));
    EXPECT_EQ(DelayedToolTip::delayOf(tile), 300);
    EXPECT_EQ(footerBuilds, (QList<bool>{false, true}));

    QTest::mouseClick(scaffold->collapseButton(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return scaffold->sidebar()->width() == MacShellScaffold::kExpandedWidth; }, 3000));
    EXPECT_TRUE(scaffold->sidebar()->isAncestorOf(action));
    EXPECT_TRUE(action->isVisible());
    EXPECT_TRUE(tile->toolTip().isEmpty());
}

// At every text size the product name above the sidebar reads whole: shown whole, or, where the
// larger sizes cut it, whole in the tooltip the pointer brings.
TEST_F(MacShellScaffoldTest, TheProductNameReadsWholeAtEveryTextSize)
{
    auto *name = scaffold->findChild<ElidedLabel *>(QStringLiteral("shellAppTitle"));
    ASSERT_TRUE(name);
    for (const AppFontScale scale : {AppFontScale::small, AppFontScale::medium, AppFontScale::large, AppFontScale::xLarge}) {
        SCOPED_TRACE(fontScaleText(scale).toStdString());
        AppTheme::light(textScaleFactor(scale)).apply();
        // A tooltip left over from the previous size would satisfy the visibility check below, so
        // it must be gone before the next hover.
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QToolTip::isVisible(); }, 2000));
        const QPoint at = name->rect().center();
        // Sending the help event directly stands in for a resting pointer. The checks below do not
        // wait, so the tooltip has to be up by the time sendEvent returns.
        QHelpEvent hover(QEvent::ToolTip, at, name->mapToGlobal(at));
        QApplication::sendEvent(name, &hover);
        if (name->isElided()) {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), QStringLiteral("Orvane财务智能体"));
        } else {
            EXPECT_EQ(name->shownText(), QStringLiteral("Orvane财务智能体"));
        }
    }
    // The theme outlives this test, so the default text size is put back for the tests that run
    // after it.
    AppTheme::light().apply();
}

TEST_F(MacShellScaffoldTest, DoubleClickOnTheEmptyStripsAndTitlesAsksForZoom)
{
    QSignalSpy zoom(scaffold, &MacShellScaffold::zoomRequested);
    // One request per area brings the count to four. The double click on a tile afterwards must
    // leave it at four: entries do not pass the gesture on to the strip behind them.
    for (QWidget *area : scaffold->zoomAreas())
        QTest::mouseDClick(area, Qt::LeftButton);
    EXPECT_EQ(zoom.size(), 4);
    QTest::mouseDClick(scaffold->tile(QStringLiteral("reports")), Qt::LeftButton);
    EXPECT_EQ(zoom.size(), 4);
}

TEST(SidebarProfileFooterTest, NameAndStatusFollowTheAccount)
{
    UserInfo user;
    // The first of nickname, phone and e-mail that is not blank wins, after trimming. In the
    // second case the nickname is only spaces, so " 13800000000 " is used and comes out as
    // "13800000000"; with all three empty the generic title remains.
    const struct {
        const char *nickname, *phone, *email, *name;
    } cases[] = {
        {"王会计", "13800000000", "a@b.cn", "王会计"},
        {"  ", " 13800000000 ", "a@b.cn", "13800000000"},
        {"", "", "a@b.cn", "a@b.cn"},
        {"", "", "", "个人中心"},
    };
    for (const auto &c : cases) {
        user.nickname = QString::fromUtf8(c.nickname);
        user.phone = QString::fromUtf8(c.phone);
        user.email = QString::fromUtf8(c.email);
        EXPECT_EQ(SidebarProfileFooter::nameFor(user), QString::fromUtf8(c.name));
    }
    EXPECT_EQ(SidebarProfileFooter::nameFor(std::nullopt), QStringLiteral("个人中心"));

    SidebarProfileFooter footer;
    user.nickname = QStringLiteral("王会计");
    // The second argument means offline. Expanded, the footer needs no tooltip; collapsed, the
    // tooltip gives the offline notice first and the account's name only when online.
    footer.setAccount(user, true);
    EXPECT_EQ(footer.status(), QStringLiteral("离线模式"));
    EXPECT_TRUE(footer.toolTip().isEmpty());
    footer.setCollapsed(true);
    EXPECT_EQ(footer.toolTip(), QStringLiteral("离线模式"));
    footer.setAccount(user, false);
    EXPECT_EQ(footer.status(), QStringLiteral("个人中心"));
    EXPECT_EQ(footer.toolTip(), QStringLiteral("王会计"));
}

} // namespace
