/*
 * Checks that coroutines suspended on one latch stay suspended until it opens, then resume from
 * the event loop and not inside open().
 */
#include "util/async_latch.h"

#include "support/async.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Latch and counter are held by reference, so both must outlive the task.
QCoro::Task<int> waitThenAnswer(AsyncLatch &latch, int &resumed)
{
    co_await latch;
    co_return ++resumed;
}

} // namespace

TEST(AsyncLatch, EveryWaiterResumesOnceOpened)
{
    AsyncLatch latch;
    int resumed = 0;
    QCoro::Task<int> first = waitThenAnswer(latch, resumed);
    QCoro::Task<int> second = waitThenAnswer(latch, resumed);
    QTest::qWait(20);
    EXPECT_EQ(resumed, 0);
    EXPECT_FALSE(first.isReady());

    latch.open();
    EXPECT_EQ(resumed, 0) << "waiters resume from the event loop";
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isReady() && second.isReady(); }, 2000));
    EXPECT_EQ(resumed, 2);

    // An open latch lets a late waiter through at once.
    EXPECT_EQ(await(waitThenAnswer(latch, resumed)), 3);
}
