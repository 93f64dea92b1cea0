// The application icon of the main window, drawn from its vector description.
#pragma once

#include <QIcon>
#include <QImage>

namespace orvane::ui {

// The icon drawn at `size` × `size` pixels (the design is 1024 units square).
QImage draw_window_icon(int size);
// The icon at the sizes window systems ask for.
QIcon orvane_window_icon();

}  // namespace orvane::ui
