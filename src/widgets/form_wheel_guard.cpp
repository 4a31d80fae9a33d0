/*
 * Filters events to hold the wheel back from form controls without focus. eventFilter acts on two
 * events: on Polish it takes the wheel out of a guarded control's focus policy, and on Wheel over
 * an unfocused one it swallows the event and has passToContainers offer copies to its parents.
 */
#include "widgets/form_wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

FormWheelGuard::FormWheelGuard(QObject *parent) : QObject(parent) {}

// Date and time editors are spin boxes to Qt, so the second cast covers them; a null widget gives
// false.
bool FormWheelGuard::guards(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    // Scroll bars are what the wheel is for.
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

bool FormWheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !guards(widget))
        return false;
    if (event->type() == QEvent::Polish) {
        // A wheel passing over the control must not make it the focused one.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (widget->hasFocus())
        return false;
    passToContainers(widget, *static_cast<QWheelEvent *>(event));
    event->accept(); // handled here: the toolkit passes it no further
    return true;
}

void FormWheelGuard::passToContainers(QWidget *control, const QWheelEvent &wheel)
{
    for (QWidget *container = control->parentWidget(); container; container = container->parentWidget()) {
        QWheelEvent passed(container->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(),
                           wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(),
                           wheel.inverted(), wheel.source());
        passed.ignore();
        QCoreApplication::sendEvent(container, &passed);
        // The window is the last stop, so a wheel over a dialog does not go on to the window that
        // owns it.
        if (passed.isAccepted() || container->isWindow())
            return;
    }
}
