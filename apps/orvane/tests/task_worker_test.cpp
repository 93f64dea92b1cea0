// Worker threads for UI jobs: exactly one result closure per job, applied on the UI thread
// only while the window exists, and never lost when the runtime or the thread cannot be made.
#include "workers/task_worker.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "orvane/core/panic.hpp"
#include "orvane/platform/child_process.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/window_commands.hpp"

namespace orvane::workers {
namespace {

using namespace std::chrono_literals;

// A result type with the failure form the jobs have: success carries a value, failure a text.
struct Outcome {
    std::optional<int> value;
    std::string error;
};

struct Fixture {
    std::shared_ptr<ui::ManualUiLoop> loop = std::make_shared<ui::ManualUiLoop>();
    std::shared_ptr<ui::MainWindow> window = ui::MainWindow::create_headless();
    std::atomic<int> applied{0};
    std::string last_error;
    std::optional<int> last_value;

    TaskJob<Outcome> job(std::function<boost::asio::awaitable<Outcome>()> task) {
        TaskJob<Outcome> made;
        made.task = std::move(task);
        made.failure = [](std::string text) { return Outcome{std::nullopt, std::move(text)}; };
        made.loop = loop;
        made.window = ui::WeakWindow(window);
        made.apply = [this](ui::MainWindow& target, Outcome outcome) {
            ++applied;
            last_value = outcome.value;
            last_error = outcome.error;
            target.set_notice_text(outcome.error.empty() ? "done" : outcome.error);
        };
        return made;
    }

    bool wait_for_closures(int count) {
        return loop->run_until([&] { return applied.load() >= count; }, 10s);
    }
};

boost::asio::awaitable<Outcome> timed_task(int value) {
    // The task's own timer runs on the worker's private runtime.
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 5ms);
    co_await timer.async_wait(boost::asio::use_awaitable);
    co_return Outcome{value, {}};
}

TEST(TaskWorker, RunsTheTaskOnItsOwnRuntimeAndAppliesOneResultOnTheUiThread) {
    Fixture f;
    start_task_worker(f.job([] { return timed_task(7); }));
    ASSERT_TRUE(f.wait_for_closures(1));
    EXPECT_EQ(f.last_value, 7);
    EXPECT_EQ(ui::format_property_value(*f.window, ui::Prop::notice_text), "done");
    f.loop->run_until([] { return false; }, 50ms);
    EXPECT_EQ(f.applied.load(), 1);
}

TEST(TaskWorker, RuntimeThatCannotBeBuiltGivesOneClosureWithItsTextAndReleasesTheUnstartedTask) {
    Fixture f;
    auto input = std::make_shared<int>(1);
    std::weak_ptr<int> watched = input;
    std::atomic<bool> started{false};
    auto job = f.job([input = std::move(input), &started]() -> boost::asio::awaitable<Outcome> {
        started = true;
        return timed_task(*input);
    });
    job.runtime = []() -> Result<std::unique_ptr<boost::asio::io_context>, std::string> {
        return fail(std::string("Too many open files (os error 24)"));
    };
    run_task_worker(std::move(job));
    EXPECT_TRUE(watched.expired());
    ASSERT_TRUE(f.wait_for_closures(1));
    EXPECT_FALSE(started.load());
    EXPECT_EQ(f.last_error, "Too many open files (os error 24)");
    f.loop->run_until([] { return false; }, 50ms);
    EXPECT_EQ(f.applied.load(), 1);
}

// A refused thread used to stop the program; now the starter gets the failure form back.
TEST(TaskWorker, RefusedThreadDeliversTheFailureFormInsteadOfStoppingTheProgram) {
    Fixture f;
    const ThreadStarter refuse = [](std::function<void()>) -> Status<std::error_code> {
        return fail(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    auto job = f.job([] { return timed_task(1); });
    job.starter = refuse;
    start_task_worker(std::move(job));
    ASSERT_TRUE(f.wait_for_closures(1));
    EXPECT_EQ(f.last_error, "failed to spawn thread: Resource temporarily unavailable");

    BlockingJob<Outcome> blocking;
    blocking.call = [] { return Outcome{3, {}}; };
    blocking.failure = [](std::string text) { return Outcome{std::nullopt, std::move(text)}; };
    blocking.loop = f.loop;
    blocking.window = ui::WeakWindow(f.window);
    blocking.apply = [&f](ui::MainWindow&, Outcome outcome) {
        ++f.applied;
        f.last_error = outcome.error;
    };
    blocking.starter = refuse;
    start_blocking_worker(std::move(blocking));
    ASSERT_TRUE(f.wait_for_closures(2));
    EXPECT_EQ(f.last_error, "failed to spawn thread: Resource temporarily unavailable");
}

TEST(TaskWorker, BlockingJobPostsItsCallsResult) {
    Fixture f;
    BlockingJob<Outcome> job;
    job.call = [] { return Outcome{11, {}}; };
    job.failure = [](std::string text) { return Outcome{std::nullopt, std::move(text)}; };
    job.loop = f.loop;
    job.window = ui::WeakWindow(f.window);
    job.apply = [&f](ui::MainWindow&, Outcome outcome) {
        ++f.applied;
        f.last_value = outcome.value;
    };
    start_blocking_worker(std::move(job));
    ASSERT_TRUE(f.wait_for_closures(1));
    EXPECT_EQ(f.last_value, 11);
}

TEST(TaskWorker, ResultPostedAfterTheLoopHasEndedIsDroppedWithWhatItHolds) {
    Fixture f;
    f.loop->end();
    auto payload = std::make_shared<int>(5);
    std::weak_ptr<int> watched = payload;
    auto job = f.job([] { return timed_task(2); });
    job.apply = [payload = std::move(payload), &f](ui::MainWindow&, Outcome) { ++f.applied; };
    run_task_worker(std::move(job));
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(f.applied.load(), 0);
}

TEST(TaskWorker, ClosureDoesNothingOnceTheWindowIsGone) {
    Fixture f;
    auto job = f.job([] { return timed_task(3); });
    f.window.reset();
    std::atomic<bool> ran{false};
    job.apply = [&ran](ui::MainWindow&, Outcome) { ran = true; };
    run_task_worker(std::move(job));
    EXPECT_EQ(f.loop->run_pending(), 1u);
    EXPECT_FALSE(ran.load());
}

TEST(TaskWorker, PanicInTheTaskEndsOnlyItsWorkerWithoutAClosure) {
    Fixture f;
    start_task_worker(f.job([]() -> boost::asio::awaitable<Outcome> {
        panic("violated assumption in a job");
        co_return Outcome{};
    }));
    start_task_worker(f.job([] { return timed_task(4); }));
    ASSERT_TRUE(f.wait_for_closures(1));
    f.loop->run_until([] { return false; }, 100ms);
    EXPECT_EQ(f.applied.load(), 1);
    EXPECT_EQ(f.last_value, 4);
}

TEST(TaskWorker, ControlPanelWaitReapsTheStartedProgram) {
    platform::ChildSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", "exit 3"};
    auto child = platform::spawn_child(spec);
    ASSERT_TRUE(child);
    const platform::Pid pid = (*child)->pid();
    control_panel_wait_worker(std::move(*child));
    // Reaped: the pid is no longer our child.
    EXPECT_EQ(::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG), -1);
    control_panel_wait_worker(nullptr);
}

TEST(UnixTime, MillisecondsSince1970RoundedDownAndZeroBefore) {
    using std::chrono::system_clock;
    const system_clock::time_point epoch{};
    EXPECT_EQ(unix_time_ms_at(epoch - std::chrono::seconds(1)), 0u);
    EXPECT_EQ(unix_time_ms_at(epoch - std::chrono::nanoseconds(1000)), 0u);
    EXPECT_EQ(unix_time_ms_at(epoch), 0u);
    EXPECT_EQ(unix_time_ms_at(epoch + std::chrono::milliseconds(1500) + std::chrono::microseconds(999)), 1500u);
    EXPECT_GT(unix_time_ms_now(), 1'600'000'000'000u);
}

}  // namespace
}  // namespace orvane::workers
