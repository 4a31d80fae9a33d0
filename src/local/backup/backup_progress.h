#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

// Progress of a backup or restore as bytes done of all. Work on any thread advances it; the sink
// hears about it on the thread that made the object, at most once per thousandth of the way.
class BackupProgress {
public:
    using Sink = std::function<void(qint64 done, qint64 total)>;

    explicit BackupProgress(Sink sink = {});
    ~BackupProgress();

    // Before the work starts only.
    void setSink(Sink sink) { _sink = std::move(sink); }

    void start(qint64 total);
    void advance(qint64 bytes);
    void setDone(qint64 done);
    qint64 total() const { return _total.load(); }

private:
    void post();

    Sink _sink;
    std::unique_ptr<QObject> _context;
    std::atomic<qint64> _done{0};
    std::atomic<qint64> _total{0};
    std::atomic<int> _lastPermille{-1};
};
