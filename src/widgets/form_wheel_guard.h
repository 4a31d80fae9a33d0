#pragma once

#include <QObject>

class QWidget;

// Keeps the mouse wheel from changing a form's drop-downs, spin boxes and date pickers by accident:
// over such a control without keyboard focus the wheel scrolls what holds the form instead, and the
// wheel no longer gives the control focus. Once the user clicked or tabbed into it, the wheel
// changes it as usual. Installed once on the application, so it covers every screen and dialog.
class FormWheelGuard : public QObject {
    Q_OBJECT
public:
    explicit FormWheelGuard(QObject *parent = nullptr);

    // Whether the wheel over this widget waits for its focus.
    static bool guards(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void passToContainers(QWidget *control, const class QWheelEvent &wheel);
};
