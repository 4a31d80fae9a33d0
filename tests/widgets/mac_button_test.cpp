/*
 * Checks how a MacButton behaves and looks: when it can be pressed, what it draws while busy, how
 * large it becomes in a layout, and where its focus goes when it is disabled. The tests apply a
 * theme before they build a button, since sizes and colours depend on it, and those that change to
 * another theme scale set the light one again. Laid-out sizes are read only after the host is
 * shown and pending events are handled. Colours are judged from grabbed pictures with a tolerance,
 * so exact pixels don't matter.
 */
#include "widgets/mac_button.h"

#include "widgets/app_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Written out by hand: a new style is covered by the enabling test only once it is added here.
const MacButtonStyle kAllStyles[] = {MacButtonStyle::primary, MacButtonStyle::secondary, MacButtonStyle::surface,
                                     MacButtonStyle::plain};

// Whether any pixel of the image inside `box` is close to `color`.
bool hasPixelNear(const QImage &image, const QRect &box, const QColor &color)
{
    // The bottom and right of a QRect are its last row and column, so both loops include them: a
    // box at 72 that is 16 wide covers 72 to 87. The box must lie inside the image.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by up to 39, which lets blended edges of thin strokes and
            // letters count: 216 matches 255, while 215 does not.
            if (std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
                std::abs(c.blue() - color.blue()) < 40)
                return true;
        }
    return false;
}

// Goes through all 16 combinations of style, action and loading with a fresh button each, so no
// state carries over from one to the next.
TEST(MacButtonTest, EnabledOnlyWithAnActionAndNotLoading)
{
    AppTheme::light().apply();
    for (MacButtonStyle style : kAllStyles) {
        for (bool withAction : {false, true}) {
            for (bool loading : {false, true}) {
                MacButton button(QStringLiteral("登录"), style);
                int pressed = 0;
                if (withAction)
                    button.setOnPressed([&] { ++pressed; });
                button.setLoading(loading);
                button.resize(button.sizeHint());
                button.show();

                // The click is sent whatever the state; a disabled widget ignores it, which is why
                // the count must stay 0 there and be exactly 1 otherwise.
                QTest::mouseClick(&button, Qt::LeftButton);

                SCOPED_TRACE(testing::Message() << "style " << int(style) << " action " << withAction << " loading " << loading);
                const bool enabled = withAction && !loading;
                EXPECT_EQ(button.isEnabled(), enabled);
                EXPECT_EQ(pressed, enabled ? 1 : 0);
                // Only a busy button that is not plain trades its caption for the spinner.
                EXPECT_EQ(button.showsSpinner(), loading && style != MacButtonStyle::plain);
            }
        }
    }
}

TEST(MacButtonTest, LoadingPrimaryDrawsTheSpinnerInTheOnPrimaryColour)
{
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        theme.apply();
        MacButton button(QStringLiteral("获取验证码"), MacButtonStyle::primary);
        // Without an action the button would be disabled, and the idle picture would not show the
        // normal caption.
        button.setOnPressed([] {});
        button.setFixedButtonHeight(44);
        button.resize(160, 44);
        const QImage idle = button.grab().toImage();
        button.setLoading(true);
        // Runs the event loop for a moment, so that updates and timers started by the loading
        // state are handled before the second picture.
        QTest::qWait(60);
        const QImage busy = button.grab().toImage();

        // The button is 160 by 44, so its centre is at 80, 22 and this box of 16 covers x 72 to 87
        // and y 14 to 29. The caption box below ends at x 67, clear of it. Both must be moved if
        // the size changes.
        const QRect spinner(80 - 8, 22 - 8, 16, 16);
        const QRect captionEdge(48, 12, 20, 20); // inside the caption, left of the spinner
        EXPECT_TRUE(hasPixelNear(busy, spinner, theme.onPrimary()));
        // Proves that the box does hit the caption when idle; without this, the next check could
        // pass merely because the box missed the text.
        EXPECT_TRUE(hasPixelNear(idle, captionEdge, theme.onPrimary()));
        EXPECT_FALSE(hasPixelNear(busy, captionEdge, theme.onPrimary()));
    }
}

TEST(MacButtonTest, HeightsByStyle)
{
    AppTheme::light().apply();
    struct Case {
        MacButtonStyle style;
        std::optional<int> height;
        int expectedMinimum;
        // When true the height must equal the expected one; when false that is only a lower bound.
        bool exact;
    };
    const Case cases[] = {
        {MacButtonStyle::primary, std::nullopt, 40, false},  {MacButtonStyle::secondary, std::nullopt, 40, false},
        {MacButtonStyle::surface, std::nullopt, 44, false},  {MacButtonStyle::primary, 43, 43, true},
        {MacButtonStyle::secondary, 43, 43, true},           {MacButtonStyle::surface, 43, 43, true},
        {MacButtonStyle::plain, 44, 44, false},
    };
    for (const Case &c : cases) {
        QWidget host;
        auto *row = new QHBoxLayout(&host);
        auto *button = new MacButton(QStringLiteral("保存"), c.style);
        button->setFixedButtonHeight(c.height);
        row->addWidget(button);
        // The host is taller than the buttons need, so a button set to 43 has to resist being
        // stretched by the layout.
        host.resize(300, 120);
        host.show();
        QCoreApplication::processEvents();

        SCOPED_TRACE(int(c.style));
        EXPECT_GE(button->height(), c.expectedMinimum);
        if (c.exact) {
            EXPECT_EQ(button->height(), c.expectedMinimum);
        }
        // Holds in every case, though the caption is only two characters long.
        EXPECT_GE(button->width(), 64);
    }
}

TEST(MacButtonTest, ExpandTakesTheFullWidthAndCaptionFollowsTheTextScale)
{
    AppTheme::light().apply();
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    // With the layout's margins gone, the full width is exactly the host's 420.
    row->setContentsMargins(0, 0, 0, 0);
    auto *wide = new MacButton(QStringLiteral("登录"), MacButtonStyle::primary);
    wide->setExpand(true);
    row->addWidget(wide);
    host.resize(420, 80);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(wide->width(), 420);

    MacButton caption(QStringLiteral("下一步"), MacButtonStyle::secondary);
    const int normalWidth = caption.sizeHint().width();
    // Asks the same button again after the scale changes, so a width remembered from the first
    // call would fail.
    AppTheme::light(1.25).apply();
    EXPECT_GT(caption.sizeHint().width(), normalWidth);
    AppTheme::light().apply();
}

} // namespace

TEST(MacButtonTest, ALatinCaptionFitsItsSizeHintWithoutEliding)
{
    AppTheme::light().apply();
    for (const MacButtonStyle style : {MacButtonStyle::primary, MacButtonStyle::surface}) {
        MacButton button(QStringLiteral("导出 Excel"), style);
        // The font and the 18 pixels of padding on each side are repeated here by hand and must
        // match what the button uses. A hint 120 wide, for example, leaves 84 for the text.
        const QFont font = appFont(14, style == MacButtonStyle::primary ? QFont::DemiBold : QFont::Medium);
        const int textRoom = button.sizeHint().width() - 2 * 18;
        EXPECT_EQ(QFontMetrics(font).elidedText(button.text(), Qt::ElideRight, textRoom), button.text());
    }
}

namespace {

// The name of a widget, or "(none)", so that a failure says which widget holds the focus.
QString focusHolderName(const QWidget *widget)
{
    // A widget without an object name gives an empty string, so the widgets that matter in the
    // test below are all named.
    return widget ? widget->objectName() : QStringLiteral("(none)");
}

} // namespace

// A page scrolled to a busy button stays where it is: the button hands its focus to its parent, not
// down the page to a field the scroll area would bring into view. So too while another window is
// active: the page's window keeps a focus of its own, which Qt would move down the page all the same.
TEST(MacButtonTest, DisabledWithTheFocusItLeavesTheScrolledPageWhereItWas)
{
    AppTheme::light().apply();
    const struct {
        const char *name;
        std::function<void(MacButton &)> disable;
        bool inBackground = false;
    } cases[] = {
        {"busy", [](MacButton &button) { button.setLoading(true); }},
        {"action taken away", [](MacButton &button) { button.setOnPressed({}); }},
        {"busy, the window in the background", [](MacButton &button) { button.setLoading(true); }, true},
        {"action taken away, the window in the background", [](MacButton &button) { button.setOnPressed({}); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // The spacing of 600 above and below the button makes the page much taller than the 300
        // pixel scroll area, so a jump in either direction would show in the scroll bar.
        column->addSpacing(600);
        auto *row = new QWidget(page);
        row->setObjectName(QStringLiteral("row"));
        auto *rowLayout = new QHBoxLayout(row);
        auto *button = new MacButton(QStringLiteral("导出备份"), MacButtonStyle::secondary, row);
        button->setObjectName(QStringLiteral("button"));
        button->setOnPressed([] {});
        rowLayout->addWidget(button);
        column->addWidget(row);
        column->addSpacing(600);
        auto *below = new QLineEdit(page);
        below->setObjectName(QStringLiteral("below"));
        column->addWidget(below);
        scroll.setWidget(page);
        scroll.resize(400, 300);
        scroll.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&scroll));
        QScrollBar *bar = scroll.verticalScrollBar();
        // Scrolls until the button's lower edge is 8 pixels above the bottom of the view: with
        // that edge at 650 and a view 298 high, the bar goes to 360.
        bar->setValue(button->mapTo(page, QPoint(0, button->height())).y() + 8 - scroll.viewport()->height());
        // Read back because the bar limits a value to its range. It must be above 0, or a page
        // that never moved would prove nothing.
        const int scrolled = bar->value();
        ASSERT_GT(scrolled, 0);
        button->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(button->hasFocus());
        QWidget other;
        if (c.inBackground) {
            other.resize(200, 100);
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow() && !scroll.isActiveWindow(); }));
            // The window in the background still remembers the button as its focus widget, which
            // is the state this case needs before the button is disabled.
            ASSERT_EQ(focusHolderName(scroll.focusWidget()), QStringLiteral("button"));
        }

        c.disable(*button);

        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(bar->value(), scrolled);
        // The focus the page's window gives back when it is active again.
        EXPECT_EQ(focusHolderName(scroll.focusWidget()), QStringLiteral("row"));
        // With the page in the background the application's focus is not in it, so only the
        // window's remembered focus can be checked there.
        if (!c.inBackground) {
            EXPECT_EQ(focusHolderName(QApplication::focusWidget()), QStringLiteral("row"));
        }
    }
}
