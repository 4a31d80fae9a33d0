#pragma once

#include <QObject>
#include <QPointer>

// The way to the main window's current context: the runner points it at its window, and whoever
// must show a dialog over the window (the desktop bridge) reads it. Empty until a window exists.
class NavigatorKey {
public:
    QObject *currentContext() const { return _context.data(); }
    void setCurrentContext(QObject *context) { _context = context; }

private:
    QPointer<QObject> _context;
};
