// The interface language switch: the UI definition's own texts, the stored choice and the
// lists and labels the program composed itself, rebuilt in the new language.
//
// Thread contract: UI thread only.
#pragma once

#include "bindings/meeting/meeting_bindings.hpp"

namespace orvane {

// set_ui_language: neither a failed translation switch nor a failed save stops it; both are
// logged. Leaves english_ui alone (the program writes it once, at start-up).
void on_set_ui_language(const MeetingBindings& bindings, bool english);

void install_language_switch_handler(ui::MainWindow& window, const SharedMeetingBindings& bindings);

}  // namespace orvane
