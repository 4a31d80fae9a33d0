/*
 * Supplies a steady clock, which calendar changes cannot move, and an event-loop sleep through one
 * shared instance.
 */
#include "util/wait_clock.h"

#include <QCoroTimer>

namespace {

class SystemWaitClock final : public WaitClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override { co_await QCoro::sleepFor(duration); }
};

} // namespace

WaitClock &WaitClock::system()
{
    static SystemWaitClock clock;
    return clock;
}
