// The window's toast is short-lived: whatever writes toast_text also takes it away again.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"

namespace orvane {

// How long a toast stays up.
inline constexpr std::chrono::milliseconds kToastDuration{2000};

// Shows a toast and clears it kToastDuration later, as the copy toast is cleared: the clear
// takes whatever the toast shows by then. A new toast from the same owner restarts the wait.
// UI thread only.
class PassingToast {
public:
    // Without a loop the text is shown and stays.
    void show(ui::MainWindow& window, const ui::WeakWindow& weak, ui::UiLoop* loop, const std::string& text);

private:
    std::unique_ptr<ui::UiTimer> clear_;
};

}  // namespace orvane
