#pragma once

#include "util/method_channel.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>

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
    // The window moves when its empty background is dragged.
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyTheme(const QString &mode);
    void setBackground(const QColor &color);

    QMargins frameMargins() const;

    Appearance _appearance = Appearance::system;
    bool _awaitingFrame = false;
    QColor _background;
};
