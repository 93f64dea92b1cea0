// Running the audio engine's coroutines in tests: one io_context driven by the test thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

namespace orvane::test {

namespace asio = boost::asio;

// What a spawned coroutine ended with.
template <class T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template <class T>
void start(asio::io_context& context, asio::awaitable<T> task, Outcome<T>& out) {
    if constexpr (std::is_void_v<T>) {
        asio::co_spawn(context, std::move(task), [&out](std::exception_ptr e) {
            out.error = e;
            out.value.emplace(true);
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

// Runs ready handlers until none is left; coroutines waiting on timers or channels stay
// suspended.
inline void run_ready(asio::io_context& context) {
    context.restart();
    context.poll();
}

// Runs the context until `done` holds, or the generous limit passes (a failure).
template <class Done>
bool run_until(asio::io_context& context, Done done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    context.restart();
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (context.run_one_for(std::chrono::milliseconds(50)) == 0) context.restart();
    }
    return true;
}

}  // namespace orvane::test
