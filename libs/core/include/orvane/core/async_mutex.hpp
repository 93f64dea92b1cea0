// A mutex for coroutines on different threads, handed to waiters in arrival order.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/detail/waiter.hpp"

namespace orvane {

namespace detail {

class AsyncMutexCore {
public:
    // True once the lock is held; false when the waiting coroutine was cancelled (then the
    // lock is not held).
    static boost::asio::awaitable<bool> lock(std::shared_ptr<AsyncMutexCore> self);
    void lock_blocking();
    bool try_lock();
    // Hands the lock to the oldest waiter, or frees it when nobody waits.
    void unlock() noexcept;

private:
    std::mutex mutex_;
    bool locked_ = false;
    WaitList waiters_;
};

}  // namespace detail

// An async mutex with the value it protects (AsyncMutex<> protects nothing). Lock requests
// are served in arrival order, and unlocking hands the lock straight to the oldest waiter,
// so a newcomer never overtakes. Coroutines on any io_context and plain threads may share
// one mutex. Not poisoned by panics. Not real-time safe.
//
// The mutex object must outlive its guards' use of the value; pending lock() calls keep the
// shared state alive on their own.
template <class T = void>
class AsyncMutex {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct State {
        template <class... Args>
        explicit State(Args&&... args) : value(std::forward<Args>(args)...) {}
        detail::AsyncMutexCore core;
        Value value;
    };

public:
    // Holds the lock until destroyed. Move-only.
    class Guard {
    public:
        Guard(Guard&& other) noexcept : state_(std::move(other.state_)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                unlock();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { unlock(); }

        auto& operator*() const noexcept
            requires(!std::is_void_v<T>)
        {
            return state_->value;
        }
        auto* operator->() const noexcept
            requires(!std::is_void_v<T>)
        {
            return &state_->value;
        }

        // Releases the lock early; the guard is then empty.
        void unlock() noexcept {
            if (state_ != nullptr) std::exchange(state_, nullptr)->core.unlock();
        }

    private:
        friend class AsyncMutex;
        explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    AsyncMutex()
        requires std::is_default_constructible_v<Value>
        : state_(std::make_shared<State>()) {}
    template <class U>
        requires(!std::is_void_v<T> && std::is_constructible_v<Value, U &&>)
    explicit AsyncMutex(U&& value) : state_(std::make_shared<State>(std::forward<U>(value))) {}
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    // Waits for the lock. std::nullopt only when this wait was cancelled.
    boost::asio::awaitable<std::optional<Guard>> lock() const { return lock_impl(state_); }

    // Blocks the calling plain thread until the lock is held. Never call it on a thread that
    // runs an io_context whose coroutines might hold this lock.
    Guard lock_blocking() const {
        state_->core.lock_blocking();
        return Guard(state_);
    }

    std::optional<Guard> try_lock() const {
        if (!state_->core.try_lock()) return std::nullopt;
        return Guard(state_);
    }

private:
    static boost::asio::awaitable<std::optional<Guard>> lock_impl(std::shared_ptr<State> state) {
        // The aliasing pointer keeps the whole state alive while the core waits.
        const bool locked = co_await detail::AsyncMutexCore::lock(
            std::shared_ptr<detail::AsyncMutexCore>(state, &state->core));
        if (!locked) co_return std::nullopt;
        co_return Guard(std::move(state));
    }

    std::shared_ptr<State> state_;
};

}  // namespace orvane
