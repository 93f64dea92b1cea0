/*
 * Carries a one-way cancel signal from a CancelSender to its receivers through a shared
 * CancelState. Receivers can poll, block with a timeout, await, or take part in a select; the
 * waiting forms put a waiter in the state's list, and cancel() wakes that list. Once set, the flag
 * is never cleared, so late receivers see it at once. Destroying a sender also cancels.
 */
#include "orvane/core/cancel.hpp"

#include <mutex>
#include <utility>

#include "orvane/core/panic.hpp"

namespace orvane {

namespace detail {

struct CancelState {
    void cancel() noexcept {
        std::lock_guard lock(mutex);
        cancelled = true;
        // Waking under the lock works because wake() only notifies or posts; it does not run the
        // completion here. Repeated cancels find no old waiters.
        waiters.notify_all();
    }

    bool is_cancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }

    // Returns true if already cancelled, with the waiter not added. Testing and adding under one
    // lock means a cancel cannot slip between them unnoticed.
    bool arm(const WaiterPtr& waiter) {
        std::lock_guard lock(mutex);
        if (cancelled) return true;
        waiters.add(waiter);
        return false;
    }

    void disarm(const WaiterPtr& waiter) {
        std::lock_guard lock(mutex);
        waiters.remove(waiter.get());
    }

    std::mutex mutex;
    bool cancelled = false;
    WaitList waiters;
};

}  // namespace detail

namespace {

// Taking the shared pointer by value keeps the state alive in the coroutine frame, even if the
// receiver is destroyed meanwhile.
boost::asio::awaitable<bool> wait_cancelled(std::shared_ptr<detail::CancelState> state) {
    auto cancel_state = co_await boost::asio::this_coro::cancellation_state;
    for (;;) {
        // Tested first, so the result is true when both the signal and the coroutine's own
        // cancellation have arrived.
        if (state->is_cancelled()) co_return true;
        if (detail::is_cancelled(cancel_state)) co_return false;
        co_await detail::wait_woken([&](const detail::WaiterPtr& waiter) { return state->arm(waiter); },
                                    [&](const detail::WaiterPtr& waiter) { state->disarm(waiter); }, [] {});
    }
}

}  // namespace

CancelReceiver::CancelReceiver(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}
CancelReceiver::~CancelReceiver() = default;

bool CancelReceiver::is_cancelled() const { return state_->is_cancelled(); }

boost::asio::awaitable<bool> CancelReceiver::cancelled() const { return wait_cancelled(state_); }

bool CancelReceiver::wait_for(std::chrono::steady_clock::duration timeout) const {
    // Fixed once, so a further pass does not extend the timeout.
    const auto deadline = detail::deadline_after(timeout);
    for (;;) {
        // A waiter can be woken only once, so each pass needs a new one.
        auto waiter = detail::Waiter::make_blocking();
        if (state_->arm(waiter)) return true;
        const bool woken = waiter->wait_until(deadline);
        state_->disarm(waiter);
        // A cancel may arrive between the timeout and the disarm, so the flag decides.
        if (!woken) return state_->is_cancelled();
    }
}

std::optional<CancelReceiver::select_item> CancelReceiver::select_take() const {
    if (state_->is_cancelled()) return std::monostate{};
    return std::nullopt;
}

bool CancelReceiver::select_arm(const detail::WaiterPtr& waiter) const { return state_->arm(waiter); }
void CancelReceiver::select_disarm(const detail::WaiterPtr& waiter) const { state_->disarm(waiter); }

CancelSender::CancelSender() : state_(std::make_shared<detail::CancelState>()) {}
CancelSender::CancelSender(CancelSender&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}

CancelSender& CancelSender::operator=(CancelSender&& other) noexcept {
    if (this != &other) {
        // The receivers of the state being replaced must be cancelled before it is let go, as they
        // would be on destruction.
        cancel();
        state_ = std::exchange(other.state_, nullptr);
    }
    return *this;
}

CancelSender::~CancelSender() { cancel(); }

void CancelSender::cancel() const noexcept {
    if (state_ != nullptr) state_->cancel();
}

bool CancelSender::is_cancelled() const { return state_ != nullptr && state_->is_cancelled(); }

CancelReceiver CancelSender::receiver() const {
    if (state_ == nullptr) panic("receiver() on a moved-from cancel sender");
    return CancelReceiver(state_);
}

}  // namespace orvane
