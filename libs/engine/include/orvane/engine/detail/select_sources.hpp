// Select sources the engine's waits share (see orvane/core/select.hpp), and a wrapper for the
// operands of Asio's awaitable || operator.
#pragma once

#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/detail/waiter.hpp"
#include "orvane/core/watch.hpp"

namespace orvane::detail {

// A source that can be switched off: a switched-off source is never ready and parks nothing.
// The capture channel goes quiet once it has ended (a closed channel would otherwise be ready
// for ever and picked again and again for nothing); the venue runner stops reading its input
// once no output is left to feed.
template <class S>
class Switchable {
public:
    explicit Switchable(S& source, bool on = true) : source_(source), on_(on) {}

    void set_on(bool on) noexcept { on_ = on; }
    bool is_on() const noexcept { return on_; }

    using select_item = typename S::select_item;
    bool select_ready() const { return on_ && source_.select_ready(); }
    std::optional<select_item> select_take() {
        if (!on_) return std::nullopt;
        return source_.select_take();
    }
    bool select_arm(const WaiterPtr& waiter) const { return on_ && source_.select_arm(waiter); }
    void select_disarm(const WaiterPtr& waiter) const { source_.select_disarm(waiter); }
    void select_pass_on() const {
        if (on_) source_.select_pass_on();
    }

private:
    S& source_;
    bool on_;
};

// A boolean stop signal as a source that is ready once the value is true, or once its sender
// is gone (nobody can ever stop it then, so it counts as stopped). Changes to false are seen
// and passed over.
class StopRequested {
public:
    explicit StopRequested(WatchReceiver<bool>& stop) : stop_(stop) {}

    bool requested() const { return stop_.get() || stop_.is_closed(); }

    using select_item = std::monostate;
    bool select_ready() const { return requested(); }
    std::optional<select_item> select_take() const {
        if (!requested()) return std::nullopt;
        return std::monostate{};
    }
    bool select_arm(const WaiterPtr& waiter) const {
        if (requested()) return true;
        // A change that lands between these two steps makes the arm report ready; the select
        // then finds the value still false and waits again.
        stop_.mark_seen();
        return stop_.select_arm(waiter);
    }
    void select_disarm(const WaiterPtr& waiter) const { stop_.select_disarm(waiter); }
    void select_pass_on() const {}

private:
    WatchReceiver<bool>& stop_;
};

// The outcome of an awaited operation, a thrown exception included. Asio's || waits for one
// operand to *succeed*: an operand that throws (a panic inside a drive or a session start)
// would leave the race waiting for the other side, which may never come. Wrapped, every end
// counts as a completion, and the winner rethrows what its operand threw.
template <class T>
struct Caught {
    std::optional<T> value;
    std::exception_ptr error;

    // The value, or the operand's exception thrown again.
    T take() {
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <class T>
boost::asio::awaitable<Caught<T>> catching(boost::asio::awaitable<T> operation) {
    Caught<T> caught;
    try {
        caught.value.emplace(co_await std::move(operation));
    } catch (...) {
        caught.error = std::current_exception();
    }
    co_return std::move(caught);
}

}  // namespace orvane::detail
