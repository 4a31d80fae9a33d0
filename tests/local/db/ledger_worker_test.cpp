/*
 * Checks that a worker runs queued lambdas one after another on its own thread and passes a thrown
 * exception to whoever awaits the result.
 */
#include "local/db/ledger_worker.h"
#include "support/async.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <thread>

TEST(LedgerWorkerTest, RunsOperationsInOrderOnItsOwnThreadAndCarriesErrorsBack)
{
    LedgerWorker worker;
    std::vector<int> order;
    // The sleep delays the first push, so a worker that ran both at once would give {2, 1}.
    auto slow = worker.run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        order.push_back(1);
        return worker.isWorkerThread();
    });
    auto fast = worker.run([&] { order.push_back(2); });
    EXPECT_TRUE(await(std::move(slow)));
    await(std::move(fast));
    EXPECT_EQ(order, std::vector<int>({1, 2}));

    auto failing = worker.run([]() -> int { throw std::runtime_error("from the worker"); });
    try {
        await(std::move(failing));
        FAIL() << "the error did not reach the awaiting side";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "from the worker");
    }
}
