/*
 * Supplies two sources of time for the engine: one reads the system's clocks and waits with Asio
 * timers, the other keeps a time that advance() moves by hand. Either clock makes the alarm
 * backend that fits it, and ClockAlarm gets its backend that way. Arming returns true when the
 * deadline has already passed; otherwise the waiter is registered and woken later. The hand-moved
 * clock and its alarms share one mutex-guarded State.
 */
#include "orvane/engine/engine_clock.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>

namespace orvane {

namespace {

std::uint64_t system_unix_time_ms() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // A system clock set before 1970 gives a negative count, which the unsigned cast would turn
    // into a huge time.
    if (since_epoch.count() < 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

// One Asio timer per alarm. arm() and disarm() run on the alarm's own executor (the waiting
// coroutine's), so the timer is never touched from two threads.
class TimerAlarm final : public AlarmBackend {
public:
    explicit TimerAlarm(const boost::asio::any_io_executor& executor) : timer_(executor) {}

    // On true no wait is started, so no wake will come and the caller must go on by itself.
    bool arm(time_point deadline, const detail::WaiterPtr& waiter) override {
        if (std::chrono::steady_clock::now() >= deadline) return true;
        timer_.expires_at(deadline);
        // The weak pointer lets a waiter die while its wait is still pending.
        timer_.async_wait([weak = std::weak_ptr<detail::Waiter>(waiter)](const boost::system::error_code& error) {
            if (error) return;  // disarmed: the select was woken by another source
            if (auto waiter = weak.lock()) waiter->wake(detail::Wake::Notified);
        });
        return false;
    }

    // A wait that has already expired may have its handler queued, and cancel() does not stop that
    // one.
    void disarm(const detail::WaiterPtr&) override { timer_.cancel(); }

private:
    boost::asio::steady_timer timer_;
};

class SystemEngineClock final : public EngineClock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    std::uint64_t unix_time_ms() const override { return system_unix_time_ms(); }
    std::unique_ptr<AlarmBackend> make_alarm_backend(boost::asio::any_io_executor executor) const override {
        return std::make_unique<TimerAlarm>(executor);
    }
};

}  // namespace

std::shared_ptr<const EngineClock> system_engine_clock() {
    static const std::shared_ptr<const EngineClock> clock = std::make_shared<SystemEngineClock>();
    return clock;
}

// Held by shared pointer, so an alarm can outlive the clock that made it.
struct ManualEngineClock::State {
    mutable std::mutex mutex;
    time_point now;
    std::uint64_t unix_ms;
    detail::WaitList waiters;
};

namespace {

class ManualAlarm final : public AlarmBackend {
public:
    explicit ManualAlarm(std::shared_ptr<ManualEngineClock::State> state) : state_(std::move(state)) {}

    bool arm(time_point deadline, const detail::WaiterPtr& waiter) override {
        // The test and the registration share one lock with advance(), so no step can fall between
        // them and leave the waiter asleep.
        std::lock_guard lock(state_->mutex);
        if (state_->now >= deadline) return true;
        state_->waiters.add(waiter);
        return false;
    }

    void disarm(const detail::WaiterPtr& waiter) override {
        std::lock_guard lock(state_->mutex);
        state_->waiters.remove(waiter.get());
    }

private:
    std::shared_ptr<ManualEngineClock::State> state_;
};

}  // namespace

ManualEngineClock::ManualEngineClock(std::uint64_t unix_ms) : state_(std::make_shared<State>()) {
    // Far from the steady clock's epoch, so instants before the start stay representable.
    state_->now = time_point(std::chrono::hours(24 * 365));
    state_->unix_ms = unix_ms;
}

std::shared_ptr<ManualEngineClock> ManualEngineClock::create(std::uint64_t unix_ms) {
    return std::make_shared<ManualEngineClock>(unix_ms);
}

ManualEngineClock::time_point ManualEngineClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->now;
}

std::uint64_t ManualEngineClock::unix_time_ms() const {
    std::lock_guard lock(state_->mutex);
    return state_->unix_ms;
}

std::unique_ptr<AlarmBackend> ManualEngineClock::make_alarm_backend(boost::asio::any_io_executor) const {
    return std::make_unique<ManualAlarm>(state_);
}

// Wakes the waiters whatever their deadlines, so a woken one has to check the time again. The Unix
// time drops fractions of a millisecond at each step: two steps of 1500 µs move now by 3 ms but
// unix_ms by 2.
void ManualEngineClock::advance(std::chrono::steady_clock::duration step) {
    std::lock_guard lock(state_->mutex);
    state_->now += step;
    state_->unix_ms += static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(step).count());
    state_->waiters.notify_all();
}

// backend_ is made through the member clock_, as the parameter is moved from by then; clock_ must
// therefore be declared before backend_.
ClockAlarm::ClockAlarm(std::shared_ptr<const EngineClock> clock, boost::asio::any_io_executor executor,
                       time_point deadline)
    : clock_(std::move(clock)), backend_(clock_->make_alarm_backend(std::move(executor))), deadline_(deadline) {}

}  // namespace orvane
