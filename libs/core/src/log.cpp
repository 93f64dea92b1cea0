#include "orvane/core/log.hpp"

#include <string>

#include "orvane/core/display_text.hpp"
#include "orvane/platform/files.hpp"

namespace orvane {

void log_line_fd(int fd, std::string_view tag, std::string_view fields) {
    std::string line;
    line.reserve(tag.size() + fields.size() + 2);
    line.append(tag);
    if (!fields.empty()) {
        line.push_back(' ');
        // A field may quote what a service, a device or a file said: a break or a control
        // character in it would forge or garble lines.
        if (is_display_clean(fields)) {
            line.append(fields);
        } else {
            line.append(display_clean(fields));
        }
    }
    line.push_back('\n');

    // One write for the whole line; more only to finish a write that a signal or a full pipe
    // cut short. A line that cannot be written is dropped.
    (void)platform::write_all(fd, line.data(), line.size());
}

void log_line(LogStream stream, std::string_view tag, std::string_view fields) {
    log_line_fd(static_cast<int>(stream), tag, fields);
}

}  // namespace orvane
