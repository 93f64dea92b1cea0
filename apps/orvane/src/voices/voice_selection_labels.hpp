// The window's view of the chosen voices: the pickers and the names of the chosen saved clones.
// UI thread only.
#pragma once

#include "orvane/providers/provider_keys.hpp"
#include "orvane/ui/main_window.hpp"
#include "settings/settings.hpp"

namespace orvane {

// Publishes the voice pickers, then names the chosen saved Qwen and Doubao clones in
// qwen_clone_name_text and doubao_clone_name_text: empty without a choice, the clone's name,
// or "已保存的音色不可用，请重新选择" / "The saved voice is unavailable; choose another voice"
// when the chosen clone is gone. Caller holds the settings lock.
void show_voice_selection_error(ui::MainWindow& window, const Settings& settings);

// Renders the voice manager's list of the service shown: voice_manager_key_configured from that
// service's key (present and not blank), voice_manager_rows from the saved Doubao clones while
// the manager shows Doubao voices, else from the saved Qwen clones checked against the current
// region and workspace (stored order); then show_voice_selection_error. Caller holds the
// settings lock (and the keys lock after it).
void refresh_voice_manager(ui::MainWindow& window, const Settings& settings, const ProviderKeys& keys);

}  // namespace orvane
