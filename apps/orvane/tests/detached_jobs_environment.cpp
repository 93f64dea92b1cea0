// Handlers under test start detached jobs (an account refresh after a recharge, a voice
// creation) that a test may end before. Leaving while one is inside OpenSSL lets the library's
// exit-time cleanup pull its state from under the job, so the test program ends as the real
// program does: it waits for them, and leaves without exit-time cleanup if one hangs on.
#include <chrono>

#include <gtest/gtest.h>

#include "orvane/core/thread.hpp"

namespace {

class DetachedJobsEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        using namespace std::chrono_literals;
        if (orvane::wait_for_detached_jobs(10s)) return;
        const bool passed = ::testing::UnitTest::GetInstance()->Passed();
        (void)orvane::finish_process(passed ? 0 : 1, 0ms);
    }
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new DetachedJobsEnvironment);

}  // namespace
