#pragma once

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

// Shows a widget's tooltip after its own delay instead of the desktop's: the sidebar's labels
// after 300 ms, the title-bar buttons' after 400 ms. The tooltip text is the widget's toolTip().
class DelayedToolTip : public QObject {
    Q_OBJECT
public:
    static void install(QWidget *widget, int delayMs);

    int delayMs() const { return _delayMs; }
    // The widget's tooltip delay, or -1 when it has none of ours.
    static int delayOf(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DelayedToolTip(QWidget *widget, int delayMs);
    void show();

    QPointer<QWidget> _widget;
    int _delayMs;
    QTimer *_timer;
};
