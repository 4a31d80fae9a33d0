#pragma once

#include "util/wait_clock.h"

#include <vector>

// A clock whose pauses return at once and only move its time forward, so a polling wait of minutes
// runs in a test without waiting.
class FakeWaitClock final : public WaitClock {
public:
    TimePoint now() const override { return _now; }

    QCoro::Task<> sleep(std::chrono::milliseconds duration) override
    {
        _sleeps.push_back(duration);
        _now += duration;
        co_return;
    }

    const std::vector<std::chrono::milliseconds> &sleeps() const { return _sleeps; }

private:
    TimePoint _now{};
    std::vector<std::chrono::milliseconds> _sleeps;
};
