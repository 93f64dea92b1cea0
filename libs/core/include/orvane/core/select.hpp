// Waiting on several sources at once: channels, watch changes, cancel signals, once cells.
#pragma once

#include <array>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <optional>
#include <random>
#include <tuple>
#include <utility>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/detail/waiter.hpp"

namespace orvane {

// A source that select can wait on. Every member may be called from any thread.
//   select_item       what taking from the source yields
//   select_ready()    whether select_take() would succeed now (a hint: it may change at once)
//   select_take()     takes the item if the source is ready, otherwise std::nullopt; takes
//                     nothing else, so sources that are not picked keep their values
//   select_arm(w)     under the source's lock: true when ready, otherwise parks waiter w,
//                     which the source wakes when it may have become ready
//   select_disarm(w)  unparks w (no-op when not parked)
//   select_pass_on()  hands a wake-up that select received but did not use to another waiter
//                     of the source (sources that wake every waiter do nothing)
// Channel, ChannelReceiver, WatchReceiver, CancelReceiver, OnceCell and TaskHandle model it.
template <class S>
concept SelectSource = requires(S& source, const detail::WaiterPtr& waiter) {
    typename S::select_item;
    { source.select_ready() } -> std::convertible_to<bool>;
    { source.select_take() } -> std::same_as<std::optional<typename S::select_item>>;
    { source.select_arm(waiter) } -> std::convertible_to<bool>;
    source.select_disarm(waiter);
    source.select_pass_on();
};

// The outcome of a select: the index of the variant is the position of the chosen source in
// the argument list (two sources of the same item type stay apart).
template <class... S>
using SelectResult = std::variant<typename S::select_item...>;

namespace detail {

template <class... S>
class SelectSet {
public:
    static constexpr std::size_t size = sizeof...(S);
    using Result = SelectResult<S...>;

    explicit SelectSet(S&... sources) : sources_(&sources...) {}

    std::array<bool, size> ready() const {
        return std::apply([](auto*... s) { return std::array<bool, size>{static_cast<bool>(s->select_ready())...}; },
                          sources_);
    }

    std::optional<Result> take(std::size_t index) { return take_at(index, std::index_sequence_for<S...>{}); }

    // Stops at the first ready source; disarm() covers those armed before it.
    bool arm(const WaiterPtr& waiter) {
        return std::apply([&](auto*... s) { return (static_cast<bool>(s->select_arm(waiter)) || ...); }, sources_);
    }

    void disarm(const WaiterPtr& waiter) {
        std::apply([&](auto*... s) { (s->select_disarm(waiter), ...); }, sources_);
    }

    void pass_on_except(std::size_t picked) { pass_on_except_at(picked, std::index_sequence_for<S...>{}); }
    void pass_on_all() { pass_on_except(size); }

private:
    template <std::size_t... I>
    std::optional<Result> take_at(std::size_t index, std::index_sequence<I...>) {
        std::optional<Result> result;
        ((index == I ? (void)(result = take_one<I>()) : void()), ...);
        return result;
    }

    template <std::size_t I>
    std::optional<Result> take_one() {
        auto item = std::get<I>(sources_)->select_take();
        if (!item) return std::nullopt;
        return Result(std::in_place_index<I>, std::move(*item));
    }

    template <std::size_t... I>
    void pass_on_except_at(std::size_t picked, std::index_sequence<I...>) {
        ((picked != I ? std::get<I>(sources_)->select_pass_on() : void()), ...);
    }

    std::tuple<S*...> sources_;
};

template <std::size_t N>
std::size_t nth_ready(const std::array<bool, N>& ready, std::size_t nth) {
    for (std::size_t i = 0; i < N; ++i) {
        if (ready[i] && nth-- == 0) return i;
    }
    return N;
}

template <std::size_t N>
std::size_t count_ready(const std::array<bool, N>& ready) {
    std::size_t count = 0;
    for (bool r : ready) count += r ? 1 : 0;
    return count;
}

// A per-thread generator for callers that do not bring one; drawn from afresh on every
// pick, as a coroutine may resume on another thread of a pool.
inline std::size_t thread_random_below(std::size_t bound) {
    thread_local std::minstd_rand engine{std::random_device{}()};
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine);
}

template <class Rng>
struct RandomPick {
    Rng* rng;
    template <std::size_t N>
    std::size_t operator()(const std::array<bool, N>& ready, std::size_t count) const {
        return nth_ready(ready, std::uniform_int_distribution<std::size_t>(0, count - 1)(*rng));
    }
};

struct ThreadRandomPick {
    template <std::size_t N>
    std::size_t operator()(const std::array<bool, N>& ready, std::size_t count) const {
        return nth_ready(ready, thread_random_below(count));
    }
};

struct FirstPick {
    template <std::size_t N>
    std::size_t operator()(const std::array<bool, N>& ready, std::size_t) const {
        return nth_ready(ready, 0);
    }
};

// Suspends once before taking anything, for the reason given at Channel. After any
// suspension this select may hold a wake-up meant for one waiter of a source; when it does
// not take from that source it hands the wake-up on (a spare one only costs a recheck).
template <class Pick, class... S>
boost::asio::awaitable<std::optional<SelectResult<S...>>> select_with(Pick pick, S&... sources) {
    SelectSet<S...> set(sources...);
    auto cancel_state = co_await boost::asio::this_coro::cancellation_state;
    if (is_cancelled(cancel_state)) co_return std::nullopt;
    for (;;) {
        co_await wait_woken([&](const WaiterPtr& waiter) { return set.arm(waiter); },
                            [&](const WaiterPtr& waiter) { set.disarm(waiter); }, [&] { set.pass_on_all(); });
        if (is_cancelled(cancel_state)) {
            set.pass_on_all();
            co_return std::nullopt;
        }
        for (;;) {
            const auto ready = set.ready();
            const std::size_t count = count_ready(ready);
            if (count == 0) break;  // others were faster; wait again
            const std::size_t picked = pick(ready, count);
            if (auto result = set.take(picked)) {
                set.pass_on_except(picked);
                co_return result;
            }
        }
    }
}

template <class Pick, class... S>
std::optional<SelectResult<S...>> select_blocking(Pick pick, std::chrono::steady_clock::duration timeout,
                                                  S&... sources) {
    SelectSet<S...> set(sources...);
    const auto deadline = detail::deadline_after(timeout);
    bool woken = false;
    for (;;) {
        const auto ready = set.ready();
        if (const std::size_t count = count_ready(ready); count > 0) {
            const std::size_t picked = pick(ready, count);
            if (auto result = set.take(picked)) {
                if (woken) set.pass_on_except(picked);
                return result;
            }
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            if (woken) set.pass_on_all();
            return std::nullopt;
        }
        auto waiter = Waiter::make_blocking();
        if (!set.arm(waiter)) waiter->wait_until(deadline);
        set.disarm(waiter);
        woken = woken || waiter->woken_with(Wake::Notified);
    }
}

}  // namespace detail

// Waits until at least one source is ready and takes from one of the ready ones, chosen at
// random with equal chances, so no source starves however busy the others are. Sources not
// chosen keep their values. std::nullopt only when this wait was cancelled (nothing taken).
// The sources and `rng` are borrowed: they must outlive the wait (await the call in the same
// expression). `rng` must not be used by others meanwhile; tests pass a seeded generator.
template <std::uniform_random_bit_generator Rng, SelectSource... S>
    requires(sizeof...(S) > 0)
boost::asio::awaitable<std::optional<SelectResult<S...>>> select(Rng& rng, S&... sources) {
    return detail::select_with(detail::RandomPick<Rng>{&rng}, sources...);
}

// As above, with a per-thread generator.
template <SelectSource... S>
    requires(sizeof...(S) > 0)
boost::asio::awaitable<std::optional<SelectResult<S...>>> select(S&... sources) {
    return detail::select_with(detail::ThreadRandomPick{}, sources...);
}

// As select, but the first ready source in argument order wins: for the rare waits where
// one source must be looked at first (a stop signal before more work).
template <SelectSource... S>
    requires(sizeof...(S) > 0)
boost::asio::awaitable<std::optional<SelectResult<S...>>> select_biased(S&... sources) {
    return detail::select_with(detail::FirstPick{}, sources...);
}

// Blocking select for plain threads: std::nullopt when nothing was ready within `timeout`.
template <std::uniform_random_bit_generator Rng, SelectSource... S>
    requires(sizeof...(S) > 0)
std::optional<SelectResult<S...>> select_for(std::chrono::steady_clock::duration timeout, Rng& rng,
                                             S&... sources) {
    return detail::select_blocking(detail::RandomPick<Rng>{&rng}, timeout, sources...);
}

template <SelectSource... S>
    requires(sizeof...(S) > 0)
std::optional<SelectResult<S...>> select_for(std::chrono::steady_clock::duration timeout, S&... sources) {
    return detail::select_blocking(detail::ThreadRandomPick{}, timeout, sources...);
}

}  // namespace orvane
