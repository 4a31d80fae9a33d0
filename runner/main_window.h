#pragma once

#include "util/method_channel.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>

#include <optional>

// The program's one main window. It keeps at least 1024 x 768 where the screen has room for that,
// starts on the light background, and answers the window-theme channel: "setTheme" and
// "toggleZoom", each applied after the reply.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 768;
    static constexpr QSize kDefaultSize{1280, 800};

    // Which appearance the window has been told to keep; "system" follows the desktop.
    enum class Appearance { system, light, dark };

    static QColor lightBackground() { return QColor(245, 245, 247); }
    static QColor darkBackground() { return QColor(28, 28, 30); }
    // The desktop's own window colour, as the platform gave it before any theme of ours.
    static QColor systemBackground();

    // A frame smaller than the minimum grows to it; the origin stays.
    explicit MainWindow(QSize initialSize = kDefaultSize, QWidget *parent = nullptr);

    // Sizes and centres the window within its screen's available area, the window manager's frame
    // counted; the minimum shrinks to that room too. Once shown, the window fits itself again when
    // the window manager first tells its frame.
    void fitToScreen();

    Appearance appearance() const { return _appearance; }
    QColor backgroundColor() const { return _background; }

    // The answer on the window-theme channel for the window, which may be gone.
    static MethodResult answerWindowTheme(const QPointer<MainWindow> &window, const QString &method,
                                          const QVariant &arguments);

protected:
    // The window moves when its empty background is dragged: once the pointer has moved by the
    // platform's drag distance with the button held. A press and release without such a move is a
    // click; handed to the window manager at the press, a quick tap would leave the window
    // following the pointer until the next click.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

    // Hands the drag to the window manager; false where the platform cannot move windows for us,
    // and the window then follows the pointer itself until the release.
    virtual bool startSystemMove();

private:
    void applyTheme(const QString &mode);
    void setBackground(const QColor &color);

    QMargins frameMargins() const;

    Appearance _appearance = Appearance::system;
    bool _awaitingFrame = false;
    // Where the left button went down on the background, in screen coordinates, until the release
    // or the start of the move.
    std::optional<QPointF> _pressedAt;
    bool _followingPointer = false;
    QColor _background;
};
