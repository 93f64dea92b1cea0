// Reading what a child program writes to a pipe, to its end.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace orvane::test {

// Everything readable from `fd` until its end (the writer closed it), a read error, or a wait
// of a minute with nothing to read: only a broken program under test keeps the pipe open and
// silent that long. Interrupted waits and reads are retried.
inline std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, 60'000);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return text;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace orvane::test
