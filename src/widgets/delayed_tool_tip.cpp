/*
 * Replaces Qt's tooltip timing for one widget by filtering that widget's events. Entering starts a
 * single-shot timer, and leaving, pressing or hiding stops it and removes a visible tip. When the
 * timer runs out, show() reads the widget's current text, so later changes to it need no new
 * install. The filter is a child of the widget, dies with it and is found again by its object
 * name.
 */
#include "widgets/delayed_tool_tip.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

DelayedToolTip::DelayedToolTip(QWidget *widget, int delayMs) : QObject(widget), _widget(widget), _delayMs(delayMs)
{
    setObjectName(QStringLiteral("delayedToolTip"));
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    _timer->setInterval(delayMs);
    connect(_timer, &QTimer::timeout, this, &DelayedToolTip::show);
    widget->installEventFilter(this);
}

void DelayedToolTip::install(QWidget *widget, int delayMs)
{
    // A second install changes the delay of the existing filter; two filters would run two timers.
    if (auto *existing =
            widget->findChild<DelayedToolTip *>(QStringLiteral("delayedToolTip"), Qt::FindDirectChildrenOnly)) {
        existing->_delayMs = delayMs;
        existing->_timer->setInterval(delayMs);
        return;
    }
    new DelayedToolTip(widget, delayMs);
}

int DelayedToolTip::delayOf(const QWidget *widget)
{
    auto *tip = widget->findChild<DelayedToolTip *>(QStringLiteral("delayedToolTip"), Qt::FindDirectChildrenOnly);
    return tip ? tip->_delayMs : -1;
}

bool DelayedToolTip::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Swallowing the event keeps Qt from showing the same tip at the desktop's delay.
        return true; // ours, on our own time
    case QEvent::Enter:
        _timer->start();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        _timer->stop();
        QToolTip::hideText();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DelayedToolTip::show()
{
    // The widget may have gone, been hidden or lost its text while the timer ran.
    if (!_widget || !_widget->isVisible() || _widget->toolTip().isEmpty())
        return;
    // Centred below the widget with a gap of 4 pixels: for a widget 40 wide and 28 high, the local
    // point (20, 32).
    const QPoint below = _widget->mapToGlobal(QPoint(_widget->width() / 2, _widget->height() + 4));
    QToolTip::showText(below, _widget->toolTip(), _widget);
}
