#pragma once

#include <QPointer>
#include <QWidget>

// Whether a screen that started an awaited step is still there and shown: every step after an
// await checks this before it changes state or shows a message.
template <class Screen> bool screenStillShown(const QPointer<Screen> &screen)
{
    return screen && screen->isVisible();
}
