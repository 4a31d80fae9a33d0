#pragma once

#include <QCoroTask>

// Runs a task to its end on a nested event loop, so a test can check its result in place.
template <class T> T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}
