// Watch values: one sender publishes the latest value; receivers read it and wait for changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/detail/waiter.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {

struct WatchError {
    enum class Kind : std::uint8_t {
        Closed,    // the sender is gone and every value was seen
        TimedOut,  // changed_for only: no change before the time limit
    };
    Kind kind;

    std::string display() const {
        return kind == Kind::Closed ? "watch closed" : "no change before the time limit";
    }
};

namespace detail {

template <class T>
struct WatchState {
    explicit WatchState(T initial) : value(std::move(initial)) {}

    std::mutex mutex;
    T value;
    // Counts sends; a receiver remembers the version it last saw, so it notices every
    // change at least once, however many sends came in between.
    std::uint64_t version = 0;
    bool closed = false;
    WaitList waiters;
};

}  // namespace detail

template <class T>
class WatchSender;
template <class T>
struct Watch;
template <class T>
Watch<T> make_watch(T initial);

// A receiver of a watch value. Copyable: each copy keeps its own record of what it has
// seen. One copy is used by one consumer at a time; copy it for another consumer. Any
// thread; changed() from coroutines on any io_context. T must be copyable.
template <class T>
class WatchReceiver {
public:
    WatchReceiver(const WatchReceiver& other) : cursor_(std::make_shared<Cursor>(*other.cursor_)) {}
    WatchReceiver& operator=(const WatchReceiver& other) {
        if (this != &other) cursor_ = std::make_shared<Cursor>(*other.cursor_);
        return *this;
    }

    // A copy of the latest value; does not count as seeing it.
    T get() const {
        std::lock_guard lock(state().mutex);
        return state().value;
    }

    // A copy of the latest value, marking it seen.
    T get_and_mark_seen() {
        std::lock_guard lock(state().mutex);
        cursor_->seen = state().version;
        return state().value;
    }

    void mark_seen() {
        std::lock_guard lock(state().mutex);
        cursor_->seen = state().version;
    }

    // True when a value newer than the last one seen was sent.
    bool has_changed() const {
        std::lock_guard lock(state().mutex);
        return state().version != cursor_->seen;
    }

    // True once the sender is gone.
    bool is_closed() const {
        std::lock_guard lock(state().mutex);
        return state().closed;
    }

    // Waits until a value newer than the last one seen was sent, and marks it seen: true.
    // False when the sender is gone and every value was seen, or when this wait was
    // cancelled. An unseen change is reported before the end.
    boost::asio::awaitable<bool> changed() { return changed_impl(cursor_); }

    // Blocking wait for plain threads, as changed(). Fails with Closed or TimedOut.
    std::expected<void, WatchError> changed_for(std::chrono::steady_clock::duration timeout) {
        auto& s = state();
        const auto deadline = detail::deadline_after(timeout);
        std::unique_lock lock(s.mutex);
        for (;;) {
            if (s.version != cursor_->seen) {
                cursor_->seen = s.version;
                return {};
            }
            if (s.closed) return std::unexpected(WatchError{WatchError::Kind::Closed});
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::unexpected(WatchError{WatchError::Kind::TimedOut});
            }
            auto waiter = detail::Waiter::make_blocking();
            s.waiters.add(waiter);
            lock.unlock();
            waiter->wait_until(deadline);
            lock.lock();
            s.waiters.remove(waiter.get());
        }
    }

    // Select source (see select.hpp), as changed(): ready on an unseen change or once the
    // sender is gone; the item is true for a change (now marked seen), false for the end.
    using select_item = bool;
    bool select_ready() const {
        std::lock_guard lock(state().mutex);
        return state().version != cursor_->seen || state().closed;
    }
    std::optional<select_item> select_take() {
        std::lock_guard lock(state().mutex);
        if (state().version != cursor_->seen) {
            cursor_->seen = state().version;
            return true;
        }
        if (state().closed) return false;
        return std::nullopt;
    }
    bool select_arm(const detail::WaiterPtr& waiter) const { return cursor_->arm(waiter); }
    void select_disarm(const detail::WaiterPtr& waiter) const { cursor_->disarm(waiter); }
    // A send wakes every waiter, so there is no wake-up to hand on.
    void select_pass_on() const {}

private:
    friend class WatchSender<T>;
    friend Watch<T> make_watch<T>(T initial);
    using State = detail::WatchState<T>;

    // Shared with a pending changed(), so the wait stays valid if this receiver goes away.
    struct Cursor {
        bool arm(const detail::WaiterPtr& waiter) const {
            std::lock_guard lock(state->mutex);
            if (state->version != seen || state->closed) return true;
            state->waiters.add(waiter);
            return false;
        }
        void disarm(const detail::WaiterPtr& waiter) const {
            std::lock_guard lock(state->mutex);
            state->waiters.remove(waiter.get());
        }

        std::shared_ptr<State> state;
        std::uint64_t seen;  // guarded by state->mutex
    };

    explicit WatchReceiver(std::shared_ptr<State> state, std::uint64_t seen)
        : cursor_(std::make_shared<Cursor>(Cursor{std::move(state), seen})) {}

    State& state() const { return *cursor_->state; }

    // Suspends once before marking anything seen, for the reason given at Channel.
    static boost::asio::awaitable<bool> changed_impl(std::shared_ptr<Cursor> cursor) {
        auto& s = *cursor->state;
        auto cancel_state = co_await boost::asio::this_coro::cancellation_state;
        if (detail::is_cancelled(cancel_state)) co_return false;
        for (;;) {
            co_await detail::wait_woken([&](const detail::WaiterPtr& waiter) { return cursor->arm(waiter); },
                                        [&](const detail::WaiterPtr& waiter) { cursor->disarm(waiter); }, [] {});
            if (detail::is_cancelled(cancel_state)) co_return false;
            std::lock_guard lock(s.mutex);
            if (s.version != cursor->seen) {
                cursor->seen = s.version;
                co_return true;
            }
            if (s.closed) co_return false;
        }
    }

    std::shared_ptr<Cursor> cursor_;
};

// The sending side of a watch value. Move-only; destroying it closes the watch, which wakes
// every waiting receiver. Any thread.
template <class T>
class WatchSender {
public:
    WatchSender(WatchSender&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
    WatchSender& operator=(WatchSender&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::exchange(other.state_, nullptr);
        }
        return *this;
    }
    WatchSender(const WatchSender&) = delete;
    WatchSender& operator=(const WatchSender&) = delete;
    ~WatchSender() { close(); }

    // Replaces the value and wakes every waiting receiver.
    void send(T value) const {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.value = std::move(value);
        ++s.version;
        s.waiters.notify_all();
    }

    // Changes the value in place, under the watch's lock (`modify` must not use this watch),
    // and wakes every waiting receiver.
    template <class F>
    void send_modify(F&& modify) const {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        std::forward<F>(modify)(s.value);
        ++s.version;
        s.waiters.notify_all();
    }

    T get() const {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        return s.value;
    }

    // A new receiver that counts the current value as seen.
    WatchReceiver<T> subscribe() const {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        return WatchReceiver<T>(state_, s.version);
    }

private:
    friend Watch<T> make_watch<T>(T initial);
    using State = detail::WatchState<T>;

    explicit WatchSender(std::shared_ptr<State> state) : state_(std::move(state)) {}

    State& state() const {
        if (state_ == nullptr) panic("use of a moved-from watch sender");
        return *state_;
    }

    void close() noexcept {
        if (state_ == nullptr) return;
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        state_->waiters.notify_all();
    }

    std::shared_ptr<State> state_;
};

template <class T>
struct Watch {
    WatchSender<T> sender;
    WatchReceiver<T> receiver;  // counts `initial` as seen
};

// A watch value starting at `initial`.
template <class T>
Watch<T> make_watch(T initial) {
    auto state = std::make_shared<detail::WatchState<T>>(std::move(initial));
    WatchReceiver<T> receiver(state, 0);
    return Watch<T>{WatchSender<T>(std::move(state)), std::move(receiver)};
}

}  // namespace orvane
