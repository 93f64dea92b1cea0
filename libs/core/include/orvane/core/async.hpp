// Worker threads that each run one io_context, and task entry points for coroutines.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "orvane/core/once_cell.hpp"

namespace orvane {

// The completion token for Asio operations in our coroutines: errors come back as values
// (`auto [ec, n] = co_await op(..., use_tuple);`), never as exceptions.
inline constexpr auto use_tuple = boost::asio::as_tuple(boost::asio::use_awaitable);

// A named thread that owns one io_context and runs it until stop() or destruction. Handlers
// and coroutines on executor() all run on that thread. A Panic escaping a handler is caught
// at the thread entry and logged ("ORVANE_PANIC thread=NAME message=TEXT"); the thread's work
// then ends (pending handlers stay queued until destruction).
class IoThread {
public:
    explicit IoThread(std::string name);
    // Stops the context and joins the thread, then destroys the context, which destroys the
    // coroutines still suspended on it. Must not run on the thread itself.
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    boost::asio::any_io_executor executor() const;
    const std::string& name() const noexcept;

    // Stops running handlers as soon as possible; queued ones are not run. Any thread;
    // idempotent. The thread ends soon after.
    void stop() noexcept;

    // True once the thread's run has ended (after stop(), or after a panic ended it).
    bool has_ended() const;
    // Blocks until the run has ended or `timeout` passed; true when it has ended.
    bool wait_ended_for(std::chrono::steady_clock::duration timeout) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Starts `task` on `executor`, detached. A Panic (or any other exception) escaping the task is
// caught, logged ("ORVANE_PANIC thread=THREAD task=NAME message=TEXT") and ends that task
// only. A task ended by Asio cancellation (operation_aborted) ends silently.
void spawn_task(boost::asio::any_io_executor executor, boost::asio::awaitable<void> task, std::string name);

// Why a joined task gave no result.
struct TaskFailure {
    enum class Kind : std::uint8_t {
        Panicked,   // a Panic or another exception ended it; `message` says what
        Cancelled,  // Asio cancellation ended it
    };
    Kind kind;
    std::string message;

    std::string display() const { return message; }
};

template <class T>
using TaskOutcome = std::expected<T, TaskFailure>;

// The end of a task started with spawn_joinable_task. Copyable; copies observe the same
// task. Any thread.
template <class T>
class TaskHandle {
public:
    bool is_finished() const { return outcome_.is_set(); }
    // The outcome once the task has ended; std::nullopt only when this wait was cancelled.
    boost::asio::awaitable<std::optional<TaskOutcome<T>>> wait() const { return outcome_.wait(); }
    // Blocking wait for plain threads; std::nullopt when the time limit passed first.
    std::optional<TaskOutcome<T>> wait_for(std::chrono::steady_clock::duration timeout) const {
        return outcome_.wait_for(timeout);
    }

    // Select source (see select.hpp): ready once the task has ended.
    using select_item = TaskOutcome<T>;
    bool select_ready() const { return outcome_.select_ready(); }
    std::optional<select_item> select_take() const { return outcome_.select_take(); }
    bool select_arm(const detail::WaiterPtr& waiter) const { return outcome_.select_arm(waiter); }
    void select_disarm(const detail::WaiterPtr& waiter) const { outcome_.select_disarm(waiter); }
    void select_pass_on() const {}

private:
    template <class U>
    friend TaskHandle<U> spawn_joinable_task(boost::asio::any_io_executor, boost::asio::awaitable<U>, std::string);
    TaskHandle() = default;

    OnceCell<TaskOutcome<T>> outcome_;
};

namespace detail {

// Logs an exception that ended a task (nothing for cancellation) and describes it.
TaskFailure describe_task_exception(std::exception_ptr error, const std::string& name);

template <class T>
boost::asio::awaitable<void> run_joinable(boost::asio::awaitable<T> task, OnceCell<TaskOutcome<T>> outcome,
                                          std::string name) {
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.set(TaskOutcome<T>());
        } else {
            outcome.set(TaskOutcome<T>(co_await std::move(task)));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) outcome.set(std::unexpected(describe_task_exception(error, name)));
}

}  // namespace detail

// Starts `task` on `executor` and returns a handle to its outcome: the value, or a
// TaskFailure when a Panic (logged as for spawn_task), another exception or cancellation
// ended it. The task runs on whether or not the handle is kept. T must be copyable.
template <class T>
TaskHandle<T> spawn_joinable_task(boost::asio::any_io_executor executor, boost::asio::awaitable<T> task,
                                  std::string name) {
    TaskHandle<T> handle;
    spawn_task(std::move(executor), detail::run_joinable<T>(std::move(task), handle.outcome_, name), name);
    return handle;
}

}  // namespace orvane
