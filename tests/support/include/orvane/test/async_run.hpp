// Running coroutines in tests: one io_context driven by the test thread, with a generous upper
// limit on every wait.
#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

namespace orvane::test {

namespace asio = boost::asio;

// Upper limit for anything a test waits for; only reached when the code under test is broken.
inline constexpr auto kLimit = std::chrono::seconds(20);

// What a spawned coroutine ended with (`value` is true for a coroutine of no value).
template <class T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

// Starts `task` on `context` and stores its result (or the exception it threw) in `out`.
template <class T>
void start(asio::io_context& context, asio::awaitable<T> task, Outcome<T>& out) {
    if constexpr (std::is_void_v<T>) {
        asio::co_spawn(context, std::move(task), [&out](std::exception_ptr e) {
            out.error = e;
            if (!e) out.value.emplace(true);
            out.done = true;
        });
    } else {
        asio::co_spawn(context, std::move(task), [&out](std::exception_ptr e, T v) {
            out.error = e;
            if (!e) out.value.emplace(std::move(v));
            out.done = true;
        });
    }
}

// Runs `context` until nothing is left to do. A coroutine still waiting keeps it busy, so a
// broken wake-up shows as a test failure after the time limit rather than a hang.
inline void run_all(asio::io_context& context) {
    context.restart();
    context.run_for(kLimit);
}

// Runs `task` on a fresh turn of `context` until it (and everything else queued) is done.
template <class T>
T run_to_end(asio::io_context& context, asio::awaitable<T> task) {
    Outcome<T> out;
    start(context, std::move(task), out);
    run_all(context);
    if (!out.done) throw std::runtime_error("task did not finish");
    if (out.error) std::rethrow_exception(out.error);
    EXPECT_TRUE(out.done);
    if constexpr (!std::is_void_v<T>) return std::move(*out.value);
}

// Runs queued handlers until nothing is ready: spawned coroutines are then suspended in
// their waits (a waiting coroutine keeps the context busy, so run() would not return).
inline void run_until_idle(asio::io_context& context) {
    context.restart();
    context.poll();
}

// Runs the context until `done` holds, or `limit` passes (a failure).
template <class Done>
bool run_until(asio::io_context& context, Done done, std::chrono::milliseconds limit = kLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    context.restart();
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (context.run_one_for(std::chrono::milliseconds(50)) == 0) context.restart();
    }
    return true;
}

// Lets other coroutines on the same executor run once.
inline asio::awaitable<void> yield_once() {
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

inline asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace orvane::test
