// Diagnostic lines: an upper-case tag, then key=value fields, one line per write(2) so lines
// from different threads and processes never interleave.
#pragma once

#include <string_view>

#include <fmt/format.h>

namespace orvane {

enum class LogStream { Out = 1, Err = 2 };

// Writes "TAG fields\n" (just "TAG\n" when fields is empty) to the stream, the fields as
// display_clean leaves them (a break in a quoted text cannot start a line of its own). Never fails:
// a diagnostic that cannot be written is dropped. Not real-time safe (allocates).
void log_line(LogStream stream, std::string_view tag, std::string_view fields);

// Same, to an explicit file descriptor (tests use a pipe).
void log_line_fd(int fd, std::string_view tag, std::string_view fields);

template <class... Args>
void log_linef(LogStream stream, std::string_view tag, fmt::format_string<Args...> format, Args&&... args) {
    log_line(stream, tag, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace orvane
