// Bounded multi-producer channels between threads and coroutines.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/detail/waiter.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {

// Outcome of a send that must not wait.
enum class TrySend : std::uint8_t { Sent, Full, Closed };

// A refused try_send: `reason` is TrySend::Full or TrySend::Closed, and `value` is the value
// that was not sent, handed back to the caller.
template <class T>
struct TrySendError {
    TrySend reason;
    T value;

    std::string display() const { return reason == TrySend::Full ? "channel full" : "channel closed"; }
};

// A send that waited and failed; `value` is handed back.
template <class T>
struct SendError {
    enum class Reason : std::uint8_t {
        Closed,     // the channel was closed (or its receiver dropped)
        Cancelled,  // the sending coroutine was cancelled; nothing was queued
        TimedOut,   // send_for only: no room before the time limit
    };
    Reason reason;
    T value;

    std::string display() const {
        switch (reason) {
            case Reason::Closed: return "channel closed";
            case Reason::Cancelled: return "send cancelled";
            case Reason::TimedOut: return "channel full until the time limit";
        }
        return "channel send failed";
    }
};

struct RecvError {
    enum class Kind : std::uint8_t {
        Empty,     // try_receive only: nothing queued, channel open
        Closed,    // closed and drained
        TimedOut,  // receive_for only: nothing arrived before the time limit
    };
    Kind kind;

    std::string display() const {
        switch (kind) {
            case Kind::Empty: return "channel empty";
            case Kind::Closed: return "channel closed";
            case Kind::TimedOut: return "nothing received before the time limit";
        }
        return "channel receive failed";
    }
};

// The outcome of a try_send as a TrySend value, for callers that only report it.
template <class T>
TrySend try_send_outcome(const std::expected<void, TrySendError<T>>& result) noexcept {
    return result ? TrySend::Sent : result.error().reason;
}

template <class T>
class ChannelSender;
template <class T>
class ChannelReceiver;
template <class T>
struct ChannelEnds;
template <class T>
ChannelEnds<T> make_channel(std::size_t capacity);
template <class T>
ChannelEnds<T> make_unbounded_channel();

namespace detail {

template <class T>
struct ChannelState {
    explicit ChannelState(std::size_t cap) : capacity(cap) {}

    // Takes the oldest value and lets one waiting sender retry. Caller holds `mutex`.
    // One named result and one return: with two returns g++ 12 moves the optional and warns
    // that a variant inside "may be used uninitialized" in every coroutine that receives.
    std::optional<T> take_locked() {
        std::optional<T> value;
        if (!queue.empty()) {
            value.emplace(std::move(queue.front()));
            queue.pop_front();
            senders.notify_one();
        }
        return value;
    }

    // A woken receiver that takes nothing hands its wake-up to the next one, so a queued
    // value never waits for the following send to be noticed.
    void pass_on_receive() {
        std::lock_guard lock(mutex);
        if (!queue.empty()) receivers.notify_one();
    }

    void pass_on_send() {
        std::lock_guard lock(mutex);
        if (closed || queue.size() < capacity) senders.notify_one();
    }

    void close() {
        std::lock_guard lock(mutex);
        closed = true;
        receivers.notify_all();
        senders.notify_all();
    }

    mutable std::mutex mutex;
    std::deque<T> queue;
    const std::size_t capacity;
    bool closed = false;
    WaitList receivers;
    WaitList senders;
    std::size_t sender_ends = 0;  // live ChannelSender copies; the last one closes
};

}  // namespace detail

// A channel holding at most `capacity` values (exactly that many: a full channel refuses the
// next try_send). Copies of a Channel are handles to the same channel. Every operation may be
// called from any thread; async operations may be awaited from coroutines on any io_context
// (one thread or a strand per context) and blocking ones from plain threads. Not real-time
// safe (locks, allocates).
//
// Cancellation (an Asio cancellation slot, e.g. the losing side of an awaitable operator ||):
// a cancelled receive() or send() takes or queues nothing and returns at once. The check uses
// the coroutine's cancellation state, so a coroutine that was cancelled and goes on (with
// throw_if_cancelled(false)) must reset its cancellation state before using channels again.
// receive() and send() always suspend at least once, so that a loser of such a race is
// cancelled before it takes or queues anything.
template <class T>
class Channel {
public:
    // Panics when capacity is 0.
    explicit Channel(std::size_t capacity) : state_(make_state(capacity)) {}
    // Copies only (no move), so a handle is never left empty.
    Channel(const Channel&) = default;
    Channel& operator=(const Channel&) = default;

    // A channel without a capacity limit: try_send never reports Full.
    static Channel unbounded() { return Channel(std::numeric_limits<std::size_t>::max()); }

    // Queues the value if there is room. Never blocks.
    std::expected<void, TrySendError<T>> try_send(T value) const {
        auto& s = *state_;
        std::lock_guard lock(s.mutex);
        if (s.closed) return std::unexpected(TrySendError<T>{TrySend::Closed, std::move(value)});
        if (s.queue.size() >= s.capacity) return std::unexpected(TrySendError<T>{TrySend::Full, std::move(value)});
        s.queue.push_back(std::move(value));
        s.receivers.notify_one();
        return {};
    }

    // Waits for room, then queues the value. Fails with Closed or Cancelled.
    boost::asio::awaitable<std::expected<void, SendError<T>>> send(T value) const {
        return send_impl(state_, std::move(value));
    }

    // Blocking send for plain threads: waits up to `timeout` for room. Fails with Closed or
    // TimedOut.
    std::expected<void, SendError<T>> send_for(T value, std::chrono::steady_clock::duration timeout) const {
        auto& s = *state_;
        const auto deadline = detail::deadline_after(timeout);
        std::unique_lock lock(s.mutex);
        for (;;) {
            if (s.closed) return std::unexpected(SendError<T>{SendError<T>::Reason::Closed, std::move(value)});
            if (s.queue.size() < s.capacity) {
                s.queue.push_back(std::move(value));
                s.receivers.notify_one();
                return {};
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::unexpected(SendError<T>{SendError<T>::Reason::TimedOut, std::move(value)});
            }
            auto waiter = detail::Waiter::make_blocking();
            s.senders.add(waiter);
            lock.unlock();
            waiter->wait_until(deadline);
            lock.lock();
            s.senders.remove(waiter.get());
        }
    }

    // The oldest value; std::nullopt once the channel is closed and drained, or when this
    // receive was cancelled (the values stay queued).
    boost::asio::awaitable<std::optional<T>> receive() const { return receive_impl(state_); }

    // The oldest value if one is queued. Never blocks. Fails with Empty or Closed (drained).
    std::expected<T, RecvError> try_receive() const {
        auto& s = *state_;
        std::lock_guard lock(s.mutex);
        if (auto value = s.take_locked()) return std::move(*value);
        return std::unexpected(RecvError{s.closed ? RecvError::Kind::Closed : RecvError::Kind::Empty});
    }

    // Blocking receive for plain threads. Fails with Closed (drained) or TimedOut.
    std::expected<T, RecvError> receive_for(std::chrono::steady_clock::duration timeout) const {
        auto& s = *state_;
        const auto deadline = detail::deadline_after(timeout);
        std::unique_lock lock(s.mutex);
        for (;;) {
            // Checked before the deadline, so a wake-up that came with the time limit is
            // still used rather than dropped.
            if (auto value = s.take_locked()) return std::move(*value);
            if (s.closed) return std::unexpected(RecvError{RecvError::Kind::Closed});
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::unexpected(RecvError{RecvError::Kind::TimedOut});
            }
            auto waiter = detail::Waiter::make_blocking();
            s.receivers.add(waiter);
            lock.unlock();
            waiter->wait_until(deadline);
            lock.lock();
            s.receivers.remove(waiter.get());
        }
    }

    // Refuses further sends and wakes every waiting sender and receiver. Values already
    // queued can still be received. Idempotent.
    void close() const { state_->close(); }

    bool is_closed() const {
        std::lock_guard lock(state_->mutex);
        return state_->closed;
    }

    std::size_t size() const {
        std::lock_guard lock(state_->mutex);
        return state_->queue.size();
    }

    std::size_t capacity() const noexcept { return state_->capacity; }

    // Select source (see select.hpp): ready when a value is queued or the channel is closed;
    // the item is the value, or std::nullopt for closed and drained.
    using select_item = std::optional<T>;
    bool select_ready() const {
        std::lock_guard lock(state_->mutex);
        return !state_->queue.empty() || state_->closed;
    }
    std::optional<select_item> select_take() const {
        std::optional<select_item> taken;
        std::lock_guard lock(state_->mutex);
        if (!state_->queue.empty()) {
            taken.emplace(state_->take_locked());
        } else if (state_->closed) {
            taken.emplace();  // closed and drained: an empty item
        }
        return taken;
    }
    bool select_arm(const detail::WaiterPtr& waiter) const {
        std::lock_guard lock(state_->mutex);
        if (!state_->queue.empty() || state_->closed) return true;
        state_->receivers.add(waiter);
        return false;
    }
    void select_disarm(const detail::WaiterPtr& waiter) const {
        std::lock_guard lock(state_->mutex);
        state_->receivers.remove(waiter.get());
    }
    void select_pass_on() const { state_->pass_on_receive(); }

private:
    template <class U>
    friend class ChannelSender;
    template <class U>
    friend class ChannelReceiver;
    using State = detail::ChannelState<T>;

    static std::shared_ptr<State> make_state(std::size_t capacity) {
        if (capacity == 0) panic("channel capacity must be at least 1");
        return std::make_shared<State>(capacity);
    }

    // Static coroutines holding the state by value: the handle that started an operation may
    // be gone before it completes.
    //
    // They suspend at least once before taking or queueing anything, even when they could
    // finish at once. A coroutine raced with the awaitable operators runs inline up to its
    // first suspension; one that took a value there could not give it back when it lost the
    // race. Checking the cancellation state after the suspension is what keeps the value.
    static boost::asio::awaitable<std::optional<T>> receive_impl(std::shared_ptr<State> state) {
        auto cancel_state = co_await boost::asio::this_coro::cancellation_state;
        if (detail::is_cancelled(cancel_state)) co_return std::nullopt;
        for (;;) {
            co_await detail::wait_woken(
                [&](const detail::WaiterPtr& waiter) {
                    std::lock_guard lock(state->mutex);
                    if (!state->queue.empty() || state->closed) return true;
                    state->receivers.add(waiter);
                    return false;
                },
                [&](const detail::WaiterPtr& waiter) {
                    std::lock_guard lock(state->mutex);
                    state->receivers.remove(waiter.get());
                },
                [&] { state->pass_on_receive(); });
            if (detail::is_cancelled(cancel_state)) {
                state->pass_on_receive();
                co_return std::nullopt;
            }
            std::lock_guard lock(state->mutex);
            if (auto value = state->take_locked()) co_return std::move(value);
            if (state->closed) co_return std::nullopt;
            // Another receiver was faster; wait again.
        }
    }

    static boost::asio::awaitable<std::expected<void, SendError<T>>> send_impl(std::shared_ptr<State> state,
                                                                                T value) {
        using Error = SendError<T>;
        auto cancel_state = co_await boost::asio::this_coro::cancellation_state;
        if (detail::is_cancelled(cancel_state)) {
            co_return std::unexpected(Error{Error::Reason::Cancelled, std::move(value)});
        }
        for (;;) {
            co_await detail::wait_woken(
                [&](const detail::WaiterPtr& waiter) {
                    std::lock_guard lock(state->mutex);
                    if (state->closed || state->queue.size() < state->capacity) return true;
                    state->senders.add(waiter);
                    return false;
                },
                [&](const detail::WaiterPtr& waiter) {
                    std::lock_guard lock(state->mutex);
                    state->senders.remove(waiter.get());
                },
                [&] { state->pass_on_send(); });
            if (detail::is_cancelled(cancel_state)) {
                state->pass_on_send();
                co_return std::unexpected(Error{Error::Reason::Cancelled, std::move(value)});
            }
            std::lock_guard lock(state->mutex);
            if (state->closed) co_return std::unexpected(Error{Error::Reason::Closed, std::move(value)});
            if (state->queue.size() < state->capacity) {
                state->queue.push_back(std::move(value));
                state->receivers.notify_one();
                co_return std::expected<void, Error>();
            }
        }
    }

    std::shared_ptr<State> state_;
};

// The sending end of a channel made by make_channel. Copyable: copies are further senders.
// When the last sender is destroyed the channel closes, so the receiver drains what is
// queued and then sees the end. A moved-from sender still refers to the channel but no longer
// counts as a sender.
template <class T>
class ChannelSender {
public:
    ChannelSender(const ChannelSender& other) : channel_(other.channel_), attached_(other.attached_) {
        if (attached_) attach();
    }
    ChannelSender(ChannelSender&& other) noexcept
        : channel_(other.channel_), attached_(std::exchange(other.attached_, false)) {}
    ChannelSender& operator=(ChannelSender other) noexcept {
        std::swap(channel_, other.channel_);
        std::swap(attached_, other.attached_);
        return *this;
    }
    ~ChannelSender() {
        if (attached_) detach();
    }

    std::expected<void, TrySendError<T>> try_send(T value) const { return channel_.try_send(std::move(value)); }
    boost::asio::awaitable<std::expected<void, SendError<T>>> send(T value) const {
        return channel_.send(std::move(value));
    }
    std::expected<void, SendError<T>> send_for(T value, std::chrono::steady_clock::duration timeout) const {
        return channel_.send_for(std::move(value), timeout);
    }
    // Closed explicitly, or the receiver is gone.
    bool is_closed() const { return channel_.is_closed(); }
    std::size_t capacity() const { return channel_.capacity(); }

private:
    template <class U>
    friend ChannelEnds<U> make_channel(std::size_t capacity);
    template <class U>
    friend ChannelEnds<U> make_unbounded_channel();

    explicit ChannelSender(Channel<T> channel) : channel_(std::move(channel)), attached_(true) { attach(); }

    void attach() {
        std::lock_guard lock(channel_.state_->mutex);
        ++channel_.state_->sender_ends;
    }
    void detach() noexcept {
        bool last = false;
        {
            std::lock_guard lock(channel_.state_->mutex);
            last = --channel_.state_->sender_ends == 0;
        }
        if (last) channel_.close();
    }

    Channel<T> channel_;
    bool attached_;
};

// The receiving end of a channel made by make_channel. Move-only. Destroying it closes the
// channel and drops what is queued, so senders learn at once that nobody listens. A
// moved-from receiver still refers to the channel but no longer closes it.
template <class T>
class ChannelReceiver {
public:
    ChannelReceiver(ChannelReceiver&& other) noexcept
        : channel_(other.channel_), owner_(std::exchange(other.owner_, false)) {}
    ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
        if (this != &other) {
            release();
            channel_ = other.channel_;
            owner_ = std::exchange(other.owner_, false);
        }
        return *this;
    }
    ChannelReceiver(const ChannelReceiver&) = delete;
    ChannelReceiver& operator=(const ChannelReceiver&) = delete;
    ~ChannelReceiver() { release(); }

    boost::asio::awaitable<std::optional<T>> receive() const { return channel_.receive(); }
    std::expected<T, RecvError> try_receive() const { return channel_.try_receive(); }
    std::expected<T, RecvError> receive_for(std::chrono::steady_clock::duration timeout) const {
        return channel_.receive_for(timeout);
    }
    void close() const { channel_.close(); }
    bool is_closed() const { return channel_.is_closed(); }
    std::size_t size() const { return channel_.size(); }
    std::size_t capacity() const { return channel_.capacity(); }

    // Select source, as Channel.
    using select_item = std::optional<T>;
    bool select_ready() const { return channel_.select_ready(); }
    std::optional<select_item> select_take() const { return channel_.select_take(); }
    bool select_arm(const detail::WaiterPtr& waiter) const { return channel_.select_arm(waiter); }
    void select_disarm(const detail::WaiterPtr& waiter) const { channel_.select_disarm(waiter); }
    void select_pass_on() const { channel_.select_pass_on(); }

private:
    template <class U>
    friend ChannelEnds<U> make_channel(std::size_t capacity);
    template <class U>
    friend ChannelEnds<U> make_unbounded_channel();

    explicit ChannelReceiver(Channel<T> channel) : channel_(std::move(channel)), owner_(true) {}

    void release() noexcept {
        if (!std::exchange(owner_, false)) return;
        std::deque<T> dropped;
        auto& s = *channel_.state_;
        std::lock_guard lock(s.mutex);
        s.closed = true;
        dropped.swap(s.queue);
        s.receivers.notify_all();
        s.senders.notify_all();
    }

    Channel<T> channel_;
    bool owner_;
};

template <class T>
struct ChannelEnds {
    ChannelSender<T> sender;
    ChannelReceiver<T> receiver;
};

// A channel of exactly `capacity` values (panics on 0) as a sender and a receiver end.
template <class T>
ChannelEnds<T> make_channel(std::size_t capacity) {
    Channel<T> channel(capacity);
    return ChannelEnds<T>{ChannelSender<T>(channel), ChannelReceiver<T>(channel)};
}

// An unbounded channel as a sender and a receiver end: try_send never reports Full.
template <class T>
ChannelEnds<T> make_unbounded_channel() {
    Channel<T> channel = Channel<T>::unbounded();
    return ChannelEnds<T>{ChannelSender<T>(channel), ChannelReceiver<T>(channel)};
}

}  // namespace orvane
