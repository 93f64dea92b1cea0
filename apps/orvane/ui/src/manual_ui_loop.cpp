// The manual UI loop of tests and the development tool.
#include <algorithm>
#include <utility>

#include "orvane/core/thread.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane::ui {

class ManualUiLoop::Timer final : public UiTimer {
public:
    Timer(std::weak_ptr<ManualUiLoop*> loop, std::uint64_t id) : loop_(std::move(loop)), id_(id) {}
    ~Timer() override { stop(); }

    void stop() override {
        if (auto loop = loop_.lock()) (*loop)->cancel_timer(id_);
    }
    bool active() const override {
        auto loop = loop_.lock();
        return loop && (*loop)->timer_active(id_);
    }

private:
    std::weak_ptr<ManualUiLoop*> loop_;
    std::uint64_t id_;
};

ManualUiLoop::ManualUiLoop()
    : ui_thread_(std::this_thread::get_id()), self_(std::make_shared<ManualUiLoop*>(this)) {}

ManualUiLoop::~ManualUiLoop() {
    self_.reset();
    end();
    decltype(timers_) timers;
    {
        std::lock_guard lock(mutex_);
        timers.swap(timers_);
    }
}

bool ManualUiLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (!ended_) {
            queue_.push_back(std::move(work));
            posted_.notify_all();
            return true;
        }
    }
    // Dropped here, outside the lock: its captures may post or end other things.
    work = nullptr;
    return false;
}

std::unique_ptr<UiTimer> ManualUiLoop::start_repeating(std::chrono::milliseconds interval, std::function<void()> tick) {
    // A zero interval would fire forever within one instant.
    interval = std::max(interval, std::chrono::milliseconds(1));
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_timer_id_++;
    timers_.emplace(std::pair(now_ + interval, id),
                    TimerEntry{id, interval, std::make_shared<std::function<void()>>(std::move(tick))});
    return std::make_unique<Timer>(self_, id);
}

std::unique_ptr<UiTimer> ManualUiLoop::start_single_shot(std::chrono::milliseconds delay, std::function<void()> fire) {
    delay = std::max(delay, std::chrono::milliseconds(0));
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_timer_id_++;
    timers_.emplace(std::pair(now_ + delay, id),
                    TimerEntry{id, std::chrono::milliseconds(0), std::make_shared<std::function<void()>>(std::move(fire))});
    return std::make_unique<Timer>(self_, id);
}

UiLoop::Clock::time_point ManualUiLoop::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualUiLoop::on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

std::function<void()> ManualUiLoop::take_one() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return nullptr;
    auto work = std::move(queue_.front());
    queue_.pop_front();
    return work;
}

std::size_t ManualUiLoop::run_pending() {
    std::size_t count = 0;
    while (auto work = take_one()) {
        run_catching_panic(work);
        ++count;
    }
    return count;
}

bool ManualUiLoop::fire_next_due(Clock::time_point until) {
    std::shared_ptr<std::function<void()>> run;
    {
        std::lock_guard lock(mutex_);
        if (timers_.empty() || timers_.begin()->first.first > until) return false;
        auto node = timers_.extract(timers_.begin());
        const auto due = node.key().first;
        now_ = std::max(now_, due);
        run = node.mapped().run;
        if (node.mapped().interval.count() > 0) {
            // Rescheduled before it runs, so a tick that stops its own timer removes this one.
            node.key() = std::pair(due + node.mapped().interval, node.mapped().id);
            timers_.insert(std::move(node));
        }
    }
    run_catching_panic(*run);
    return true;
}

void ManualUiLoop::cancel_timer(std::uint64_t id) {
    std::shared_ptr<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.id == id) {
            dropped = std::move(it->second.run);
            timers_.erase(it);
            return;
        }
    }
}

bool ManualUiLoop::timer_active(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(timers_.begin(), timers_.end(), [&](const auto& entry) { return entry.second.id == id; });
}

void ManualUiLoop::advance(std::chrono::milliseconds step) {
    run_pending();
    const Clock::time_point target = now() + step;
    while (fire_next_due(target)) run_pending();
    {
        std::lock_guard lock(mutex_);
        now_ = std::max(now_, target);
    }
    run_pending();
}

bool ManualUiLoop::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return run_for(done, limit, false);
}

bool ManualUiLoop::run_in_real_time_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return run_for(done, limit, true);
}

bool ManualUiLoop::run_for(const std::function<bool()>& done, std::chrono::milliseconds limit, bool follow_real_time) {
    const auto real_start = Clock::now();
    const auto real_deadline = real_start + limit;
    const auto clock_start = now();
    for (;;) {
        run_pending();
        if (follow_real_time) {
            const auto target = clock_start + (std::min(Clock::now(), real_deadline) - real_start);
            while (fire_next_due(target)) run_pending();
            std::lock_guard lock(mutex_);
            now_ = std::max(now_, target);
        }
        if (done()) return true;
        const auto real_now = Clock::now();
        if (real_now >= real_deadline) return false;

        std::unique_lock lock(mutex_);
        // Checked again now and then too, for conditions that change without a post.
        auto wake = std::min(real_deadline, real_now + std::chrono::milliseconds(50));
        if (follow_real_time && !timers_.empty()) {
            const auto due_in_real_time = real_start + (timers_.begin()->first.first - clock_start);
            wake = std::min(wake, std::max(due_in_real_time, real_now));
        }
        posted_.wait_until(lock, wake, [&] { return !queue_.empty() || ended_; });
        if (ended_) return done();
    }
}

void ManualUiLoop::end() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    ended_ = true;
    dropped.swap(queue_);
    posted_.notify_all();
}

std::size_t ManualUiLoop::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::size_t ManualUiLoop::active_timers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

}  // namespace orvane::ui
