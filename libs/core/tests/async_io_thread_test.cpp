/*
 * Exercises IoThread and the task spawners from an ordinary test thread, contrasting a panic in a
 * posted handler with one in a spawned task. Work goes to the thread's executor, and the test
 * blocks on an OnceCell, a task handle or the thread's end, bounded by kLimit, before it judges
 * the result. Tests that expect a panic set up a StderrCapture before the thread starts and
 * compare the captured line with the exact report.
 */
#include <string>
#include <thread>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "async_test_support.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/thread.hpp"

namespace orvane {
namespace {

namespace asio = boost::asio;
using test::kLimit;

TEST(IoThread, RunsHandlersOnItsNamedThread) {
    IoThread thread("orvane-test-named");
    EXPECT_EQ(thread.name(), "orvane-test-named");
    OnceCell<std::string> seen;
    // The handler holds its own copy of the cell. Copies share one state, so the name set on the
    // IoThread reaches the wait below.
    asio::post(thread.executor(), [seen] { seen.set(std::string(current_thread_name())); });
    EXPECT_EQ(seen.wait_for(kLimit), "orvane-test-named");
    EXPECT_FALSE(thread.has_ended());
    thread.stop();
    EXPECT_TRUE(thread.wait_ended_for(kLimit));
}

TEST(IoThread, PanicInAHandlerIsLoggedAndEndsTheThread) {
    test::StderrCapture capture;
    IoThread thread("orvane-test-panic");
    // A plain posted handler belongs to no task, so the report has no task= field and the panic
    // takes the whole thread down.
    asio::post(thread.executor(), [] { panic("handler broke"); });
    EXPECT_TRUE(thread.wait_ended_for(kLimit));
    EXPECT_EQ(capture.read_line(), "ORVANE_PANIC thread=orvane-test-panic message=handler broke\n");
}

asio::awaitable<void> panicking_task() {
    co_await test::yield_once();
    panic("task broke");
}

TEST(IoThread, PanicInATaskEndsThatTaskOnly) {
    test::StderrCapture capture;
    IoThread thread("orvane-test-tasks");
    spawn_task(thread.executor(), panicking_task(), "breaker");
    EXPECT_EQ(capture.read_line(), "ORVANE_PANIC thread=orvane-test-tasks task=breaker message=task broke\n");

    // The thread goes on serving other tasks.
    OnceCell<int> later;
    // The cell is a parameter, not a capture: the coroutine frame keeps its own copy of
    // parameters, while captures would die with the lambda temporary at the end of this statement.
    spawn_task(
        thread.executor(),
        [](OnceCell<int> cell) -> asio::awaitable<void> {
            co_await test::yield_once();
            cell.set(1);
        }(later),
        "later");
    EXPECT_EQ(later.wait_for(kLimit), 1);
    EXPECT_FALSE(thread.has_ended());
}

TEST(IoThread, JoinableTaskReportsItsValueOrItsPanic) {
    test::StderrCapture capture;
    IoThread thread("orvane-test-join");
    auto good = spawn_joinable_task(
        thread.executor(), []() -> asio::awaitable<int> { co_return 42; }(), "good");
    auto bad = spawn_joinable_task(
        thread.executor(),
        []() -> asio::awaitable<int> {
            co_await test::yield_once();
            panic("no result");
        }(),
        "bad");

    auto good_outcome = good.wait_for(kLimit);
    // The outer optional is empty if the task did not end in time; the inner result holds the
    // value or a TaskFailure.
    ASSERT_TRUE(good_outcome.has_value());
    EXPECT_EQ(good_outcome->value(), 42);

    auto bad_outcome = bad.wait_for(kLimit);
    ASSERT_TRUE(bad_outcome.has_value());
    ASSERT_FALSE(bad_outcome->has_value());
    EXPECT_EQ(bad_outcome->error().kind, TaskFailure::Kind::Panicked);
    EXPECT_EQ(bad_outcome->error().display(), "no result");
    EXPECT_EQ(capture.read_line(), "ORVANE_PANIC thread=orvane-test-join task=bad message=no result\n");
    EXPECT_TRUE(bad.is_finished());
}

asio::awaitable<void> receive_forever(Channel<int> channel, OnceCell<bool> parked) {
    // Set from inside the coroutine, so the test cannot destroy the thread before this task has
    // begun to run.
    parked.set(true);
    (void)co_await channel.receive();
    panic("the destroyed thread's receiver ran");
}

// Destroying an IoThread destroys the coroutines parked on it; a channel they waited on
// stays usable from other threads and its values are not taken by the dead receiver.
TEST(IoThread, DestructionReleasesCoroutinesParkedOnOtherObjects) {
    Channel<int> channel(1);
    {
        IoThread thread("orvane-test-doomed");
        OnceCell<bool> parked;
        spawn_task(thread.executor(), receive_forever(channel, parked), "park");
        ASSERT_TRUE(parked.wait_for(kLimit).has_value());
    }
    ASSERT_TRUE(channel.try_send(3).has_value());
    // Had the dead receiver taken the 3, this receive would find the channel empty and time out.
    EXPECT_EQ(channel.receive_for(kLimit).value(), 3);
}

}  // namespace
}  // namespace orvane
