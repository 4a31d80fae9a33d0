/*
 * Keeps the byte counts in atomics and passes each change through post(), which skips repeats and
 * queues the sink's call on the context object's thread.
 */
#include "local/backup/backup_progress.h"

#include <QMetaObject>

BackupProgress::BackupProgress(Sink sink) : _sink(std::move(sink)), _context(std::make_unique<QObject>()) {}

BackupProgress::~BackupProgress() = default;

void BackupProgress::start(qint64 total)
{
    _total.store(qMax<qint64>(total, 0));
    _done.store(0);
    // No real thousandth is -1, so start's own post gets through.
    _lastPermille.store(-1);
    post();
}

void BackupProgress::advance(qint64 bytes)
{
    _done.fetch_add(bytes);
    post();
}

void BackupProgress::setDone(qint64 done)
{
    _done.store(done);
    post();
}

void BackupProgress::post()
{
    if (!_sink)
        return;
    const qint64 total = _total.load();
    const qint64 done = qBound<qint64>(0, _done.load(), total);
    // 2500 of 10000 bytes gives 250; a total of 0 counts as finished.
    const int permille = total > 0 ? int(done * 1000 / total) : 1000;
    // Exchanging in one step lets only one of two threads arriving at the same thousandth post it.
    if (_lastPermille.exchange(permille) == permille)
        return;
    // Delivered on the owner's thread; dropped with the context when the work's owner is gone.
    QMetaObject::invokeMethod(
        _context.get(), [this, done, total] { _sink(done, total); }, Qt::QueuedConnection);
}
