// The clock of the translation engine's drive loops and usage records, and the alarm through
// which a drive loop waits for an instant among its other sources. Production code reads the
// system clocks; tests move a manual clock by hand, so every timed edge is exact.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include <boost/asio/any_io_executor.hpp>

#include "orvane/core/detail/waiter.hpp"

namespace orvane {

// Parks select waiters until a clock reaches an instant. One per alarm; made by the clock.
class AlarmBackend {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~AlarmBackend() = default;
    // True when `deadline` has already been reached; otherwise parks `waiter`, which is woken
    // (possibly early, never late) once it may have been.
    virtual bool arm(time_point deadline, const detail::WaiterPtr& waiter) = 0;
    virtual void disarm(const detail::WaiterPtr& waiter) = 0;
};

// Any thread may read the clock. Alarms belong to one coroutine at a time.
class EngineClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~EngineClock() = default;

    // The monotonic instant now.
    virtual time_point now() const = 0;
    // Wall-clock milliseconds since the Unix epoch; 0 for a clock set before 1970.
    virtual std::uint64_t unix_time_ms() const = 0;
    // A backend for one alarm of a coroutine running on `executor`.
    virtual std::unique_ptr<AlarmBackend> make_alarm_backend(boost::asio::any_io_executor executor) const = 0;
};

// The system's monotonic and real-time clocks; alarms are Asio timers. Shared, never released.
std::shared_ptr<const EngineClock> system_engine_clock();

// Time stands still until advance() moves it; the wall clock moves with it. Any thread.
class ManualEngineClock final : public EngineClock {
public:
    // Starts at an arbitrary monotonic instant and at `unix_ms` on the wall clock.
    static std::shared_ptr<ManualEngineClock> create(std::uint64_t unix_ms = 1'750'000'000'000);

    time_point now() const override;
    std::uint64_t unix_time_ms() const override;
    std::unique_ptr<AlarmBackend> make_alarm_backend(boost::asio::any_io_executor executor) const override;

    // Moves both clocks forward and wakes every parked alarm waiter (each rechecks its own
    // deadline).
    void advance(std::chrono::steady_clock::duration step);

    struct State;
    explicit ManualEngineClock(std::uint64_t unix_ms);

private:
    std::shared_ptr<State> state_;
};

// An instant to wait for as a select source (see orvane/core/select.hpp): ready once the
// clock has reached the deadline. Taking does not rearm it: the owner sets the next deadline.
// Used by one coroutine at a time, on the executor it was made for.
class ClockAlarm {
public:
    using time_point = std::chrono::steady_clock::time_point;

    ClockAlarm(std::shared_ptr<const EngineClock> clock, boost::asio::any_io_executor executor, time_point deadline);

    time_point deadline() const noexcept { return deadline_; }
    void set_deadline(time_point deadline) noexcept { deadline_ = deadline; }

    using select_item = std::monostate;
    bool select_ready() const { return clock_->now() >= deadline_; }
    std::optional<select_item> select_take() const {
        if (!select_ready()) return std::nullopt;
        return std::monostate{};
    }
    bool select_arm(const detail::WaiterPtr& waiter) const { return backend_->arm(deadline_, waiter); }
    void select_disarm(const detail::WaiterPtr& waiter) const { backend_->disarm(waiter); }
    // A deadline wakes every waiter it holds, so there is no wake-up to hand on.
    void select_pass_on() const {}

private:
    std::shared_ptr<const EngineClock> clock_;
    std::unique_ptr<AlarmBackend> backend_;
    time_point deadline_;
};

}  // namespace orvane
