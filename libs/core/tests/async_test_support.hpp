// Helpers shared by the async kit tests.
#pragma once

#include <chrono>
#include <exception>
#include <stdexcept>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

namespace orvane::test {

namespace asio = boost::asio;

// Upper limit for anything a test waits for; only reached when the code under test is broken.
inline constexpr auto kLimit = std::chrono::seconds(20);

// Starts `task` on `context` and stores its result (or the exception it threw) in `*out`.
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

// Lets other coroutines on the same executor run once.
inline asio::awaitable<void> yield_once() {
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

inline asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

// Redirects standard error into a pipe while alive, so a test can read the log lines.
class StderrCapture {
public:
    StderrCapture() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2 failed";
        read_fd_ = fds[0];
        saved_ = ::dup(2);
        ::dup2(fds[1], 2);
        ::close(fds[1]);
    }
    ~StderrCapture() {
        restore();
        ::close(read_fd_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Reads until a whole line is there or the limit passes; returns what was read.
    std::string read_line() {
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (buffer_.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{read_fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[512];
            const ssize_t n = ::read(read_fd_, chunk, sizeof chunk);
            if (n <= 0) break;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        const auto end = buffer_.find('\n');
        std::string line = buffer_.substr(0, end == std::string::npos ? buffer_.size() : end + 1);
        buffer_.erase(0, line.size());
        return line;
    }

    void restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
        }
    }

private:
    int read_fd_ = -1;
    int saved_ = -1;
    std::string buffer_;
};

}  // namespace orvane::test
