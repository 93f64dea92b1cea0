#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include "orvane/core/thread.hpp"
#include "orvane/core/uuid.hpp"
#include "orvane/test/program_start.hpp"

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

// The process's own end, watched from outside: a child with threads of its own.
struct DetachedJobDeathTest : test::ThreadsafeDeathTest {};

// A job still inside a library at the program's end: the process ends with the program's
// status, and exit-time cleanup (here a handler that would change the status) never runs.
TEST_F(DetachedJobDeathTest, AJobStillRunningAtTheEndSkipsExitTimeCleanup) {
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
TEST_F(DetachedJobDeathTest, AJobEndingWithinTheGraceLeavesANormalExit) {
    EXPECT_EXIT(
        {
            std::atexit(exit_handler_ran);
            std::thread([] { const DetachedJob job; }).detach();
            std::exit(finish_process(3, 60s));
        },
        ::testing::ExitedWithCode(99), "");
}

// OpenSSL's blocks now held, counted through the allocator the library is given.
std::atomic<long> openssl_blocks{0};

void* counted_malloc(std::size_t size, const char*, int) {
    void* block = std::malloc(size);
    if (block != nullptr) ++openssl_blocks;
    return block;
}

void* counted_realloc(void* block, std::size_t size, const char* file, int line) {
    if (block == nullptr) return counted_malloc(size, file, line);
    if (size == 0) {
        std::free(block);
        --openssl_blocks;
        return nullptr;
    }
    return std::realloc(block, size);
}

void counted_free(void* block, const char*, int) {
    if (block == nullptr) return;
    std::free(block);
    --openssl_blocks;
}

// Keeps a thread from ending, past the end of its body, until the gate opens.
struct HeldAtExit {
    std::shared_future<void> gate;
    ~HeldAtExit() { (void)gate.wait_for(60s); }
};

// A job's thread may still be ending when the program's end, no longer waiting for it, runs
// OpenSSL's exit-time cleanup: whatever the library still keeps for that thread then is lost.
// So none of it may be left once the job has stopped counting, however long the thread's exit takes.
TEST_F(DetachedJobDeathTest, AnEndedJobLeavesNothingOfOpenSslOnItsThread) {
    EXPECT_EXIT(
        {
            if (CRYPTO_set_mem_functions(counted_malloc, counted_realloc, counted_free) != 1) {
                std::fputs("OpenSSL had allocated before the test began\n", stderr);
                std::_Exit(2);
            }
            (void)new_uuid_v4();  // The library's shared state, made on this thread.
            const long before = openssl_blocks.load();
            std::promise<void> release;
            std::promise<void> used;
            std::future<void> job_used = used.get_future();
            std::thread([gate = release.get_future().share(), used = std::move(used)]() mutable {
                thread_local const HeldAtExit held{gate};
                const DetachedJob job;
                (void)new_uuid_v4();  // The job's own generator, kept for its thread.
                used.set_value();
            }).detach();
            if (job_used.wait_for(20s) != std::future_status::ready || !wait_for_detached_jobs(20s)) {
                std::fputs("the job never reached its end\n", stderr);
                std::_Exit(3);
            }
            const long left = openssl_blocks.load() - before;
            release.set_value();
            if (left != 0) {
                std::fprintf(stderr, "%ld blocks of OpenSSL's left for the ended job's thread\n", left);
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvane
