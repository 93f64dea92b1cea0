// The Qwen voice picker's built-in voices and real-time cloning, and the start-up binder of the
// saved-voice callbacks.
//
// Thread contract: UI thread only; nothing happens once the window is gone.
#pragma once

#include "bindings/meeting/meeting_bindings.hpp"

namespace orvane {

inline constexpr char kVoiceChangedStatus[] = "音色已更改，请重新开始翻译";

// select_saved_voice: rows 0-5 are the built-in voices Tina, Serena, Cindy, Ethan, Raymond and
// Harvey; row 6 clones the input voice in real time and keeps the stored voice name. A change
// clears a chosen saved clone, is saved, stops both directions and asks for a new start.
// Refused while translating; rows above 6 are ignored.
void on_select_saved_voice(const MeetingBindings& bindings, int index);

// Registers select_saved_voice and confirm_postpaid_voice (which has nothing to do).
void install_qwen_clone_callbacks(ui::MainWindow& window, const SharedMeetingBindings& bindings);

}  // namespace orvane
