#include "bindings/passing_toast.hpp"

namespace orvane {

void PassingToast::show(ui::MainWindow& window, const ui::WeakWindow& weak, ui::UiLoop* loop,
                        const std::string& text) {
    window.set_toast_text(text);
    if (!loop) return;
    clear_ = loop->start_single_shot(kToastDuration, [weak] {
        if (const auto live = weak.upgrade()) live->set_toast_text("");
    });
}

}  // namespace orvane
