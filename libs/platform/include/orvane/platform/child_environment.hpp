// What a started program gets of this process's environment. Never the whole of it: the
// environment holds personal keys (ORVANE_*_API_KEY), the account server's address and the
// development build's test seams, none of which a child has any use for, and a child's
// environment is readable by every process of the user. A child gets the variables every
// program needs to find the user's folders, the sound server and the locale, and what its
// starter names on purpose.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

// Whether every child gets `name` from this process: PATH, HOME, USER, LOGNAME, TMPDIR, TZ, the
// locale (LANG, LANGUAGE, LC_*), the user's folders (XDG_RUNTIME_DIR, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME, XDG_CONFIG_DIRS, XDG_DATA_DIRS), the sound
// server's client settings (PULSE_*) and the sanitizer runtimes' options (ASAN_OPTIONS,
// LSAN_OPTIONS, UBSAN_OPTIONS, TSAN_OPTIONS).
bool passed_to_every_child(std::string_view name) noexcept;

// What a program of the desktop (the browser, the sound control panel) needs besides: the
// display (DISPLAY, WAYLAND_DISPLAY, XAUTHORITY), the session bus (DBUS_SESSION_BUS_ADDRESS) and
// what names the desktop and the user's browser (XDG_CURRENT_DESKTOP, XDG_SESSION_TYPE,
// XDG_SESSION_DESKTOP, DESKTOP_SESSION, KDE_FULL_SESSION, KDE_SESSION_VERSION,
// GNOME_DESKTOP_SESSION_ID, BROWSER).
std::span<const std::string_view> desktop_variables() noexcept;

// The entries ("NAME=value") of `parent` that a child gets: those every child gets and those
// whose name is in `named`, in the parent's order. An entry without '=' is dropped.
std::vector<std::string> child_environment(std::span<const std::string> parent, std::span<const std::string> named);

// This process's environment as "NAME=value" entries, in the system's order.
std::vector<std::string> process_environment_entries();

}  // namespace orvane::platform
