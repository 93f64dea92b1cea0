// The voice creation wizard: its state on the UI thread, the handlers of its four callbacks
// (refresh_voice_creation_form, reset_voice_preview_text, create_voice, create_doubao_voice), the
// creation target built from the form, and the 100 ms poll that applies a finished attempt.
//
// Every attempt is written down as a Pending receipt in settings.toml before anything is
// uploaded; the result is applied to that same receipt, so an attempt whose result is unknown is
// never repeated.
//
// Thread contract: UI thread only; a handler called on another thread or after the window is
// gone does nothing.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bindings/shared_settings.hpp"
#include "bindings/voices/voice_reference.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "voices/creation_receipts.hpp"
#include "voices/voice_creation_worker.hpp"

namespace orvane {

inline constexpr std::chrono::milliseconds kVoiceCreationPollInterval{100};
inline constexpr char kDefaultPreviewZh[] = "大家好，这是我的声音试听。希望交流更加自然顺畅。";
inline constexpr char kDefaultPreviewEn[] = "Hello, this is a preview of my new voice.";
inline constexpr char kDefaultCreationId[] = "OrvaneVoice01";

// The remembered contents of the creation form for one service.
struct CreationFormValues {
    std::string display_name;
    std::string creation_id = kDefaultCreationId;
    std::string reference_text;
    std::string preview_text = kDefaultPreviewZh;
    bool english = false;
    bool postpaid = true;
    bool confirm_retraining = false;
    // The reference audio whose reading text was last copied in (its page generation).
    std::optional<std::uint64_t> taken_reference;
};

struct PendingCreation {
    ChannelReceiver<CreationResult> results;
    std::string api_key;
    CreationTarget target;
    std::string attempt_id;
};

struct VoiceCreationState {
    bool form_initialized = false;
    int form_service = 0;  // 0 Qwen, 1 Doubao
    std::optional<PendingCreation> pending;
    std::optional<CreationCompletion> unsaved_completion;
    std::array<CreationFormValues, 2> forms;
};

// A wizard notice: its code and detail text.
struct CreationNotice {
    int code = 0;
    std::string text;
};

using StartVoiceCreationThread =
    std::function<Result<ChannelReceiver<CreationResult>, std::string>(VoiceCreationRequest)>;

struct VoiceCreationDeps {
    SharedSettings settings;
    SharedProviderKeys keys;
    SaveSettings save;
    std::shared_ptr<ReferenceAudioBinding> reference;
    // Refreshes the voice lists after a change (the voice manager's); may be empty.
    std::function<void(ui::MainWindow&, const Settings&, const ProviderKeys&)> refresh_voice_lists;
    // The attempt's thread; start_voice_creation_thread with the product's network by default.
    StartVoiceCreationThread start_thread;
};

class VoiceCreationBinding {
public:
    VoiceCreationBinding(ui::WeakWindow window, VoiceCreationDeps deps);

    void open_form();
    void reset_preview_text();
    void create();
    void create_doubao();
    void poll();

    const std::shared_ptr<UiCell<VoiceCreationState>>& state() const { return state_; }

private:
    void start_worker(VoiceCreationState& state, ui::MainWindow& window, CreationTarget target, std::string attempt_id,
                      std::string api_key, VoiceCreationRequest request);
    void retry_unsaved(VoiceCreationState& state, ui::MainWindow& window);

    ui::WeakWindow window_;
    VoiceCreationDeps deps_;
    std::shared_ptr<UiCell<VoiceCreationState>> state_;
};

// The target the form describes, or the notice that stops it (18 workspace, 14 name, 15 slot).
std::variant<CreationTarget, CreationNotice> creation_target_from_form(const ui::MainWindow& window,
                                                                       const Settings& settings,
                                                                       const ProviderKeys& keys);

// Status 0 and no notice, then the newest receipt for the form's target decides (notice 12 when
// its account changed, else its outcome's codes).
void refresh_creation_status(ui::MainWindow& window, const Settings& settings, const ProviderKeys& keys);

struct VoiceCreationInstall {
    std::shared_ptr<VoiceCreationBinding> binding;
    std::unique_ptr<ui::UiTimer> timer;
};

// Registers the four wizard callbacks and starts the 100 ms poll.
VoiceCreationInstall install_voice_creation(const std::shared_ptr<ui::MainWindow>& window, ui::UiLoop& loop,
                                            VoiceCreationDeps deps);

}  // namespace orvane
