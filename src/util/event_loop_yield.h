#pragma once

#include <QCoroTask>
#include <QCoroTimer>

#include <chrono>

// Lets the event loop finish the frame in hand (and any other pending work) before going on.
inline QCoro::Task<> yieldToEventLoop()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}
