/*
 * Gives the account client a real steady clock, whose sleeps are Asio timers run on the executor
 * of the coroutine that awaits them.
 */
#include "account/account_clock.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "orvane/core/async.hpp"

namespace orvane {
namespace {

class SteadyAccountClock final : public AccountClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    boost::asio::awaitable<void> sleep_until(TimePoint deadline) const override {
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, deadline);
        // The wait's error comes back as a value and is dropped, so a cancelled sleep returns
        // normally.
        auto [ec] = co_await timer.async_wait(use_tuple);
        (void)ec;
    }
};

}  // namespace

std::shared_ptr<const AccountClock> steady_account_clock() {
    static const auto clock = std::make_shared<const SteadyAccountClock>();
    return clock;
}

}  // namespace orvane
