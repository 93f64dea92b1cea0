// The one-line answers of orvane-dev's account commands and running one operation to its end.
#pragma once

#include <exception>
#include <optional>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "orvane/core/log.hpp"

namespace orvane::dev {

// "ok[ fields]" on standard output; exit code 0.
inline int ok(std::string_view fields = {}) {
    log_line(LogStream::Out, "ok", fields);
    return 0;
}

// "error <text>" on standard output; exit code 1.
inline int error(std::string_view text) {
    log_line(LogStream::Out, "error", text);
    return 1;
}

// Runs one operation to completion on this thread.
template <class T>
T run(boost::asio::awaitable<T> task) {
    boost::asio::io_context io;
    std::optional<T> result;
    std::exception_ptr failure;
    boost::asio::co_spawn(
        io, [&]() -> boost::asio::awaitable<void> { result.emplace(co_await std::move(task)); },
        [&](std::exception_ptr e) { failure = e; });
    io.run();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

}  // namespace orvane::dev
