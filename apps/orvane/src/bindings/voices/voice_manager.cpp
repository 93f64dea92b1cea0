/*
 * Runs the voice manager dialog and lets the user switch translation to a saved Qwen voice. The
 * window's callbacks and a repeating timer share one binding, whose state remembers the current
 * message and the language it was shown in. use_saved_qwen_voice() edits a copy of the settings,
 * saves it and only then makes it live; a refusal becomes the dialog's message. tick() watches the
 * interface language and renders the texts again when it changes. Where both locks are needed,
 * settings is locked before keys.
 */
#include "bindings/voices/voice_manager.hpp"

#include <algorithm>
#include <utility>

#include "bindings/voices/voice_pickers.hpp"
#include "voices/voice_selection_labels.hpp"

namespace orvane {

VoiceManagerBinding::VoiceManagerBinding(ui::WeakWindow window, VoiceManagerDeps deps, bool english)
    : window_(std::move(window)),
      deps_(std::move(deps)),
      state_(std::make_shared<UiCell<VoiceManagerState>>(VoiceManagerState{false, std::nullopt, 0, english})) {}

// Stores the message itself and not just its text, so that tick() can render it again in the other
// language. No message gives an empty status text.
void VoiceManagerBinding::set_message(VoiceManagerState& state, ui::MainWindow& window,
                                      std::optional<VoiceManagerMessage> message) {
    state.message = std::move(message);
    window.set_voice_manager_status_text(state.message ? voice_manager_message_text(*state.message, state.english)
                                                       : std::string());
}

void VoiceManagerBinding::show(bool closing) {
    const auto window = window_.upgrade();
    if (!window) return;
    // Handled before the translating check, so an open dialog can still be closed while a
    // translation runs.
    if (closing) {
        window->set_voice_manager_open(false);
        return;
    }
    if (window->get_translating()) return;
    auto state = state_->borrow();
    ++state->generation;
    // The dialog opens on the Qwen side whichever service was shown last; use_saved_qwen_voice()
    // refuses while Doubao is selected.
    window->set_voice_provider_doubao(false);
    window->set_voice_manager_open(true);
    window->set_voice_query_running(state->pending);
    set_message(*state, *window, std::nullopt);
    window->set_voice_query_state(0);
    window->set_voice_query_available(false);
    auto settings = lock_settings(*deps_.settings);
    auto keys = lock_provider_keys(*deps_.keys);
    refresh_voice_manager(*window, *settings, *keys);
}

// Only raises the counter and needs no window, so it also works while the window is closing.
void VoiceManagerBinding::cancel_query() { ++state_->borrow()->generation; }

void VoiceManagerBinding::refresh() {
    const auto window = window_.upgrade();
    if (!window) return;
    auto state = state_->borrow();
    if (!window->get_voice_manager_open() || state->pending) return;
    window->set_voice_query_available(false);
    set_message(*state, *window, std::nullopt);
    auto settings = lock_settings(*deps_.settings);
    auto keys = lock_provider_keys(*deps_.keys);
    refresh_voice_manager(*window, *settings, *keys);
}

void VoiceManagerBinding::use_saved_qwen_voice(const std::string& voice_id) {
    const auto window = window_.upgrade();
    if (!window) return;
    auto state = state_->borrow();
    if (!window->get_voice_manager_open() || state->pending) return;
    // Collected under the locks and shown after they are released; an empty value at the end means
    // the voice was saved and is in use.
    std::optional<std::string> refusal;
    {
        auto settings = lock_settings(*deps_.settings);
        auto keys = lock_provider_keys(*deps_.keys);
        if (window->get_voice_provider_doubao()) {
            refusal = kSavedVoiceUnavailable;
        } else if (window->get_translating()) {
            refusal = kVoiceChangeWhileTranslating;
        } else {
            Settings copy = settings->clone();
            // The iterator points into the copy, so it must not be used once the copy has been
            // moved into the live settings.
            const auto entry = std::ranges::find_if(
                copy.qwen_clones, [&](const SavedQwenVoice& saved) { return saved.voice.voice_id == voice_id; });
            // Without a configured workspace the scope carries an empty id, and the saved voice is
            // checked against that.
            const QwenVoiceScope current{qwen_region_from_setting(copy.qwen_region),
                                         keys->qwen_workspace_id.value_or(std::string())};
            if (entry == copy.qwen_clones.end()) {
                refusal = kSavedVoiceUnavailable;
            } else if (!entry->voice.validate_for_scope(current)) {
                refusal = kVoiceScopeMismatch;
            } else {
                // The two fields change together: a saved clone and real-time cloning are
                // alternatives, so choosing the first turns the second off.
                copy.selected_qwen_clone = voice_id;
                copy.qwen_realtime_clone = false;
                // A failed save drops the copy, and the previous voice stays selected both in
                // memory and on disk.
                if (!deps_.save(copy)) {
                    refusal = kVoiceSaveFailed;
                } else {
                    *settings = std::move(copy);
                    refresh_voice_manager(*window, *settings, *keys);
                }
            }
        }
    }
    if (refusal) {
        set_message(*state, *window, VoiceManagerMessage{VoiceManagerMessage::Static{*refusal}});
        return;
    }
    set_message(*state, *window, std::nullopt);
    window->set_voice_query_state(6);
}

void VoiceManagerBinding::tick() {
    const auto window = window_.upgrade();
    if (!window) return;
    auto state = state_->borrow();
    const bool english = window->get_english_ui();
    // The language is compared on each tick, so a change shows up within about 100 ms without a
    // callback of its own.
    if (english != state->english) {
        state->english = english;
        // The message is moved out into the parameter and stored back by set_message(), so it
        // survives and only its text changes.
        set_message(*state, *window, std::move(state->message));
        // The temporary lock lives until the end of this statement, so the settings stay locked
        // for the whole call.
        show_voice_selection_error(*window, *lock_settings(*deps_.settings));
    }
}

VoiceManagerInstall install_voice_manager(const std::shared_ptr<ui::MainWindow>& window, ui::UiLoop& loop,
                                          VoiceManagerDeps deps) {
    // Start-up's publication of the voice choices: the pickers open with the labels and rows
    // that every later pick publishes.
    show_voice_selection_error(*window, *lock_settings(*deps.settings));
    // Moves deps away, so the publication above, which still uses deps.settings, has to come
    // first. The language read here is the one tick() compares against.
    auto binding = std::make_shared<VoiceManagerBinding>(ui::WeakWindow(window), std::move(deps), window->get_english_ui());
    window->on_toggle_voice_manager([binding](bool closing) { binding->show(closing); });
    window->on_voice_manager_closed([binding] { binding->cancel_query(); });
    window->on_refresh_voice_manager([binding] { binding->refresh(); });
    window->on_query_voice_status([binding](std::string voice_id) { binding->use_saved_qwen_voice(voice_id); });
    // The lookup of an existing voice is not offered: its control has no effect.
    window->on_voice_manager_notify([weak = ui::WeakWindow(window)] { (void)weak.upgrade(); });
    auto timer = loop.start_repeating(kVoiceManagerTickInterval, [binding] { binding->tick(); });
    return VoiceManagerInstall{std::move(binding), std::move(timer)};
}

}  // namespace orvane
