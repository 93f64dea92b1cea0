#include "workers/task_worker.hpp"

#include <optional>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "orvane/core/panic.hpp"
#include "orvane/core/thread.hpp"

namespace orvane::workers {

ThreadStarter system_thread_starter() {
    return [](std::function<void()> body) -> Status<std::error_code> {
        try {
            std::thread(std::move(body)).detach();
        } catch (const std::system_error& error) {
            return fail(error.code());
        }
        return {};
    };
}

std::string spawn_failure_text(std::error_code error) { return "failed to spawn thread: " + error.message(); }

namespace {

// A job counts itself while it runs (see DetachedJob) unless it only waits for another
// process, which the program's end need not wait for.
Status<std::string> spawn_worker(std::function<void()> body, const ThreadStarter& starter, bool counted) {
    // The thread entry catches a Panic so that it ends only this worker.
    auto entry = [body = std::move(body), counted]() mutable {
        std::optional<DetachedJob> job;
        if (counted) job.emplace();
        run_catching_panic(body);
        body = nullptr;
    };
    const auto started = starter ? starter(std::move(entry)) : system_thread_starter()(std::move(entry));
    if (!started) return fail(spawn_failure_text(started.error()));
    return {};
}

}  // namespace

Status<std::string> spawn_task_thread(std::function<void()> body, const ThreadStarter& starter) {
    return spawn_worker(std::move(body), starter, true);
}

RuntimeBuilder default_runtime_builder() {
    return []() -> Result<std::unique_ptr<boost::asio::io_context>, std::string> {
        try {
            // A concurrency hint of 1: one thread drives it, so Asio can leave out locking.
            return std::make_unique<boost::asio::io_context>(1);
        } catch (const std::exception& error) {
            return fail(std::string(error.what()));
        }
    };
}

namespace detail {

std::optional<std::string> run_on_private_runtime(const RuntimeBuilder& builder,
                                                  std::function<boost::asio::awaitable<void>()> task) {
    auto built = builder ? builder() : default_runtime_builder()();
    if (!built) {
        task = nullptr;
        return std::move(built.error());
    }
    std::unique_ptr<boost::asio::io_context> runtime = std::move(*built);
    std::exception_ptr failure;
    boost::asio::co_spawn(*runtime, task(), [&failure](std::exception_ptr error) { failure = error; });
    runtime->run();
    // Dropping the runtime cancels and releases whatever the task left behind; only then may
    // the function that owns the task's inputs go.
    runtime.reset();
    task = nullptr;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Panic&) {
            throw;
        } catch (const std::exception& error) {
            panic(std::string("worker task failed: ") + error.what());
        }
    }
    return std::nullopt;
}

void post_to_ui(const std::shared_ptr<ui::UiLoop>& loop, std::function<void()> closure) {
    if (!loop) return;
    // A loop that has ended drops the closure with what it holds; nothing is reported.
    (void)loop->post(std::move(closure));
}

}  // namespace detail

void control_panel_wait_worker(std::unique_ptr<platform::ChildProcess> child) {
    if (!child) return;
    (void)child->wait();
    child.reset();
}

Status<std::string> start_control_panel_wait(std::unique_ptr<platform::ChildProcess> child,
                                             const ThreadStarter& starter) {
    auto shared = std::make_shared<std::unique_ptr<platform::ChildProcess>>(std::move(child));
    return spawn_worker([shared] { control_panel_wait_worker(std::move(*shared)); }, starter, false);
}

std::uint64_t unix_time_ms_at(std::chrono::system_clock::time_point instant) {
    const auto since = instant.time_since_epoch();
    if (since.count() < 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::uint64_t unix_time_ms_now() { return unix_time_ms_at(std::chrono::system_clock::now()); }

}  // namespace orvane::workers
