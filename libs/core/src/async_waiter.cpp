#include "orvane/core/detail/waiter.hpp"

#include <algorithm>
#include <vector>

#include <boost/asio/execution/context_as.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>

namespace orvane::detail {

namespace asio = boost::asio;

// The async waiters of one execution context whose completion has not run yet. When the
// context shuts down (its destructor), their completions, executors and work counts are
// released there, while the context's services still exist; after that no waiter posts to it.
class ContextRegistry {
public:
    void link(Waiter* waiter) {
        waiter->registry_prev_ = nullptr;
        waiter->registry_next_ = head_;
        if (head_ != nullptr) head_->registry_prev_ = waiter;
        head_ = waiter;
    }

    void unlink(Waiter* waiter) noexcept {
        if (waiter->registry_prev_ != nullptr) {
            waiter->registry_prev_->registry_next_ = waiter->registry_next_;
        } else if (head_ == waiter) {
            head_ = waiter->registry_next_;
        } else {
            return;  // not linked
        }
        if (waiter->registry_next_ != nullptr) waiter->registry_next_->registry_prev_ = waiter->registry_prev_;
        waiter->registry_prev_ = nullptr;
        waiter->registry_next_ = nullptr;
    }

    void shutdown() {
        struct Released {
            std::unique_ptr<Waiter::Completion> completion;
            asio::any_io_executor work;
            asio::any_io_executor executor;
        };
        std::vector<Released> released;
        {
            std::lock_guard lock(mutex);
            dead = true;
            while (head_ != nullptr) {
                Waiter* waiter = head_;
                unlink(waiter);
                released.push_back(Released{std::move(waiter->completion_), std::move(waiter->work_),
                                            std::move(waiter->executor_)});
            }
        }
        // Destroying a completion destroys the suspended coroutine frames, whose destructors
        // may close channels and wake other waiters: no lock may be held here.
        for (auto& r : released) r.completion.reset();
        released.clear();
    }

    std::mutex mutex;
    bool dead = false;

private:
    Waiter* head_ = nullptr;
};

namespace {

class WaitService : public asio::execution_context::service {
public:
    static asio::execution_context::id id;

    explicit WaitService(asio::execution_context& context)
        : asio::execution_context::service(context), registry_(std::make_shared<ContextRegistry>()) {}

    const std::shared_ptr<ContextRegistry>& registry() const noexcept { return registry_; }

private:
    void shutdown() override { registry_->shutdown(); }

    std::shared_ptr<ContextRegistry> registry_;
};

asio::execution_context::id WaitService::id;

}  // namespace

std::shared_ptr<Waiter> Waiter::make_async(const asio::any_io_executor& executor,
                                           std::unique_ptr<Completion> completion) {
    auto waiter = std::make_shared<Waiter>(Token{});
    auto& context = asio::query(executor, asio::execution::context_as<asio::execution_context&>);
    waiter->registry_ = asio::use_service<WaitService>(context).registry();
    std::lock_guard lock(waiter->registry_->mutex);
    // A context in shutdown runs no code that could start a wait; should one start anyway,
    // it holds no executor or work of the context and is never resumed.
    if (waiter->registry_->dead) {
        waiter->completion_ = std::move(completion);
        return waiter;
    }
    waiter->executor_ = executor;
    waiter->work_ = asio::prefer(executor, asio::execution::outstanding_work.tracked);
    waiter->completion_ = std::move(completion);
    waiter->registry_->link(waiter.get());
    return waiter;
}

std::shared_ptr<Waiter> Waiter::make_blocking() { return std::make_shared<Waiter>(Token{}); }

Waiter::~Waiter() {
    if (registry_ != nullptr) {
        std::unique_ptr<Completion> completion;
        {
            std::lock_guard lock(registry_->mutex);
            registry_->unlink(this);
            completion = std::move(completion_);
        }
    }
}

bool Waiter::wake(Wake reason) noexcept {
    std::unique_lock lock(mutex_);
    if (woken_) return false;
    woken_ = true;
    if (registry_ == nullptr) {
        reason_ = reason;
        lock.unlock();
        woken_cv_.notify_all();
        return true;
    }
    std::lock_guard registry_lock(registry_->mutex);
    if (registry_->dead || completion_ == nullptr) {
        // Never to be resumed: refuse, so the notifier wakes someone who will run.
        reason_ = Wake::Cancelled;
        return false;
    }
    reason_ = reason;
    try {
        asio::post(executor_, [self = shared_from_this()] { self->run_completion(); });
    } catch (...) {
        reason_ = Wake::Cancelled;
        return false;
    }
    return true;
}

Wake Waiter::reason() const noexcept {
    std::lock_guard lock(mutex_);
    return reason_;
}

bool Waiter::woken_with(Wake reason) const noexcept {
    std::lock_guard lock(mutex_);
    return woken_ && reason_ == reason;
}

bool Waiter::wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return woken_cv_.wait_until(lock, deadline, [this] { return woken_; });
}

void Waiter::wait() {
    std::unique_lock lock(mutex_);
    woken_cv_.wait(lock, [this] { return woken_; });
}

void Waiter::run_completion() {
    std::unique_ptr<Completion> completion;
    asio::any_io_executor work;
    {
        std::lock_guard lock(registry_->mutex);
        registry_->unlink(this);
        completion = std::move(completion_);
        work = std::move(work_);
    }
    // The running handler keeps the context busy, so the work count can go first.
    work = asio::any_io_executor();
    if (completion != nullptr) completion->invoke();
}

void WaitList::add(WaiterPtr waiter) { waiters_.push_back(std::move(waiter)); }

void WaitList::remove(const Waiter* waiter) noexcept {
    const auto it =
        std::find_if(waiters_.begin(), waiters_.end(), [waiter](const WaiterPtr& w) { return w.get() == waiter; });
    if (it != waiters_.end()) waiters_.erase(it);
}

bool WaitList::notify_one(Wake reason) noexcept {
    while (!waiters_.empty()) {
        WaiterPtr waiter = std::move(waiters_.front());
        waiters_.pop_front();
        if (waiter->wake(reason)) return true;
    }
    return false;
}

void WaitList::notify_all(Wake reason) noexcept {
    std::deque<WaiterPtr> waiters;
    waiters.swap(waiters_);
    for (auto& waiter : waiters) waiter->wake(reason);
}

}  // namespace orvane::detail
