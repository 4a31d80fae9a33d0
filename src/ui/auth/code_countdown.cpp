/*
 * Counts down in a coroutine that sleeps a second at a time; start and reset raise the run number,
 * so an older loop ends at its next wake-up.
 */
#include "ui/auth/code_countdown.h"

#include "util/wait_clock.h"

#include <QPointer>

CodeCountdown::CodeCountdown(WaitClock &clock, QObject *parent) : QObject(parent), _clock(clock) {}

QString CodeCountdown::caption() const
{
    return _remaining < 1 ? QStringLiteral("获取验证码") : QString::number(_remaining) + QStringLiteral("s");
}

void CodeCountdown::start()
{
    _remaining = kSeconds;
    Q_EMIT changed();
    tick(++_run);
}

void CodeCountdown::reset()
{
    ++_run;
    // Nothing was running, so no change is signalled.
    if (_remaining == 0)
        return;
    _remaining = 0;
    Q_EMIT changed();
}

QCoro::Task<> CodeCountdown::tick(quint64 run)
{
    QPointer<CodeCountdown> self(this);
    WaitClock &clock = _clock;
    while (true) {
        auto pause = clock.sleep(std::chrono::seconds(1));
        co_await pause;
        // The object may be gone after the sleep, so self is tested first.
        if (!self || self->_run != run || self->_remaining <= 0)
            co_return;
        --self->_remaining;
        Q_EMIT self->changed();
        if (self->_remaining <= 0)
            co_return;
    }
}
