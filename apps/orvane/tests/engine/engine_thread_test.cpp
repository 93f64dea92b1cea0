/*
 * Runs the engine loop on a real thread and watches it from outside through a completion channel:
 * a loop told to shut down delivers a message, a loop that panics delivers none.
 */
#include "engine/engine_thread.hpp"

#include <gtest/gtest.h>

#include "engine_loop_test_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(EngineThread, RunsTheLoopOnItsOwnRuntimeAndReportsItsEnd) {
    testing::EngineLoopFixture f;
    EngineLoopInputs inputs = f.make_inputs();
    inputs.clock = system_engine_clock();
    auto completion = make_channel<std::monostate>(1);
    std::thread thread = start_engine_thread(std::move(inputs), completion.sender);
    // Once detached, the thread cannot be joined, so the completion message is how the test learns
    // of its end.
    thread.detach();
    // A value within these 50 ms would mean that the loop ended without a shutdown.
    EXPECT_EQ(completion.receiver.receive_for(50ms).error().kind, RecvError::Kind::TimedOut);

    f.shutdown.sender.send(true);
    EXPECT_TRUE(completion.receiver.receive_for(30s).has_value());
}

TEST(EngineThread, ALoopThatPanicsSendsNoCompletion) {
    testing::EngineLoopFixture f;
    EngineLoopInputs inputs = f.make_inputs();
    inputs.ui = nullptr;  // a missing input is a violated assumption
    auto completion = make_channel<std::monostate>(1);
    ::testing::internal::CaptureStderr();
    std::thread thread = start_engine_thread(std::move(inputs), completion.sender);
    // Joining first makes the captured text complete and lets try_receive answer without a wait.
    thread.join();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("engine loop input missing: ui"), std::string::npos) << err;
    EXPECT_EQ(completion.receiver.try_receive().error().kind, RecvError::Kind::Empty);
}

}  // namespace
}  // namespace orvane
