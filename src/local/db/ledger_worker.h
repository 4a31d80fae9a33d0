#pragma once

#include <QObject>
#include <QCoroTask>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

// The one background thread that carries out every SQLite statement of the process. Whole
// operations run on it one after another, so transactions never interleave. The thread that
// created the worker (the UI thread) awaits the results; exceptions travel through co_await.
//
// In a coroutine, keep the lambda out of the co_await expression:
//     auto task = worker.run([name] { ... });
//     co_await task;
// GCC 12 destroys a lambda or brace-initialised temporary inside a co_await expression twice.
class LedgerWorker {
public:
    LedgerWorker();
    ~LedgerWorker(); // finishes the queued operations, then stops the thread
    LedgerWorker(const LedgerWorker &) = delete;
    LedgerWorker &operator=(const LedgerWorker &) = delete;

    // Queues fn() at once; the returned task completes on the creating thread's event loop.
    template <class F> auto run(F fn) -> QCoro::Task<std::invoke_result_t<F &>>
    {
        using Result = std::invoke_result_t<F &>;
        auto outcome = std::make_shared<Outcome<Result>>();
        post([outcome, fn = std::move(fn)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    fn();
                else
                    outcome->value.emplace(fn());
            } catch (...) {
                outcome->error = std::current_exception();
            }
        }, outcome);
        return awaitOutcome(outcome);
    }

    bool isWorkerThread() const { return std::this_thread::get_id() == _thread.get_id(); }

private:
    // Written on the worker before the completion is queued; read on the creating thread after.
    struct Completion {
        bool done = false;
        std::coroutine_handle<> waiter;
        std::exception_ptr error;
    };
    template <class T> struct Outcome : Completion {
        // A void result holds nothing.
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    };

    struct CompletionAwaiter {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->done; }
        void await_suspend(std::coroutine_handle<> handle) { completion->waiter = handle; }
        void await_resume() const noexcept {}
    };

    template <class T> static QCoro::Task<T> awaitOutcome(std::shared_ptr<Outcome<T>> outcome)
    {
        // A named awaiter: it must live in the coroutine frame across the suspension.
        CompletionAwaiter awaiter{outcome};
        co_await awaiter;
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<T>)
            co_return std::move(*outcome->value);
    }

    void post(std::function<void()> job, std::shared_ptr<Completion> completion);
    void loop();

    QObject _resumeContext;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::thread _thread;
};
