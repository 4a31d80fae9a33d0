/*
 * Sizes and colours the main window, answers its theme channel and lets its background be dragged.
 * A channel call is answered at once, while the change itself is queued for the event loop and
 * ends in applyTheme or a zoom switch. fitToScreen arms _awaitingFrame when the frame reads as
 * empty, and event() then fits once more when a move or resize arrives with a known frame. The
 * mouse handlers share _pressedAt and _followingPointer: a press arms the drag, enough movement
 * starts it, and the release clears both.
 */
#include "main_window.h"

#include "config/app_config.h"
#include "theme/window_theme_channel.h"
#include "window_placement.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

namespace {

// "setTheme" with anything but a text "mode" in a map follows the system.
QString themeMode(const QVariant &arguments)
{
    const int type = arguments.typeId();
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash)
        return QStringLiteral("system");
    const QVariant mode = type == QMetaType::QVariantMap ? arguments.toMap().value(QStringLiteral("mode"))
                                                         : arguments.toHash().value(QStringLiteral("mode"));
    // A missing key yields an invalid QVariant, which is no QString either. Other text, such as
    // "blue", passes here and ends as the system appearance in applyTheme.
    return mode.typeId() == QMetaType::QString ? mode.toString() : QStringLiteral("system");
}

} // namespace

// The static keeps the colour of the first call for the life of the process, so that call needs a
// running QGuiApplication and an unchanged palette.
QColor MainWindow::systemBackground()
{
    static const QColor platform = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    return platform;
}

MainWindow::MainWindow(QSize initialSize, QWidget *parent) : QMainWindow(parent)
{
    systemBackground(); // taken now, before the application's theme replaces the palette
    // The selector in setBackground names this object; change both together or the background is
    // lost.
    setObjectName(QStringLiteral("orvaneMainWindow"));
    setWindowTitle(AppConfig::current().appName);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(initialSize.expandedTo(QSize(kMinWidth, kMinHeight)));
    setCentralWidget(new QWidget(this));
    setBackground(lightBackground());

    // The handler can be called after the window is gone; the QPointer is null by then, where a
    // plain pointer would dangle.
    QPointer<MainWindow> window(this);
    MethodChannel::named(QString::fromLatin1(WindowThemeChannel::kName))
        .setHandler([window](const QString &method, const QVariant &arguments) {
            return answerWindowTheme(window, method, arguments);
        });
}

void MainWindow::fitToScreen()
{
    const QMargins frame = frameMargins();
    const WindowPlacement placement = WindowPlacement::within(screen()->availableGeometry(), frame, kDefaultSize,
                                                              QSize(kMinWidth, kMinHeight));
    // Set before the resize: an older, larger minimum would keep the window from shrinking to a
    // small screen.
    setMinimumSize(placement.minimum);
    resize(placement.geometry.size());
    move(placement.framePosition(frame));
    // Before the window manager has framed the window its frame is unknown on most desktops.
    _awaitingFrame = frame.isNull();
}

// Without a native window the margins are zero, which fitToScreen and event() take as not yet
// known.
QMargins MainWindow::frameMargins() const
{
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    const QEvent::Type type = event->type();
    if (_awaitingFrame && (type == QEvent::Move || type == QEvent::Resize) && !frameMargins().isNull()) {
        // Cleared before the fit is queued, so further moves and resizes do not queue another.
        _awaitingFrame = false;
        // Not from within the window manager's own move or resize.
        QTimer::singleShot(0, this, [this] {
            // A window maximised, minimised or full screen by now keeps that state.
            if (windowState() == Qt::WindowNoState)
                fitToScreen();
        });
    }
    return handled;
}

MethodResult MainWindow::answerWindowTheme(const QPointer<MainWindow> &window, const QString &method,
                                           const QVariant &arguments)
{
    if (!window)
        return MethodResult::error(QStringLiteral("NO_WINDOW"));
    // The reply goes first; the change follows from the event loop, in the order of the calls.
    if (method == QLatin1String("setTheme")) {
        // The mode is read now, since arguments is only a reference. With the window as context
        // object, Qt drops the queued call if the window is destroyed first.
        QMetaObject::invokeMethod(
            window, [window, mode = themeMode(arguments)] { window->applyTheme(mode); }, Qt::QueuedConnection);
        return MethodResult::success();
    }
    if (method == QLatin1String("toggleZoom")) {
        // Whether the window is maximised is asked when the queued call runs, so a toggle queued
        // earlier is taken into account.
        QMetaObject::invokeMethod(
            window, [window] { window->isMaximized() ? window->showNormal() : window->showMaximized(); },
            Qt::QueuedConnection);
        return MethodResult::success();
    }
    return MethodResult::notImplemented();
}

void MainWindow::applyTheme(const QString &mode)
{
    if (mode == QLatin1String("dark")) {
        _appearance = Appearance::dark;
        setBackground(darkBackground());
    } else if (mode == QLatin1String("light")) {
        _appearance = Appearance::light;
        setBackground(lightBackground());
    } else {
        _appearance = Appearance::system;
        setBackground(systemBackground());
    }
}

void MainWindow::setBackground(const QColor &color)
{
    // Kept for backgroundColor(); the style sheet gets the same colour as text, #f5f5f7 for the
    // light one.
    _background = color;
    // The window's own style sheet outranks the application's, which also styles main windows.
    setStyleSheet(QStringLiteral("QMainWindow#orvaneMainWindow { background: %1; }").arg(color.name()));
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    // Screen coordinates, because positions relative to the window would shift as it moves.
    _pressedAt = event->globalPosition();
    _followingPointer = false;
    event->accept();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressedAt || !(event->buttons() & Qt::LeftButton)) {
        QMainWindow::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF travelled = event->globalPosition() - *_pressedAt;
    if (!_followingPointer) {
        // Horizontal and vertical travel are added: with a drag distance of 10, 6 right and 3 down
        // is still a click, 6 and 4 starts the move.
        if (travelled.manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return;
        if (startSystemMove()) {
            _pressedAt.reset(); // the window manager has the pointer now and sees the release itself
            return;
        }
        _followingPointer = true;
    }
    // Whole pixels are moved and the anchor advances by the same amount, so fractions carry over:
    // of 10.4 travelled, 10 are moved and 0.4 counts towards the next event.
    move(pos() + travelled.toPoint());
    *_pressedAt += QPointF(travelled.toPoint());
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // After a system move _pressedAt is already empty, so a release that still arrives goes to the
    // base class.
    if (event->button() != Qt::LeftButton || !_pressedAt) {
        QMainWindow::mouseReleaseEvent(event);
        return;
    }
    _pressedAt.reset();
    _followingPointer = false;
    event->accept();
}

bool MainWindow::startSystemMove()
{
    return windowHandle() && windowHandle()->startSystemMove();
}
