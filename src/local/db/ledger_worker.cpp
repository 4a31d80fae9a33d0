/*
 * Jobs queued under the mutex are taken by one background thread in the order they were posted;
 * each then sends its completion through the creating thread's event loop, where the waiting
 * coroutine resumes.
 */
#include "local/db/ledger_worker.h"

#include <QMetaObject>

LedgerWorker::LedgerWorker() : _thread([this] { loop(); }) {}

LedgerWorker::~LedgerWorker()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

void LedgerWorker::post(std::function<void()> job, std::shared_ptr<Completion> completion)
{
    QObject *context = &_resumeContext;
    auto whole = [job = std::move(job), completion = std::move(completion), context] {
        job();
        // Back on the creating thread: mark done and resume the waiter, if it is waiting yet.
        // Dropped when the worker is gone by then.
        QMetaObject::invokeMethod(context, [completion] {
            completion->done = true;
            if (auto waiter = std::exchange(completion->waiter, {}))
                waiter.resume();
        }, Qt::QueuedConnection);
    };
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(whole));
    }
    _wake.notify_one();
}

void LedgerWorker::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            // Stopping alone does not end the loop: with two jobs still queued, both run before
            // the empty queue lets the thread return and join() finish.
            if (_jobs.empty())
                return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs with the mutex released, so post() need not wait out a long operation.
        job();
    }
}
