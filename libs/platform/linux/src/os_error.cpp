#include "orvane/platform/os_error.hpp"

#include <fmt/format.h>

#include <cstring>

namespace orvane::platform {

std::string errno_text(int code) {
    // The _np lookups read fixed tables: unlike strerror they need no buffer and no locale.
    const char* description = strerrordesc_np(code);
    const char* name = strerrorname_np(code);
    if (description == nullptr) return fmt::format("Unknown error (errno {})", code);
    if (name == nullptr) return fmt::format("{} (errno {})", description, code);
    return fmt::format("{} ({})", description, name);
}

std::string with_context(std::string_view context, std::string_view text) {
    return fmt::format("{}: {}", context, text);
}

}  // namespace orvane::platform
