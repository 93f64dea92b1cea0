// The waiting primitive under the async kit: one waiter per suspended coroutine or blocked
// thread, parked in the wait lists of the objects it waits on.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace orvane::detail {

enum class Wake : std::uint8_t {
    Notified,   // the awaited object changed (for the async mutex: the lock was handed over)
    Cancelled,  // the awaiting coroutine's cancellation slot fired
};

class ContextRegistry;

// A waiter is woken at most once. Waking never runs the waiting coroutine inline: its
// completion is posted to the coroutine's own executor, so a notifier holding an object's
// mutex never re-enters user code. A blocking waiter is released through a condition variable.
//
// Waiting coroutines keep their executor's context busy (outstanding work), so a bare
// io_context::run() does not return while a coroutine waits for another thread. If that
// context is destroyed first, its pending waiters' completions are destroyed with it, as
// Asio does for its own pending operations, and later wake-ups are ignored.
class Waiter : public std::enable_shared_from_this<Waiter> {
public:
    // The resumption of a suspended coroutine, type-erased.
    class Completion {
    public:
        virtual ~Completion() = default;
        virtual void invoke() = 0;
    };

    // A waiter for a coroutine running on `executor`; `completion` resumes it.
    static std::shared_ptr<Waiter> make_async(const boost::asio::any_io_executor& executor,
                                              std::unique_ptr<Completion> completion);
    // A waiter for a plain thread that blocks in wait_until.
    static std::shared_ptr<Waiter> make_blocking();

    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;
    ~Waiter();

    // Wakes the waiter with `reason`. Returns false, and does nothing, when it was already
    // woken or can no longer be resumed (its context has shut down); a notifier then moves
    // on to the next waiter. Any thread; safe under the notifying object's mutex.
    bool wake(Wake reason) noexcept;

    // The reason given to the successful wake (Notified before any wake).
    Wake reason() const noexcept;

    // True when a wake with `reason` was accepted.
    bool woken_with(Wake reason) const noexcept;

    // Blocking waiters only: waits until woken or until the deadline passes; true when woken.
    bool wait_until(std::chrono::steady_clock::time_point deadline);
    // Blocking waiters only: waits until woken.
    void wait();

private:
    friend class ContextRegistry;
    struct Token {};

public:
    explicit Waiter(Token) {}

private:
    void run_completion();

    mutable std::mutex mutex_;
    std::condition_variable woken_cv_;
    bool woken_ = false;
    Wake reason_ = Wake::Notified;

    // Async waiters: guarded by the registry's mutex, which also decides whether the
    // context is still alive to post to.
    std::shared_ptr<ContextRegistry> registry_;
    boost::asio::any_io_executor executor_;
    boost::asio::any_io_executor work_;
    std::unique_ptr<Completion> completion_;
    Waiter* registry_prev_ = nullptr;
    Waiter* registry_next_ = nullptr;
};

using WaiterPtr = std::shared_ptr<Waiter>;

// The waiters parked on one object, oldest first. Not synchronised: the owning object
// guards it with its own mutex.
class WaitList {
public:
    void add(WaiterPtr waiter);
    // No-op when the waiter is not in the list.
    void remove(const Waiter* waiter) noexcept;
    // Wakes the oldest waiter that accepts the wake; waiters already woken (cancelled, or
    // woken through another list) are dropped on the way. True when one was woken.
    bool notify_one(Wake reason = Wake::Notified) noexcept;
    void notify_all(Wake reason = Wake::Notified) noexcept;
    bool empty() const noexcept { return waiters_.empty(); }

private:
    std::deque<WaiterPtr> waiters_;
};

template <class Handler>
class CompletionFor final : public Waiter::Completion {
public:
    explicit CompletionFor(Handler handler) : handler_(std::move(handler)) {}
    void invoke() override { std::move(handler_)(); }

private:
    Handler handler_;
};

// Installed in the awaiting coroutine's cancellation slot. Runs on the coroutine's own
// executor (where Asio emits cancellation), and only wakes: the resumed coroutine sees its
// cancellation state and gives up without taking anything.
class CancelOnSignal {
public:
    explicit CancelOnSignal(std::weak_ptr<Waiter> waiter) : waiter_(std::move(waiter)) {}
    void operator()(boost::asio::cancellation_type type) const {
        if (type == boost::asio::cancellation_type::none) return;
        if (auto waiter = waiter_.lock()) waiter->wake(Wake::Cancelled);
    }

private:
    std::weak_ptr<Waiter> waiter_;
};

// The deadline `timeout` from now, saturated so that "wait for ever" durations cannot
// overflow the clock.
inline std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::duration timeout) {
    constexpr std::chrono::steady_clock::duration kLongest = std::chrono::hours(24 * 365 * 100);
    return std::chrono::steady_clock::now() + std::min(timeout, kLongest);
}

inline bool is_cancelled(const boost::asio::cancellation_state& state) {
    return state.cancelled() != boost::asio::cancellation_type::none;
}

// Runs when a suspended wait is destroyed instead of resumed (its io_context was destroyed):
// takes the waiter out of the lists and, when it had already been notified, hands that
// notification on, so no value or lock hand-over is stranded with a coroutine that will
// never run.
template <class Disarm, class Abandon>
class UnresumedWait {
public:
    UnresumedWait(const WaiterPtr& waiter, Disarm& disarm, Abandon& abandon)
        : waiter_(waiter), disarm_(disarm), abandon_(abandon) {}
    UnresumedWait(const UnresumedWait&) = delete;
    UnresumedWait& operator=(const UnresumedWait&) = delete;
    ~UnresumedWait() {
        if (resumed_ || waiter_ == nullptr) return;
        disarm_(waiter_);
        if (waiter_->woken_with(Wake::Notified)) abandon_();
    }
    void resumed() noexcept { resumed_ = true; }

private:
    const WaiterPtr& waiter_;
    Disarm& disarm_;
    Abandon& abandon_;
    bool resumed_ = false;
};

// Suspends the calling coroutine until a waiter is woken. `arm(waiter)` runs once, before
// the coroutine suspends, and must, under the watched objects' mutexes, either report that
// the condition already holds (returns true) or park the waiter in their wait lists (returns
// false); checking and parking under the same lock is what makes wake-ups impossible to miss.
// `disarm(waiter)` runs after resumption and takes the waiter out of every list again.
// `abandon()` passes a notification on when the wait is destroyed without being resumed.
//
// Callers check their cancellation state before calling (a cancelled coroutine must not
// suspend here) and again after it returns, before taking anything.
template <class Arm, class Disarm, class Abandon>
boost::asio::awaitable<Wake> wait_woken(Arm arm, Disarm disarm, Abandon abandon) {
    const auto executor = co_await boost::asio::this_coro::executor;
    WaiterPtr waiter;
    UnresumedWait<Disarm, Abandon> unresumed(waiter, disarm, abandon);
    co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
        [&](auto handler) {
            auto slot = boost::asio::get_associated_cancellation_slot(handler);
            waiter = Waiter::make_async(
                executor, std::make_unique<CompletionFor<decltype(handler)>>(std::move(handler)));
            // Before arming: once armed, another thread may wake the waiter at any moment.
            if (slot.is_connected()) slot.template emplace<CancelOnSignal>(waiter);
            if (arm(waiter)) waiter->wake(Wake::Notified);
        },
        boost::asio::use_awaitable);
    unresumed.resumed();
    disarm(waiter);
    co_return waiter->reason();
}

}  // namespace orvane::detail
