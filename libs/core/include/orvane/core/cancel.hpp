// Cancel signals: one sender asks any number of receivers to stop.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/detail/waiter.hpp"

namespace orvane {

namespace detail {
struct CancelState;
}

// The receiving side of a cancel signal. Copyable; copies observe the same signal. Any
// thread; cancelled() from coroutines on any io_context.
class CancelReceiver {
public:
    CancelReceiver(const CancelReceiver&) = default;
    CancelReceiver& operator=(const CancelReceiver&) = default;
    ~CancelReceiver();

    bool is_cancelled() const;

    // Completes once the signal is cancelled: true. False when this wait itself was
    // cancelled through its Asio cancellation slot before that.
    boost::asio::awaitable<bool> cancelled() const;

    // Blocking wait for plain threads: true when the signal is cancelled within `timeout`.
    bool wait_for(std::chrono::steady_clock::duration timeout) const;

    // Select source (see select.hpp): ready once cancelled.
    using select_item = std::monostate;
    bool select_ready() const { return is_cancelled(); }
    std::optional<select_item> select_take() const;
    bool select_arm(const detail::WaiterPtr& waiter) const;
    void select_disarm(const detail::WaiterPtr& waiter) const;
    // Cancelling wakes every waiter, so there is no wake-up to hand on.
    void select_pass_on() const {}

private:
    friend class CancelSender;
    explicit CancelReceiver(std::shared_ptr<detail::CancelState> state);

    std::shared_ptr<detail::CancelState> state_;
};

// The sending side: one owner, move-only. cancel() cancels; so does destroying the sender,
// so the receivers of an owner that is gone always stop. Cancelling is final.
class CancelSender {
public:
    // A new signal, not cancelled.
    CancelSender();
    CancelSender(CancelSender&& other) noexcept;
    // Cancels the signal this sender held before taking over `other`'s.
    CancelSender& operator=(CancelSender&& other) noexcept;
    CancelSender(const CancelSender&) = delete;
    CancelSender& operator=(const CancelSender&) = delete;
    ~CancelSender();

    // Cancels and wakes every waiting receiver. Idempotent. Any thread.
    void cancel() const noexcept;
    bool is_cancelled() const;
    // A receiver of this signal. Panics on a moved-from sender.
    CancelReceiver receiver() const;

private:
    std::shared_ptr<detail::CancelState> state_;
};

}  // namespace orvane
