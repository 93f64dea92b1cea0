// What the shown main window presents to a user and to assistive tools, as the files
// orvane-ui-shot writes: texts.json (every visible text item in paint order with its place, and
// "truncated": true where it is elided) and a11y.json (the accessible nodes in tree order with
// role, name, state and place). The program's test control channel dumps the same two files.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "orvane/ui/main_window.hpp"

namespace orvane::ui {

struct ShownWindow {
    std::string texts_json;
    std::string a11y_json;
    // shapes.json: every shown highlight and ring, each marked where a clip or an opaque item
    // drawn over it cuts it.
    std::string shapes_json;
    // focus.json: where the keyboard focus is ({"child", "item", "name"}: the window's child that
    // holds it, the nearest named item, the name a screen reader gets; all null while nothing
    // in the window has it, as while the desktop has another window active).
    std::string focus_json;
};

// The two files' contents, each a JSON array written with two-space indents and a final line
// break. UI thread. None when the window is not a Qt Quick window (the headless one).
std::optional<ShownWindow> read_shown_window(const MainWindow& window);

// The window's picture as a PNG file's bytes: the scene rendered as it stands (the last frame's
// layout). UI thread. None when the window is not a Qt Quick window, is closed (hidden) or
// gives no picture.
std::optional<std::string> window_picture_png(const MainWindow& window);

// Asks the window for a new frame and returns a check that holds once that frame has been drawn,
// so every change made before the request is laid out (elision included). UI thread, the check
// too. For a window that draws nothing (the headless one) the check holds at once.
std::function<bool()> request_fresh_frame(const MainWindow& window);

}  // namespace orvane::ui
