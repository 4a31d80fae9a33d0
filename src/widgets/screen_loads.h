#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

// The loads of one screen. A load runs on the next turn of the event loop, after the change that
// asked for it has been drawn; when loads overlap, only the latest started may change what the
// screen shows.
class ScreenLoads {
public:
    // Runs load on the next turn, never once owner is gone; till then the screen counts as loading.
    void schedule(QObject *owner, std::function<void()> load);
    // A load starts: its ticket, which makes every earlier load's stale.
    quint64 begin() { return ++_latest; }
    bool isLatest(quint64 ticket) const { return ticket == _latest; }
    // Around the part of a load that waits for the books.
    void waitStarted() { ++_waiting; }
    void waitEnded() { --_waiting; }
    bool isScheduled() const { return _scheduled > 0; }
    bool isLoading() const { return _waiting > 0 || isScheduled(); }

private:
    int _scheduled = 0;
    int _waiting = 0;
    quint64 _latest = 0;
};
