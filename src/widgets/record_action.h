#pragma once

#include <QPointer>

#include <functional>

// A row's press handler: runs the screen's action on the row's record, unless the screen is gone.
template <class Screen, class Result, class... Params, class... Records>
std::function<void()> recordAction(Screen *screen, Result (Screen::*action)(Params...), Records... records)
{
    return [screen = QPointer<Screen>(screen), action, records...] {
        if (screen)
            (screen.data()->*action)(records...);
    };
}
