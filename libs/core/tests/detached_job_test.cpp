#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "orvane/core/thread.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(DetachedJob, WaitEndsWhenTheLastRunningJobEnds) {
    std::promise<void> release;
    std::promise<void> started;
    std::thread([gate = release.get_future().share(), &started] {
        const DetachedJob job;
        started.set_value();
        (void)gate.wait_for(60s);
    }).detach();
    ASSERT_EQ(started.get_future().wait_for(20s), std::future_status::ready) << "the job never started";

    EXPECT_EQ(running_detached_jobs(), 1u);
    EXPECT_FALSE(wait_for_detached_jobs(20ms));
    release.set_value();
    EXPECT_TRUE(wait_for_detached_jobs(60s));
    EXPECT_EQ(running_detached_jobs(), 0u);
}

TEST(DetachedJob, FinishingWithNoJobRunningReturnsTheStatus) {
    EXPECT_EQ(finish_process(7, 0ms), 7);
}

void exit_handler_ran() { _exit(99); }

// A job still inside a library at the program's end: the process ends with the program's
// status, and exit-time cleanup (here a handler that would change the status) never runs.
TEST(DetachedJobDeathTest, AJobStillRunningAtTheEndSkipsExitTimeCleanup) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(exit_handler_ran);
            std::thread([] {
                const DetachedJob job;
                std::promise<void>().get_future().wait();
            }).detach();
            while (running_detached_jobs() == 0) std::this_thread::yield();
            std::exit(finish_process(3, 10ms));
        },
        ::testing::ExitedWithCode(3), "");
}

// The same end with the job finished inside the grace: a normal exit, cleanup included.
TEST(DetachedJobDeathTest, AJobEndingWithinTheGraceLeavesANormalExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(exit_handler_ran);
            std::thread([] { const DetachedJob job; }).detach();
            std::exit(finish_process(3, 60s));
        },
        ::testing::ExitedWithCode(99), "");
}

}  // namespace
}  // namespace orvane
