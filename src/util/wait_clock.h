#pragma once

#include <QCoroTask>

#include <chrono>

// The clock and the pause of a polling wait. Waits take it by reference so that tests can pass a
// clock whose pauses only move its time forward.
class WaitClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~WaitClock() = default;
    virtual TimePoint now() const = 0;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;

    // Real time, with the pause on the event loop.
    static WaitClock &system();
};
