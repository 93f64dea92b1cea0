/*
 * Runs an Asio context on one named thread and reports how tasks spawned on an executor fail. The
 * constructor starts the thread, a work guard keeps it running while idle, and stop() or the
 * destructor ends it. The ended cell is set as the thread leaves the run, so other threads can
 * poll or wait for that moment.
 */
#include <atomic>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>

#include "orvane/core/async.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/thread.hpp"

namespace orvane {

struct IoThread::Impl {
    explicit Impl(std::string thread_name) : name(std::move(thread_name)) {}

    std::string name;
    // One thread runs the context: the hint lets Asio skip locking it does for many.
    boost::asio::io_context context{1};
    // Without this guard, run() would return as soon as the context had no work, even before the
    // first task was posted.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{context.get_executor()};
    OnceCell<bool> ended;
    std::thread thread;
};

IoThread::IoThread(std::string name) : impl_(std::make_unique<Impl>(std::move(name))) {
    // The thread uses this raw pointer, which stays valid because the destructor joins before
    // impl_ is released.
    Impl* impl = impl_.get();
    impl->thread = spawn_named_thread(impl->name, [impl] {
        // Marks the end however the run finishes, a panic included.
        struct MarkEnded {
            Impl* impl;
            // Declared before run() is called, so this destructor runs on a normal return and
            // during unwinding alike.
            ~MarkEnded() { impl->ended.set(true); }
        } mark{impl};
        impl->context.run();
    });
}

IoThread::~IoThread() {
    stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

boost::asio::any_io_executor IoThread::executor() const { return impl_->context.get_executor(); }

const std::string& IoThread::name() const noexcept { return impl_->name; }

// Only asks the context to stop: a handler already running finishes first, and queued handlers are
// not run. Use wait_ended_for() to learn when the thread has left the loop.
void IoThread::stop() noexcept {
    impl_->context.stop();
}

bool IoThread::has_ended() const { return impl_->ended.is_set(); }

bool IoThread::wait_ended_for(std::chrono::steady_clock::duration timeout) const {
    return impl_->ended.wait_for(timeout).has_value();
}

namespace detail {

// The pointer must not be null, since rethrowing a null one is undefined.
TaskFailure describe_task_exception(std::exception_ptr error, const std::string& name) {
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const Panic& p) {
        message = p.message();
    } catch (const boost::system::system_error& e) {
        // An aborted operation counts as cancellation, so it returns before the log line below.
        // This handler must precede the std::exception one, which would catch system_error as
        // well.
        if (e.code() == boost::asio::error::operation_aborted) {
            return TaskFailure{TaskFailure::Kind::Cancelled, "task cancelled"};
        }
        message = e.what();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown exception";
    }
    const std::string_view thread = current_thread_name();
    log_linef(LogStream::Err, "ORVANE_PANIC", "thread={} task={} message={}",
              thread.empty() ? std::string_view("unnamed") : thread, name, message);
    // The message is moved out only after the log line has used it.
    return TaskFailure{TaskFailure::Kind::Panicked, std::move(message)};
}

}  // namespace detail

void spawn_task(boost::asio::any_io_executor executor, boost::asio::awaitable<void> task, std::string name) {
    boost::asio::co_spawn(std::move(executor), std::move(task), [name = std::move(name)](std::exception_ptr error) {
        // The returned failure is dropped, so the log line is the only report of a failed task; a
        // cancelled one leaves none.
        if (error) detail::describe_task_exception(error, name);
    });
}

}  // namespace orvane
