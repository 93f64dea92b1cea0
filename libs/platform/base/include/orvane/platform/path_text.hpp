// Paths as text, UTF-8 on every system. A path turns into text (a log line, a message, a child's
// argument, a window property) and back only through these: std::filesystem::path's narrow
// string() and a path made from a std::string read the ANSI code page on Windows, which would
// break a user folder named outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::platform {

// The path's UTF-8 bytes. Any thread.
inline std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The path that UTF-8 `text` names. Any thread.
inline std::filesystem::path path_from_text(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace orvane::platform
