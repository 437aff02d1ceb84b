/*
 * Checks how calls are passed from worker threads to the main thread, blocking through a SyncGate
 * or queued with a context object. A blocking call waits until the main thread has processed it or
 * the gate is released, and its result tells which. The main thread therefore has to process
 * events or release the gate before it joins a worker.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <thread>

#include "base/MainThread.h"
#include "common/TestUtil.h"

using namespace zam;

TEST(MainThread, BlockingCallRunsOnMainThread)
{
    SyncGate gate;
    std::atomic<bool> onMain{false};
    std::atomic<bool> result{false};
    std::thread worker([&] {
        result = runOnMainThreadBlocking(gate, [&] { onMain = isMainThread(); });
    });
    // Joining first would deadlock: the worker waits for the main thread, which would be waiting
    // for the worker.
    ASSERT_TRUE(zamtest::waitFor([&] { return result.load(); }));
    worker.join();
    EXPECT_TRUE(onMain);
}

TEST(MainThread, ReleasingTheGateFreesAWaitingWorker)
{
    // The main thread is busy (not processing events) and tears the owner down: the worker must not wait forever.
    auto gate = std::make_unique<SyncGate>();
    std::atomic<int> state{0};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        state = 1;
        const bool r = runOnMainThreadBlocking(*gate, [&] { ran = true; });
        state = r ? 2 : 3;
    });
    while (state.load() == 0)
        QThread::msleep(1);
    // Gives the worker time to get from setting state into the blocking call.
    QThread::msleep(20);
    gate->release();
    worker.join();
    // 3 means the call returned false because it was released, 2 that it ran.
    EXPECT_EQ(state.load(), 3);
    // The queued call must not run later either.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(MainThread, ReleasedGateRefusesNewCalls)
{
    SyncGate gate;
    gate.release();
    bool ran = false;
    EXPECT_FALSE(runOnMainThreadBlocking(gate, [&] { ran = true; }));
    std::thread worker([&] { EXPECT_FALSE(runOnMainThreadBlocking(gate, [&] { ran = true; })); });
    worker.join();
    EXPECT_FALSE(ran);
}

TEST(MainThread, QueuedCallIsDroppedWithItsContext)
{
    auto *ctx = new QObject;
    bool ran = false;
    std::thread worker([&] { runOnMainThread([&] { ran = true; }, ctx); });
    worker.join();
    // The worker has been joined, so the call is already queued when its context goes.
    delete ctx;
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);

    bool ran2 = false;
    runOnMainThread([&] { ran2 = true; }, QCoreApplication::instance());
    EXPECT_TRUE(zamtest::waitFor([&] { return ran2; }));
}
