// The async kit tests' helpers: the shared coroutine runners and a capture of standard error.
#pragma once

#include <chrono>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "orvane/test/async_run.hpp"

namespace orvane::test {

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
