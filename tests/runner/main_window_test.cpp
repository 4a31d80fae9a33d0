/*
 * Drives the real main window through Qt and checks its size, theme, zoom and background dragging.
 * Commands reach it through a named method channel: the call replies at once, and the window
 * changes when the event loop next runs, so the tests look once before and once after
 * processEvents. With no window alive the channel answers with an error. Placement on the screen
 * is worked out by WindowPlacement from plain rectangles, which lets most sizes be tested without
 * a matching screen. The tests share one QApplication, so application-wide state has to be put
 * back.
 */
#include "main_window.h"
#include "window_placement.h"

#include "theme/theme_controller.h"
#include "theme/window_theme_method_channel.h"
#include "util/preferences.h"

#include "support/async.h"

#include <QApplication>
#include <cstdlib>
#include <QScreen>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Calls the channel by name, so no pointer to the window is needed and a call can also be made
// after the window is gone.
MethodResult callWindow(const QString &method, const QVariant &arguments = {})
{
    return MethodChannel::named(QStringLiteral("orvane/window_theme")).call(method, arguments);
}

// What the window really shows in the middle of its empty frame.
QColor shownBackground(MainWindow &window)
{
    // The grab renders the widget even when it was never shown. The middle is taken from the
    // image's own size, which stays right on a screen with scaling.
    const QImage image = window.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The main window with the window manager's part in a background drag played by the test: it
// counts the drags handed over and takes them, or refuses them as a platform without one does.
class DraggedWindow : public MainWindow {
public:
    explicit DraggedWindow(bool platformMoves) : _platformMoves(platformMoves) {}
    int movesStarted = 0;

protected:
    // Counts the request before answering, so a refused move is counted as well. Returning false
    // sends the window to its own way of following the pointer.
    bool startSystemMove() override
    {
        ++movesStarted;
        return _platformMoves;
    }

private:
    bool _platformMoves;
};

} // namespace

TEST(MainWindow, NeverOpensBelowTheMinimumSize)
{
    // Width and height are raised independently: 800 x 900 becomes 1024 x 900, and the height is
    // left alone.
    struct Case {
        QSize frame;
        QSize opened;
    };
    for (const Case &c : {Case{{800, 900}, {1024, 900}}, Case{{1200, 700}, {1200, 768}}, Case{{1280, 800}, {1280, 800}},
                          Case{{600, 500}, {1024, 768}}}) {
        MainWindow window(c.frame);
        EXPECT_EQ(window.size(), c.opened);
        EXPECT_EQ(window.minimumSize(), QSize(1024, 768));
    }
}

// The screens bookkeepers have, less their panels, with and without a window manager's frame: the
// framed window and its minimum stay inside the area; 1280 x 800 and 1024 x 768 where they fit.
TEST(WindowPlacement, KeepsTheFramedWindowAndItsMinimumInsideTheAvailableArea)
{
    struct Case {
        QRect available;
        QMargins frame;
        QSize size;
        QSize minimum;
    };
    // Margins are in the order left, top, right, bottom, so this frame takes 2 pixels from the
    // width and 30 from the height.
    const QMargins titleBar(1, 29, 1, 1);
    // In the first case 1024 - 2 = 1022 and 740 - 30 = 710 limit both the size and the minimum. In
    // the third the width has room for the full 1280, and the height of 710 is below the usual
    // 768, so just the height of the minimum shrinks. The last area starts at 70, 30, which
    // catches code that forgets the offset of the screen's panels.
    const Case cases[] = {
        {{0, 28, 1024, 740}, titleBar, {1022, 710}, {1022, 710}},
        {{0, 28, 1024, 740}, {}, {1024, 740}, {1024, 740}},
        {{0, 0, 1366, 740}, titleBar, {1280, 710}, {1024, 710}},
        {{0, 0, 1280, 770}, {}, {1280, 770}, {1024, 768}},
        {{0, 0, 1280, 770}, titleBar, {1278, 740}, {1024, 740}},
        {{70, 30, 1920, 1050}, titleBar, {1280, 800}, {1024, 768}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.available.width() << "x" << c.available.height() << " frame "
                                        << c.frame.top());
        const WindowPlacement placement = WindowPlacement::within(c.available, c.frame, MainWindow::kDefaultSize,
                                                                  {MainWindow::kMinWidth, MainWindow::kMinHeight});
        EXPECT_EQ(placement.geometry.size(), c.size);
        EXPECT_EQ(placement.minimum, c.minimum);
        // The geometry is that of the content, without the frame, so the margins are added back
        // before checking that everything lies inside the area.
        const QRect framed = placement.geometry.marginsAdded(c.frame);
        EXPECT_TRUE(c.available.contains(framed)) << framed.x() << "," << framed.y();
        // framePosition must be the top-left corner of the frame and not of the content; with a
        // title bar the two are 29 pixels apart in height.
        EXPECT_EQ(QRect(placement.framePosition(c.frame), framed.size()), framed);
        // Centred: the room left over is split evenly.
        EXPECT_LE(std::abs((framed.left() - c.available.left()) - (c.available.right() - framed.right())), 1);
        // The tolerance of one pixel is for an odd amount of spare room, which can't be split
        // evenly.
        EXPECT_LE(std::abs((framed.top() - c.available.top()) - (c.available.bottom() - framed.bottom())), 1);
    }
}

TEST(MainWindow, FitsTheAvailableAreaOfItsScreen)
{
    // The window is fitted before it is shown, and the expected placement is therefore computed
    // with empty frame margins.
    MainWindow window;
    window.fitToScreen();
    const QRect available = window.screen()->availableGeometry();
    const WindowPlacement placement = WindowPlacement::within(available, {}, MainWindow::kDefaultSize,
                                                              {MainWindow::kMinWidth, MainWindow::kMinHeight});
    EXPECT_EQ(window.size(), placement.geometry.size());
    EXPECT_EQ(window.minimumSize(), placement.minimum);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Once the window is exposed, the check uses the frame it really has instead of the empty
    // margins assumed above.
    EXPECT_TRUE(available.contains(window.frameGeometry())) << window.frameGeometry().width();
    EXPECT_LE(window.minimumWidth(), available.width());
    EXPECT_LE(window.minimumHeight(), available.height());
}

TEST(MainWindow, StartsLightEvenUnderTheApplicationStyleSheet)
{
    // The style sheet belongs to the shared application, so it is saved here and restored at the
    // end; otherwise later tests would run with the red background.
    const QString appSheet = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QMainWindow { background: rgb(255, 0, 0); }"));
    MainWindow window;
    EXPECT_EQ(window.backgroundColor(), QColor(245, 245, 247));
    // backgroundColor reports what the window intends, and the pixel proves that the application's
    // rule didn't win when painting.
    EXPECT_EQ(shownBackground(window), QColor(245, 245, 247));
    qApp->setStyleSheet(appSheet);
}

TEST(MainWindow, SetThemeRepliesFirstAndAppliesTheModeAfterwards)
{
    struct Case {
        const char *name;
        QVariant arguments;
        MainWindow::Appearance appearance;
        QColor background;
    };
    // The mode must be the text "dark" or "light" in exactly that case, in a map or a hash.
    // Anything else, including missing arguments, selects the system appearance and still counts
    // as success.
    const Case cases[] = {
        {"dark", QVariantMap{{"mode", "dark"}}, MainWindow::Appearance::dark, QColor(28, 28, 30)},
        {"light", QVariantMap{{"mode", "light"}}, MainWindow::Appearance::light, QColor(245, 245, 247)},
        {"system", QVariantMap{{"mode", "system"}}, MainWindow::Appearance::system, MainWindow::systemBackground()},
        {"hash", QVariantHash{{"mode", "dark"}}, MainWindow::Appearance::dark, QColor(28, 28, 30)},
        {"case matters", QVariantMap{{"mode", "Dark"}}, MainWindow::Appearance::system, MainWindow::systemBackground()},
        {"no arguments", QVariant(), MainWindow::Appearance::system, MainWindow::systemBackground()},
        {"not a map", QVariant(QStringLiteral("dark")), MainWindow::Appearance::system, MainWindow::systemBackground()},
        {"mode not text", QVariantMap{{"mode", 2}}, MainWindow::Appearance::system, MainWindow::systemBackground()},
        {"no mode", QVariantMap{{"theme", "dark"}}, MainWindow::Appearance::system, MainWindow::systemBackground()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow window;
        // Puts the window into a known light state first, so that a change made before the reply
        // would show, for example as the dark color.
        callWindow(QStringLiteral("setTheme"), QVariantMap{{"mode", "light"}});
        QCoreApplication::processEvents();

        const MethodResult reply = callWindow(QStringLiteral("setTheme"), c.arguments);
        EXPECT_EQ(reply.kind, MethodResult::Kind::success);
        // Success carries no value; the caller learns that the request was accepted, not that it
        // has been applied.
        EXPECT_FALSE(reply.value.isValid());
        EXPECT_EQ(window.backgroundColor(), QColor(245, 245, 247)) << "changed before the reply";

        // Runs the queued change; without this the window would still be light.
        QCoreApplication::processEvents();
        EXPECT_EQ(window.appearance(), c.appearance);
        EXPECT_EQ(window.backgroundColor(), c.background);
        EXPECT_EQ(shownBackground(window), c.background);
    }
}

TEST(MainWindow, FollowsTheApplicationThemeController)
{
    MainWindow window;
    WindowThemeMethodChannel channel;
    // The preferences live in memory, so the test leaves nothing behind. They are declared before
    // the controller that is given a reference to them, and so are destroyed after it.
    std::unique_ptr<Preferences> preferences = Preferences::createInMemory();
    ThemeController theme(*preferences, &channel);
    // The preference goes from the controller through the channel to the window, which still needs
    // a turn of the event loop to apply it.
    await(theme.setPreference(AppThemePreference::dark));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.appearance(), MainWindow::Appearance::dark);
    EXPECT_EQ(shownBackground(window), QColor(28, 28, 30));

    // The application's end of the channel hears the runner's other answers as errors.
    EXPECT_THROW(await(channel.invoke(QStringLiteral("setTitle"), {})), MethodNotImplemented);
}

TEST(MainWindow, TogglesZoomAfterTheReply)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(callWindow(QStringLiteral("toggleZoom")).kind, MethodResult::Kind::success);
    // The reply has come back but the window isn't maximized yet; that happens in the
    // processEvents call that follows.
    EXPECT_FALSE(window.isMaximized());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isMaximized());
    callWindow(QStringLiteral("toggleZoom"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isMaximized());
}

TEST(MainWindow, AnswersNoWindowOnceTheWindowIsGone)
{
    // Held by a pointer so that the window can be destroyed in the middle of the test.
    auto window = std::make_unique<MainWindow>();
    // With a window alive, an unknown method is reported as not implemented; the same call is
    // repeated below without one.
    EXPECT_EQ(callWindow(QStringLiteral("resize")).kind, MethodResult::Kind::notImplemented);
    callWindow(QStringLiteral("setTheme"), QVariantMap{{"mode", "dark"}}); // queued, then dropped with the window
    window.reset();
    // Gives the queued theme change its chance to run after the window is gone; it must not touch
    // the destroyed object.
    QCoreApplication::processEvents();

    // The missing window is noticed before the method name is looked at, so even the unknown
    // resize gets NO_WINDOW here.
    for (const char *method : {"setTheme", "toggleZoom", "resize"}) {
        const MethodResult reply = callWindow(QString::fromLatin1(method), QVariantMap{{"mode", "dark"}});
        EXPECT_EQ(reply.kind, MethodResult::Kind::error) << method;
        EXPECT_EQ(reply.errorCode, "NO_WINDOW");
        EXPECT_TRUE(reply.errorMessage.isEmpty());
        EXPECT_FALSE(reply.errorDetails.isValid());
    }
}

// A quick tap on the empty background (press and release 5 ms apart, as tap-to-click gives) is a
// click: no move starts, and the pointer moving afterwards leaves the window where it is. A move
// starts once the pointer has gone the platform's drag distance with the button held; where the
// platform cannot move windows, the window follows the pointer until the release.
TEST(MainWindow, MovesWhenItsBackgroundIsDraggedButNotOnATap)
{
    // The distance is taken from the platform's settings, so the moves below scale with it instead
    // of relying on a fixed number.
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    for (const bool platformMoves : {true, false}) {
        SCOPED_TRACE(platformMoves ? "the window manager moves it" : "it follows the pointer");
        DraggedWindow window(platformMoves);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The events go to the central widget, because that is what covers the background, and the
        // window has to react to them all the same.
        QWidget *background = window.centralWidget();
        const QPoint at(300, 300);
        const QPoint placed = window.pos();

        QTest::mousePress(background, Qt::LeftButton, {}, at);
        QTest::mouseRelease(background, Qt::LeftButton, {}, at, 5);
        // This goes well past the drag distance but with no button held; a press that was not
        // cleared by the release would start a move here.
        QTest::mouseMove(background, at + QPoint(distance + 40, 30));
        EXPECT_EQ(window.movesStarted, 0);
        EXPECT_EQ(window.pos(), placed);

        QTest::mousePress(background, Qt::LeftButton, {}, at);
        // One pixel short of the distance, so the button is down but this is still a click.
        QTest::mouseMove(background, at + QPoint(distance - 1, 0));
        EXPECT_EQ(window.movesStarted, 0) << "before the drag distance";
        QTest::mouseMove(background, at + QPoint(distance + 40, 30));
        EXPECT_EQ(window.movesStarted, 1);
        // The fake window manager accepts the move without moving anything, so the window stays
        // put in that case. When it refuses, the window itself must shift by the pointer's whole
        // travel since the press, including the part before the threshold.
        const QPoint released = platformMoves ? placed : placed + QPoint(distance + 40, 30);
        EXPECT_EQ(window.pos(), released);
        QTest::mouseRelease(background, Qt::LeftButton, {}, at + QPoint(distance + 40, 30));
        // Moves the pointer back to the start after the release; a drag still in progress would
        // pull the window along with it.
        QTest::mouseMove(background, at);
        EXPECT_EQ(window.pos(), released) << "followed the pointer after the release";
        // One drag asks the platform once, even where the request was refused.
        EXPECT_EQ(window.movesStarted, 1);
    }
}
