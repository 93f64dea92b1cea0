// Where the "I hear" direction takes the other side's audio from: the listen source picker and
// the Hi-Fi Cable shortcut that selects the meeting bus after checking the cable.
//
// Thread contract: UI thread only; nothing happens once the window is gone.
#pragma once

#include "bindings/meeting/meeting_bindings.hpp"

namespace orvane {

inline constexpr char kHifiCableNotReady[] = "Hi-Fi Cable is not ready. Detect again and follow the setup guide.";

// select_listen_source: stops Listen, hands the new source (or, while no start is pending, the
// source off) to the source-control worker, stores the choice and, while translating, leaves a
// pending start for the route watcher. An index past the list's end changes nothing.
void on_select_listen_source(const MeetingBindings& bindings, int index);
// use_hifi_cable: only while idle and with the cable ready; a passed check selects the meeting
// bus (appended when the list lacks it), a failed one shows its text twice.
void on_use_hifi_cable(const MeetingBindings& bindings);

void install_listen_source_handlers(ui::MainWindow& window, const SharedMeetingBindings& bindings);

}  // namespace orvane
