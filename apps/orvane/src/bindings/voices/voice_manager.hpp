// The voice manager dialog: its state, the five callbacks (toggle_voice_manager,
// voice_manager_closed, refresh_voice_manager, query_voice_status to use a saved Qwen voice,
// voice_manager_notify for the lookup, which has no effect) and its 100 ms tick, which also
// re-labels the voice pickers when the interface language changes.
//
// Thread contract: UI thread only; a callback called on another thread or after the window is
// gone does nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bindings/shared_settings.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "startup/device_state.hpp"
#include "voices/voice_manager_messages.hpp"

namespace orvane {

inline constexpr std::chrono::milliseconds kVoiceManagerTickInterval{100};

struct VoiceManagerState {
    // A voice query in flight; nothing in this program starts one, so it stays false.
    bool pending = false;
    std::optional<VoiceManagerMessage> message;
    // Raised when the dialog opens and when a query is cancelled.
    std::uint64_t generation = 0;
    // The interface language the texts were last rendered in.
    bool english = false;
};

struct VoiceManagerDeps {
    SharedSettings settings;
    SharedProviderKeys keys;
    SaveSettings save;
};

class VoiceManagerBinding {
public:
    VoiceManagerBinding(ui::WeakWindow window, VoiceManagerDeps deps, bool english);

    // closing: hide the dialog. Opening (refused while translating): a new generation, the Qwen
    // list, no message, lookup status 0.
    void show(bool closing);
    void cancel_query();
    void refresh();
    // Chooses the saved Qwen voice `voice_id` for translation when it fits the configured region
    // and workspace, and saves it; otherwise says why in the dialog.
    void use_saved_qwen_voice(const std::string& voice_id);
    void tick();

    const std::shared_ptr<UiCell<VoiceManagerState>>& state() const { return state_; }

private:
    void set_message(VoiceManagerState& state, ui::MainWindow& window, std::optional<VoiceManagerMessage> message);

    ui::WeakWindow window_;
    VoiceManagerDeps deps_;
    std::shared_ptr<UiCell<VoiceManagerState>> state_;
};

struct VoiceManagerInstall {
    std::shared_ptr<VoiceManagerBinding> binding;
    std::unique_ptr<ui::UiTimer> timer;
};

// Shows the selected-voice labels (under the settings lock), registers the five callbacks and
// starts the 100 ms tick. Start-up keeps the result for the life of the program.
VoiceManagerInstall install_voice_manager(const std::shared_ptr<ui::MainWindow>& window, ui::UiLoop& loop,
                                          VoiceManagerDeps deps);

}  // namespace orvane
