/*
 * Puts a text in the window and starts a one-shot timer that empties it again, holding the window
 * weakly so that a waiting timer does not keep it alive.
 */
#include "bindings/passing_toast.hpp"

#include <utility>

namespace orvane {

void PassingToast::show(ui::MainWindow& window, const ui::WeakWindow& weak, ui::UiLoop* loop, ui::BilingualText text) {
    window.set_text_in_language(ui::Prop::toast_text, std::move(text));
    if (!loop) return;
    clear_ = loop->start_single_shot(kToastDuration, [weak] {
        if (const auto live = weak.upgrade()) live->set_toast_text("");
    });
}

void show_passing_history_notice(ui::MainWindow& window, const ui::WeakWindow& weak, ui::UiLoop* loop,
                                 std::unique_ptr<ui::UiTimer>& timer, std::chrono::milliseconds duration,
                                 ui::BilingualText text) {
    // Passed as a copy, because the timer below needs the text to recognise its own notice.
    window.set_text_in_language(ui::Prop::history_notice_text, text);
    if (!loop) return;
    timer = loop->start_single_shot(duration, [weak, text = std::move(text)] {
        const auto live = weak.upgrade();
        if (live && text.holds(live->get_history_notice_text())) live->set_history_notice_text("");
    });
}

}  // namespace orvane
