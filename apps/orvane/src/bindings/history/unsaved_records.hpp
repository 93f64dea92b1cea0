// Session records that could not be written: tried again at a steady pace, whether a session
// runs or not, and, when the window is to close while one still cannot be written anywhere,
// a question before its captions go with the program.
//
// Thread contract: UI thread.
#pragma once

#include <chrono>

#include "orvane/engine/archive.hpp"
#include "orvane/ui/main_window.hpp"

namespace orvane {

// How often a record that is not written is tried again (the pace the engine keeps while a
// session feeds it).
inline constexpr std::chrono::milliseconds kUnsavedRetryInterval{1000};

// One retry step: with a record not written, writes every such record again
// (Archive::retry_unsaved) and, when that changed what the notices say, brings them up to date
// (the notice goes once all is written) and the history lists with them. Nothing to write:
// nothing happens.
void retry_unsaved_records(ui::MainWindow& window, SharedArchive& archive);

// The handler of the window's hold_window_close: false (the window closes as it always does)
// when every record is written, or kept in the spare folder (Archive::secure_unsaved, tried
// at once); else the close question opens with the cause in the user's terms
// (unsaved_close_reason_text, "磁盘空间不足" ...) and the answer is true: the window stays.
bool hold_close_for_unsaved_records(ui::MainWindow& window, SharedArchive& archive);

}  // namespace orvane
