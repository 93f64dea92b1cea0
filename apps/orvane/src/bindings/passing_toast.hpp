// The window's toast is short-lived: whatever writes toast_text also takes it away again. The
// history page's passing notices work the same way.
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
// The text is shown in the interface language and follows a switch of it. UI thread only.
class PassingToast {
public:
    // Without a loop the text is shown and stays.
    void show(ui::MainWindow& window, const ui::WeakWindow& weak, ui::UiLoop* loop, ui::BilingualText text);

private:
    std::unique_ptr<ui::UiTimer> clear_;
};

// Shows a history notice in the interface language (following a switch of it) and clears it
// `duration` later while the page still shows it, in either language; a notice written since
// stays. `timer` holds the clear, so a newer notice restarts it. Without a loop the notice
// stays. UI thread only.
void show_passing_history_notice(ui::MainWindow& window, const ui::WeakWindow& weak, ui::UiLoop* loop,
                                 std::unique_ptr<ui::UiTimer>& timer, std::chrono::milliseconds duration,
                                 ui::BilingualText text);

}  // namespace orvane
