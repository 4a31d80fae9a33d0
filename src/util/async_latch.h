#pragma once

#include <QTimer>

#include <coroutine>
#include <memory>
#include <vector>

// A one-shot gate that coroutines on the UI thread can await (co_await latch): every waiter
// resumes, from the event loop, once open() is called; awaiting an open latch does not suspend.
class AsyncLatch {
public:
    bool isOpen() const { return _state->open; }

    void open()
    {
        _state->open = true;
        for (std::coroutine_handle<> waiter : std::exchange(_state->waiters, {}))
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }

    bool await_ready() const noexcept { return _state->open; }
    void await_suspend(std::coroutine_handle<> handle) { _state->waiters.push_back(handle); }
    void await_resume() const noexcept {}

private:
    struct State {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // Shared by copies: GCC 12 awaits a copy of the latch named in co_await, and that copy must
    // wait on the same gate.
    std::shared_ptr<State> _state = std::make_shared<State>();
};
