// What a user does to the shown main window, done the way the pointer and the keyboard do it:
// the events enter the window as the window system's own (a move and a click at the control's
// place, a turn of the wheel over a scrolling area, key presses to the focused window, typed text as key presses or, beyond ASCII, as an
// input method's commit), so the control's own handlers run, the window's key filter and its
// shortcuts see the keys, and a backdrop in the way takes the click as it would take a user's.
//
// A control is found by its accessible name (failing that, by its object name) among the items
// the window holds. It is refused, and nothing happens, when it is hidden, when a modal child
// (a dialog or page over its own backdrop) covers it, when no part of it lies inside the window
// and the boxes that clip it (scrolled out of view), when something else lies over the place a
// click would go (a row's own whole-row mouse area, declared beside its accessible node, is the
// row's: a click there acts on the row), or when it is disabled. Where several items carry the name, the first one
// that can be acted on is taken (controls before texts); when none can, the refusal names the
// reason of the one closest to being usable.
//
// Development build only: the release build leaves this out with the test control channel.
// All functions: UI thread, with the window shown and laid out (its last frame drawn).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "orvane/ui/main_window.hpp"

namespace orvane::ui {

// Clicks the control named `name` (a button, a tab, a check box, a list row by its whole name).
// Error: why it was refused, e.g. "\"Stop\" is hidden".
std::expected<void, std::string> press_control(MainWindow& window, std::string_view name);

// Clicks the list row or menu entry whose title is `title`: its whole accessible name, or the
// part before the " · " that adds its subtitle and selected mark.
std::expected<void, std::string> choose_entry(MainWindow& window, std::string_view title);

// Clicks into the text field named `name`, selects what it holds (Ctrl+A) and types `text` in
// its place; an empty `text` clears the field. Refused also when the click does not give the
// field the keyboard focus.
std::expected<void, std::string> type_into(MainWindow& window, std::string_view name, std::string_view text);

// Presses and releases each key combination of `sequence` in turn, in the portable form
// ("Ctrl+Return", "Escape", "Tab, Tab"), as a keyboard sends it: "Shift+Tab" arrives as Backtab
// with Shift held. Refused when the sequence does not read as keys or the window is not shown.
std::expected<void, std::string> press_keys(MainWindow& window, std::string_view sequence);

// What one turn of the mouse wheel found: the control already lying whole in its scrolling
// area's view (nothing turned), or the wheel turned a notch toward it. `offset` is the area's
// scroll position before the turn, so a caller that turns again sees whether it still moves.
struct WheelTurn {
    bool in_view = false;
    double offset = 0;
};

// Turns the mouse wheel one notch over the middle of the scrolling area (a list, a page's
// viewport) that holds the control or text named `name`, toward it, as a user does to bring it
// into view; the area moves as its own wheel handling moves it. Refused when nothing carries the
// name, when it is hidden or behind a modal child, when it lies in no scrolling area and outside
// the window, or when something else lies over the area's middle.
std::expected<WheelTurn, std::string> turn_wheel_toward(MainWindow& window, std::string_view name);

// The steps above, for step_ready.
enum class UserStep : std::uint8_t { press, choose, type, key, scroll };

// Whether `step` could act now on the window as it stands, on the control, row, field or scroll
// target named `name` (unused for key): the checks the step itself makes before it acts, with the
// refusal it would give, and nothing done. A driver that acts as a user does waits for this
// before the step, as a user waits to see the control before reaching for it.
std::expected<void, std::string> step_ready(MainWindow& window, UserStep step, std::string_view name);

}  // namespace orvane::ui
