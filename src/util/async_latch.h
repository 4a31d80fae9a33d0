#pragma once

#include <QTimer>

#include <coroutine>
#include <vector>

// A one-shot gate that coroutines on the UI thread can await (co_await latch): every waiter
// resumes, from the event loop, once open() is called; awaiting an open latch does not suspend.
class AsyncLatch {
public:
    bool isOpen() const { return _open; }

    void open()
    {
        _open = true;
        for (std::coroutine_handle<> waiter : std::exchange(_waiters, {}))
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    bool await_ready() const noexcept { return _open; }
    void await_suspend(std::coroutine_handle<> handle) { _waiters.push_back(handle); }
    void await_resume() const noexcept {}

private:
    bool _open = false;
    std::vector<std::coroutine_handle<>> _waiters;
};
