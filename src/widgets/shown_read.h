#pragma once

#include "util/error_wording.h"
#include "widgets/screen_shown.h"
#include "widgets/top_toast.h"

#include <QCoroTask>

#include <optional>

// Awaits a read a screen started for one of its actions: the result while the screen is still
// shown, else nothing. A failed read is told in the screen's toast, while the screen is shown.
template <class Screen, class Result>
QCoro::Task<std::optional<Result>> readWhileShown(QPointer<Screen> screen, QCoro::Task<Result> reading)
{
    std::optional<Result> result;
    try {
        result = co_await reading;
    } catch (...) {
        if (screenStillShown(screen))
            showTopToast(screen, errorDisplayText(std::current_exception()));
        co_return std::nullopt;
    }
    if (!screenStillShown(screen))
        co_return std::nullopt;
    co_return result;
}
