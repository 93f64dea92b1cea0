#include "orvane/platform/child_environment.hpp"

#include <algorithm>
#include <array>

namespace orvane::platform {

namespace {

// The sanitizer runtimes' options (their suppressions, what ends a program) hold no secret; a
// child of a sanitizer build needs the same as its parent. A program built without one ignores
// them.
constexpr std::array<std::string_view, 19> kEveryChild = {
    "PATH",           "HOME",            "USER",          "LOGNAME",         "TMPDIR",
    "TZ",             "LANG",            "LANGUAGE",      "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",  "XDG_CACHE_HOME",  "XDG_STATE_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS",
    "ASAN_OPTIONS",   "LSAN_OPTIONS",    "UBSAN_OPTIONS", "TSAN_OPTIONS",
};

// The locale's categories and the sound server's client settings come as families.
constexpr std::array<std::string_view, 2> kEveryChildPrefixes = {"LC_", "PULSE_"};

constexpr std::array<std::string_view, 12> kDesktop = {
    "DISPLAY",          "WAYLAND_DISPLAY",     "XAUTHORITY",               "DBUS_SESSION_BUS_ADDRESS",
    "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "XDG_SESSION_DESKTOP",      "DESKTOP_SESSION",
    "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER",
};

}  // namespace

bool passed_to_every_child(std::string_view name) noexcept {
    if (std::find(kEveryChild.begin(), kEveryChild.end(), name) != kEveryChild.end()) return true;
    return std::any_of(kEveryChildPrefixes.begin(), kEveryChildPrefixes.end(), [&](std::string_view prefix) {
        return name.size() > prefix.size() && name.starts_with(prefix);
    });
}

std::span<const std::string_view> desktop_variables() noexcept { return kDesktop; }

std::vector<std::string> child_environment(std::span<const std::string> parent, std::span<const std::string> named) {
    std::vector<std::string> out;
    for (const std::string& entry : parent) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        const std::string_view name = std::string_view(entry).substr(0, equals);
        if (passed_to_every_child(name) || std::find(named.begin(), named.end(), name) != named.end()) {
            out.push_back(entry);
        }
    }
    return out;
}

}  // namespace orvane::platform
