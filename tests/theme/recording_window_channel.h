#pragma once

#include "theme/window_theme_channel.h"

#include <QVariantMap>

#include <stdexcept>
#include <utility>
#include <vector>

// A window that records what it is asked, and can be made to answer every call with an error.
class RecordingWindowChannel : public WindowThemeChannel {
public:
    std::vector<std::pair<QString, QVariantMap>> calls;
    bool failing = false;

    QCoro::Task<> invoke(QString method, QVariantMap arguments) override
    {
        calls.emplace_back(method, arguments);
        if (failing)
            throw std::runtime_error("window gone");
        co_return;
    }
};
