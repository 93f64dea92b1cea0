// Rows the window's lists show, built as plain values from the settings. Pure; any thread.
// (The history page's caption rows are the archive's own: caption_rows_for_history in
// orvane/engine/history_view.hpp.)
#pragma once

#include <vector>

#include "orvane/providers/voice_records.hpp"
#include "settings/settings.hpp"
#include "settings/voice_settings.hpp"

namespace orvane {

// One row per entry of `qwen_clones`, in list order: the detail "<voice id> · <workspace id>"
// (the separator kept even when the workspace id is empty), the voice id as key, the saved
// name; never awaiting confirmation; usable when the clone is valid for `scope`; selected when
// its voice id equals `selected_qwen_clone` byte for byte.
std::vector<SavedVoiceRow> voice_manager_qwen_rows(const Settings& settings, const QwenVoiceScope& scope);

}  // namespace orvane
