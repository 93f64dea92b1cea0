// Runs a coroutine to completion on a fresh io_context on the calling thread (test bodies).
#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

namespace orvane::fakes {

// A coroutine still running after this long is stuck: the call gives up on it.
inline constexpr std::chrono::seconds kRunLimit{60};

// Returns the coroutine's value; an exception it throws is rethrown here, and one that has not
// finished within kRunLimit ends with a std::runtime_error naming `what`. The io_context lives
// only for this call, so every socket and timer the coroutine made is gone afterwards.
template <class T>
T run_blocking(boost::asio::awaitable<T> task, std::string_view what = "a coroutine of the test") {
    boost::asio::io_context io;
    std::exception_ptr error;
    bool finished = false;
    const auto give_up = [&] {
        throw std::runtime_error("gave up after " + std::to_string(kRunLimit.count()) + " s waiting for " +
                                 std::string(what) + " to finish");
    };
    if constexpr (std::is_void_v<T>) {
        boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr e) {
            error = e;
            finished = true;
        });
        io.run_for(kRunLimit);
        if (!finished) give_up();
        if (error) std::rethrow_exception(error);
    } else {
        // A wrapper coroutine, because co_spawn's handler for a value needs a default-constructible T.
        std::optional<T> result;
        auto wrapper = [&]() -> boost::asio::awaitable<void> {
            result.emplace(co_await std::move(task));
        };
        boost::asio::co_spawn(io, wrapper(), [&](std::exception_ptr e) {
            error = e;
            finished = true;
        });
        io.run_for(kRunLimit);
        if (!finished) give_up();
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
}

}  // namespace orvane::fakes
