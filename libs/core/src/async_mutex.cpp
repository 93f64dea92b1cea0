#include "orvane/core/async_mutex.hpp"

namespace orvane::detail {

boost::asio::awaitable<bool> AsyncMutexCore::lock(std::shared_ptr<AsyncMutexCore> self) {
    auto cancel_state = co_await boost::asio::this_coro::cancellation_state;
    if (is_cancelled(cancel_state)) co_return false;
    // Even a free lock is taken through a suspension: a lock() that loses an awaitable
    // operator race must see its cancellation and give the lock back.
    const Wake wake = co_await wait_woken(
        [&](const WaiterPtr& waiter) {
            std::lock_guard lock(self->mutex_);
            if (!self->locked_) {
                self->locked_ = true;
                return true;
            }
            self->waiters_.add(waiter);
            return false;
        },
        [&](const WaiterPtr& waiter) {
            std::lock_guard lock(self->mutex_);
            self->waiters_.remove(waiter.get());
        },
        // Handed the lock, but never to run: hand it on.
        [&] { self->unlock(); });
    // A Notified wake means the lock is ours: taken while arming, or handed over by unlock().
    // A cancel that came first made unlock() pass this waiter by.
    if (wake != Wake::Notified) co_return false;
    if (is_cancelled(cancel_state)) {
        self->unlock();
        co_return false;
    }
    co_return true;
}

void AsyncMutexCore::lock_blocking() {
    std::unique_lock lock(mutex_);
    if (!locked_) {
        locked_ = true;
        return;
    }
    auto waiter = Waiter::make_blocking();
    waiters_.add(waiter);
    lock.unlock();
    // A blocking waiter is only ever woken by a hand-over.
    waiter->wait();
}

bool AsyncMutexCore::try_lock() {
    std::lock_guard lock(mutex_);
    if (locked_) return false;
    locked_ = true;
    return true;
}

void AsyncMutexCore::unlock() noexcept {
    std::lock_guard lock(mutex_);
    if (!waiters_.notify_one(Wake::Notified)) locked_ = false;
}

}  // namespace orvane::detail
