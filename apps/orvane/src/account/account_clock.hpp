// The clock the account client reads: token expiry, the store-failure memo, the recent-profile
// shortcut and the session watch's interval. Tests drive a manual one.
#pragma once

#include <chrono>
#include <memory>

#include <boost/asio/awaitable.hpp>

namespace orvane {

class AccountClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~AccountClock() = default;
    // A monotonic instant. Any thread.
    virtual TimePoint now() const = 0;
    // Completes once now() has reached `deadline`. Cancellable through Asio's cancellation
    // slot (it then completes early); runs on the caller's executor.
    virtual boost::asio::awaitable<void> sleep_until(TimePoint deadline) const = 0;
};

// std::chrono::steady_clock with an Asio timer.
std::shared_ptr<const AccountClock> steady_account_clock();

}  // namespace orvane
