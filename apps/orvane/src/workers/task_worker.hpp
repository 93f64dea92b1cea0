// Worker threads for slow jobs that UI handlers, UI timers and start-up begin: one unnamed,
// detached thread per job. An asynchronous job runs on a private single-threaded runtime built
// inside its worker; a blocking job is one call. The outcome travels back to the UI thread as
// one result closure posted to the UI loop, which applies it to the main window if the window
// still exists.
//
// There is no pool and no registry: how many run at once is bounded only by the busy flags of
// the handlers that start them. Each worker but the control-panel wait counts itself as a
// DetachedJob while it runs, so that the program's end can leave without running exit-time
// cleanup under one.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/result.hpp"
#include "orvane/platform/child_process.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace boost::asio {
class io_context;
}

namespace orvane::workers {

// Starts `body` on a new thread (no name, default stack size) and detaches it. Any thread.
using ThreadStarter = std::function<Status<std::error_code>(std::function<void()> body)>;
// The operating system's threads.
ThreadStarter system_thread_starter();

// "failed to spawn thread: <system error>".
std::string spawn_failure_text(std::error_code error);

// Starts `body` on a detached worker thread. Error: spawn_failure_text of the refusal; the
// body (and everything it holds) is then released on the calling thread.
Status<std::string> spawn_task_thread(std::function<void()> body, const ThreadStarter& starter = {});

// Builds a job's private runtime: a current-thread io_context with its I/O and timer services.
// Error: the display text of the failure. Tests pass one that fails.
using RuntimeBuilder = std::function<Result<std::unique_ptr<boost::asio::io_context>, std::string>()>;
RuntimeBuilder default_runtime_builder();

// One asynchronous job and what its result closure needs.
template <class R>
struct TaskJob {
    // The task, not yet started; the function owns every input of the task and is released
    // with them once the task has finished (or, when no runtime could be built, unstarted).
    std::function<boost::asio::awaitable<R>()> task;
    // The task result's failure form carrying a text.
    std::function<R(std::string)> failure;
    // Where the result closure is posted; none drops it.
    std::shared_ptr<ui::UiLoop> loop;
    ui::WeakWindow window;
    // Applies the result on the UI thread; runs only while the window exists. Holds the UI
    // payload (shared handles, attempt numbers) the job was started with.
    std::function<void(ui::MainWindow&, R)> apply;
    // Empty: default_runtime_builder.
    RuntimeBuilder runtime;
    // Empty: system_thread_starter.
    ThreadStarter starter;
};

// One blocking job.
template <class R>
struct BlockingJob {
    std::function<R()> call;
    // The result's failure form, used when the worker thread cannot be started.
    std::function<R(std::string)> failure;
    std::shared_ptr<ui::UiLoop> loop;
    ui::WeakWindow window;
    std::function<void(ui::MainWindow&, R)> apply;
    ThreadStarter starter;
};

namespace detail {

// Runs `task` to completion on a runtime made by `builder` (default when empty), then drops
// the runtime and `task`. Returns the builder's error text when there was no runtime; `task`
// is then released without running. A Panic in the task is rethrown; any other exception
// becomes a Panic with its message.
std::optional<std::string> run_on_private_runtime(const RuntimeBuilder& builder,
                                                  std::function<boost::asio::awaitable<void>()> task);

// Posts `closure` to `loop`; with no loop (or a loop that has ended) it is dropped at once.
void post_to_ui(const std::shared_ptr<ui::UiLoop>& loop, std::function<void()> closure);

template <class R>
void post_result(const std::shared_ptr<ui::UiLoop>& loop, ui::WeakWindow window,
                 std::function<void(ui::MainWindow&, R)> apply, R result) {
    // The closure owns the result alone: the worker keeps no share of what it handed over.
    auto held = std::make_shared<std::optional<R>>(std::move(result));
    post_to_ui(loop, [window = std::move(window), apply = std::move(apply), held = std::move(held)]() mutable {
        const std::shared_ptr<ui::MainWindow> live = window.upgrade();
        std::optional<R> value = std::exchange(*held, std::nullopt);
        if (!live || !value || !apply) return;
        apply(*live, std::move(*value));
    });
}

}  // namespace detail

// The body of every asynchronous job's worker, on the worker's own thread: build the runtime,
// run the task to completion (or take the failure form with the build error's text), drop the
// runtime, then post exactly one result closure. A Panic in the task ends the worker without a
// closure (the thread entry logs it).
template <class R>
void run_task_worker(TaskJob<R> job) {
    std::optional<R> result;
    std::function<boost::asio::awaitable<R>()> task = std::move(job.task);
    std::optional<std::string> build_error = detail::run_on_private_runtime(
        job.runtime, [&result, task = std::move(task)]() mutable -> boost::asio::awaitable<void> {
            // The task function stays alive in this frame until the task has finished.
            auto running = std::move(task);
            result.emplace(co_await running());
        });
    R outcome = build_error ? job.failure(std::move(*build_error)) : std::move(*result);
    detail::post_result<R>(job.loop, std::move(job.window), std::move(job.apply), std::move(outcome));
}

// Starts an asynchronous job on its own detached worker. When the thread cannot be started,
// the job's failure form with "failed to spawn thread: <error>" is posted as its result
// closure instead, so the starter's busy flags are cleared as for any failure.
template <class R>
void start_task_worker(TaskJob<R> job) {
    auto shared = std::make_shared<TaskJob<R>>(std::move(job));
    auto started = spawn_task_thread([shared] { run_task_worker(std::move(*shared)); }, shared->starter);
    if (!started) {
        TaskJob<R>& left = *shared;
        left.task = nullptr;
        detail::post_result<R>(left.loop, std::move(left.window), std::move(left.apply),
                               left.failure(std::move(started.error())));
    }
}

// Starts a blocking job on its own detached worker; it posts the call's result as one closure.
// A refused thread posts the failure form with "failed to spawn thread: <error>".
template <class R>
void start_blocking_worker(BlockingJob<R> job) {
    auto shared = std::make_shared<BlockingJob<R>>(std::move(job));
    auto started = spawn_task_thread(
        [shared] {
            BlockingJob<R> owned = std::move(*shared);
            R outcome = owned.call();
            owned.call = nullptr;
            detail::post_result<R>(owned.loop, std::move(owned.window), std::move(owned.apply), std::move(outcome));
        },
        shared->starter);
    if (!started) {
        BlockingJob<R>& left = *shared;
        left.call = nullptr;
        detail::post_result<R>(left.loop, std::move(left.window), std::move(left.apply),
                               left.failure(std::move(started.error())));
    }
}

// Waits for a started program (the sound control panel) to exit, ignores a failed wait, then
// releases the process and its stream ends. Nothing is posted. Blocks its thread.
void control_panel_wait_worker(std::unique_ptr<platform::ChildProcess> child);

// Starts control_panel_wait_worker on a detached worker. Error: "failed to spawn thread:
// <error>"; the child is then released here (it is reaped in the background when it ends).
Status<std::string> start_control_panel_wait(std::unique_ptr<platform::ChildProcess> child,
                                             const ThreadStarter& starter = {});

// Milliseconds since 1970-01-01 00:00:00 UTC, rounded down; 0 when the clock reads earlier.
std::uint64_t unix_time_ms_now();
std::uint64_t unix_time_ms_at(std::chrono::system_clock::time_point instant);

}  // namespace orvane::workers
