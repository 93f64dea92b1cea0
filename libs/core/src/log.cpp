#include "orvane/core/log.hpp"

#include <cerrno>
#include <string>

#include <unistd.h>

namespace orvane {

void log_line_fd(int fd, std::string_view tag, std::string_view fields) {
    std::string line;
    line.reserve(tag.size() + fields.size() + 2);
    line.append(tag);
    if (!fields.empty()) {
        line.push_back(' ');
        line.append(fields);
    }
    line.push_back('\n');

    // One write for the whole line; the loop only finishes a write that a signal or a full
    // pipe cut short.
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
}

void log_line(LogStream stream, std::string_view tag, std::string_view fields) {
    log_line_fd(static_cast<int>(stream), tag, fields);
}

}  // namespace orvane
