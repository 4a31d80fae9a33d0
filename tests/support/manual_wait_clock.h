#pragma once

#include "util/async_latch.h"
#include "util/wait_clock.h"

#include <QDateTime>

#include <memory>
#include <vector>

// A clock that only moves when the test says so: a pause ends once advance() has carried the
// clock past its end (the waiter resumes from the event loop).
class ManualWaitClock final : public WaitClock {
public:
    TimePoint now() const override { return _now; }
    // Moves with advance(); 2024-03-15 08:00 UTC until a test sets it.
    QDateTime wallTime() const override { return _wall; }
    void setWallTime(const QDateTime &wall) { _wall = wall.toUTC(); }

    QCoro::Task<> sleep(std::chrono::milliseconds duration) override
    {
        auto latch = std::make_shared<AsyncLatch>();
        _waiters.push_back({_now + duration, latch});
        co_await *latch;
    }

    void advance(std::chrono::milliseconds duration)
    {
        _now += duration;
        _wall = _wall.addMSecs(duration.count());
        std::vector<Waiter> still;
        for (Waiter &waiter : _waiters) {
            if (waiter.until <= _now)
                waiter.latch->open();
            else
                still.push_back(std::move(waiter));
        }
        _waiters = std::move(still);
    }

    std::size_t pendingSleeps() const { return _waiters.size(); }

private:
    struct Waiter {
        TimePoint until;
        std::shared_ptr<AsyncLatch> latch;
    };
    TimePoint _now{};
    QDateTime _wall = QDateTime(QDate(2024, 3, 15), QTime(8, 0), Qt::UTC);
    std::vector<Waiter> _waiters;
};
