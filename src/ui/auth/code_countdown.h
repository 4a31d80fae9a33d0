#pragma once

#include <QCoroTask>
#include <QObject>

class WaitClock;

// The wait after a verification code was sent: 60 seconds, counted down once a second on the
// given clock, during which the code button stays disabled. A reset ends it at once; a countdown
// started again never runs on the ticks of an earlier one.
class CodeCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeconds = 60;

    explicit CodeCountdown(WaitClock &clock, QObject *parent = nullptr);

    int remaining() const { return _remaining; }
    bool isRunning() const { return _remaining > 0; }
    // "获取验证码" when no countdown runs, else the seconds left followed by "s".
    QString caption() const;

    void start();
    void reset();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> tick(quint64 run);

    WaitClock &_clock;
    int _remaining = 0;
    quint64 _run = 0;
};
