#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <chrono>

// The clock and the pause of a polling wait, with the calendar time beside it. Waits take it by
// reference so that tests can pass a clock whose pauses only move its time forward.
class WaitClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~WaitClock() = default;
    virtual TimePoint now() const = 0;
    // The calendar time, in UTC, for ages of things the server dated.
    virtual QDateTime wallTime() const { return QDateTime::currentDateTimeUtc(); }
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;

    // Real time, with the pause on the event loop.
    static WaitClock &system();
};
