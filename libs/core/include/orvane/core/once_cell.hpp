// A value filled once and then read by any number of threads and coroutines.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/detail/waiter.hpp"

namespace orvane {

// Copies of a OnceCell are handles to the same cell. The value never changes once set.
// Every operation may be called from any thread; wait() from coroutines on any io_context.
// T must be copyable: readers get copies.
template <class T>
class OnceCell {
public:
    OnceCell() : state_(std::make_shared<State>()) {}
    // Copies only (no move), so a handle is never left empty.
    OnceCell(const OnceCell&) = default;
    OnceCell& operator=(const OnceCell&) = default;

    // Fills the cell and wakes every waiter. Returns false, dropping `value`, when the cell
    // was already set.
    bool set(T value) const {
        std::lock_guard lock(state_->mutex);
        if (state_->value) return false;
        state_->value.emplace(std::move(value));
        state_->waiters.notify_all();
        return true;
    }

    std::optional<T> get() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }

    bool is_set() const {
        std::lock_guard lock(state_->mutex);
        return state_->value.has_value();
    }

    // The value once set; std::nullopt only when this wait was cancelled.
    boost::asio::awaitable<std::optional<T>> wait() const { return wait_impl(state_); }

    // Blocking wait for plain threads; std::nullopt when the time limit passed first.
    std::optional<T> wait_for(std::chrono::steady_clock::duration timeout) const {
        const auto deadline = detail::deadline_after(timeout);
        std::unique_lock lock(state_->mutex);
        for (;;) {
            if (state_->value) return state_->value;
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            auto waiter = detail::Waiter::make_blocking();
            state_->waiters.add(waiter);
            lock.unlock();
            waiter->wait_until(deadline);
            lock.lock();
            state_->waiters.remove(waiter.get());
        }
    }

    // Select source (see select.hpp): ready once set; the item is a copy of the value.
    using select_item = T;
    bool select_ready() const { return is_set(); }
    std::optional<select_item> select_take() const { return get(); }
    bool select_arm(const detail::WaiterPtr& waiter) const {
        std::lock_guard lock(state_->mutex);
        if (state_->value) return true;
        state_->waiters.add(waiter);
        return false;
    }
    void select_disarm(const detail::WaiterPtr& waiter) const {
        std::lock_guard lock(state_->mutex);
        state_->waiters.remove(waiter.get());
    }
    // Setting wakes every waiter, so there is no wake-up to hand on.
    void select_pass_on() const {}

private:
    struct State {
        std::mutex mutex;
        std::optional<T> value;
        detail::WaitList waiters;
    };

    static boost::asio::awaitable<std::optional<T>> wait_impl(std::shared_ptr<State> state) {
        auto cancel_state = co_await boost::asio::this_coro::cancellation_state;
        for (;;) {
            if (detail::is_cancelled(cancel_state)) co_return std::nullopt;
            {
                std::lock_guard lock(state->mutex);
                if (state->value) co_return state->value;
            }
            co_await detail::wait_woken(
                [&](const detail::WaiterPtr& waiter) {
                    std::lock_guard lock(state->mutex);
                    if (state->value) return true;
                    state->waiters.add(waiter);
                    return false;
                },
                [&](const detail::WaiterPtr& waiter) {
                    std::lock_guard lock(state->mutex);
                    state->waiters.remove(waiter.get());
                },
                [] {});
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace orvane
