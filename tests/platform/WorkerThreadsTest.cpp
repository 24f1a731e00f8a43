/*
 * Tests that worker threads are joined, also those started by other workers, and that a shared
 * counter follows the number still alive.
 */
#include "platform/WorkerThreads.h"

#include <gmock/gmock.h>

#include <chrono>

namespace {

TEST(WorkerThreads, JoinAllWaitsForThreadsStartedByThreads) {
    std::atomic<int32_t> live{0};
    std::atomic<int> ran{0};
    {
        WorkerThreads threads(live);
        // The first thread may still be starting others while JoinAll() waits, so joining only
        // those known at the call would miss some. Five inner runs and its own make 6.
        threads.Start([&] {
            for (int i = 0; i < 5; ++i) {
                threads.Start([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ++ran;
                });
            }
            ++ran;
        });
        threads.JoinAll();
        EXPECT_EQ(ran.load(), 6);
        EXPECT_EQ(live.load(), 0);
        threads.Start([&] { ++ran; });
    }  // the destructor joins the last one
    EXPECT_EQ(ran.load(), 7);
}

TEST(WorkerThreads, LiveCountFollowsTheThreads) {
    std::atomic<int32_t> live{0};
    std::atomic<bool> release{false};
    WorkerThreads threads(live);
    threads.Start([&] {
        while (!release) {
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(live.load(), 1);
    // This call must not wait for the running thread, which ends only once release is set below.
    threads.JoinFinished();  // still running: kept
    release = true;
    threads.JoinAll();
    EXPECT_EQ(live.load(), 0);
}

}  // namespace
