// The venue runtime's threads for blocking work (the device check and the stream opening), so
// the single-threaded session loop never waits on a device.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/async.hpp"
#include "orvane/core/once_cell.hpp"

namespace orvane::venue {

class BlockingPool {
public:
    explicit BlockingPool(std::size_t threads);
    // Waits for the work already handed over.
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    void post(std::function<void()> work);

    // Runs `work` on a pool thread. The outcome is its value, or a TaskFailure when it panicked
    // (logged with `name`); none when the waiting coroutine was cancelled, in which case the
    // value is released on the pool thread as soon as the work ends (streams close there).
    // A plain function, not a coroutine: g++ 12 destroys temporaries passed to a coroutine
    // inside a co_await expression twice.
    template <class T, class F>
    boost::asio::awaitable<std::optional<TaskOutcome<std::shared_ptr<T>>>> run(F work, std::string name) {
        OnceCell<TaskOutcome<std::shared_ptr<T>>> cell;
        // Shared, so move-only work fits a copyable function.
        auto shared_work = std::make_shared<F>(std::move(work));
        post([cell, shared_work, name = std::move(name)] {
            std::exception_ptr error;
            try {
                cell.set(std::make_shared<T>((*shared_work)()));
            } catch (...) {
                error = std::current_exception();
            }
            if (error) cell.set(std::unexpected(detail::describe_task_exception(error, name)));
        });
        return cell.wait();
    }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::venue
