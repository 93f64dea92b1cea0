// The onboarding wizard's window function, shared by the real and the headless window.
#include "orvane/ui/main_window.hpp"

namespace orvane::ui {

void MainWindow::finish_onboarding_wizard() {
    // Hidden first: the save behind finish_onboarding may fail, and the wizard must not stay up
    // for this run either way (the next start shows it again when nothing was stored).
    write_Bool(Prop::onboarding_visible, false);
    finish_onboarding_.raise();
}

}  // namespace orvane::ui
