/*
 * Applies the user's picks in the Qwen and Doubao voice pickers and keeps the pickers in step with
 * the saved settings. Each accepted pick is made on a copy, saved, and only then moved into the
 * shared settings. After a refused pick the options are published again from the unchanged
 * settings, which puts the picker back on the voice really in use. A saved Doubao clone picked
 * from the Qwen side is not selected but opens a confirmation.
 */
#include "bindings/voices/voice_pickers.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "orvane/ui/list_model.hpp"
#include "voices/voice_choices.hpp"
#include "voices/voice_selection_labels.hpp"

namespace orvane {

// Labels, row values and indexes come from one build of the choices, so row n of the labels always
// belongs to row n of the values. The indexes are set after the lists they point into. The caller
// holds the settings lock.
void publish_voice_options(ui::MainWindow& window, const Settings& settings) {
    const VoiceChoices choices = build_voice_choices(settings, window.get_english_ui());
    window.set_qwen_voice_options(ui::ListModel::of_texts(choices.qwen_labels));
    window.set_qwen_voice_rows(ui::ListModel::of_texts(choices.qwen_values));
    window.set_doubao_voice_options(ui::ListModel::of_texts(choices.doubao_labels));
    window.set_doubao_voice_rows(ui::ListModel::of_texts(choices.doubao_values));
    window.set_qwen_voice_index(choices.qwen_index);
    window.set_doubao_voice_index(choices.doubao_index);
    window.set_qwen_voice_choice_flag(choices.qwen_realtime);
    window.set_doubao_voice_choice_flag(choices.doubao_realtime);
    window.set_doubao_voice_reset_flag(false);
}

VoicePickerBinding::VoicePickerBinding(ui::WeakWindow window, SharedSettings settings, SharedProviderKeys keys,
                                       SaveSettings save)
    : window_(std::move(window)), settings_(std::move(settings)), keys_(std::move(keys)), save_(std::move(save)) {}

void VoicePickerBinding::select_doubao_voice(int row) {
    // A row without a value, such as one out of range, is ignored before anything is locked or
    // shown.
    const char* value = doubao_voice_row_value(row);
    if (value == nullptr) return;
    const auto window = window_.upgrade();
    if (!window) return;
    auto shared = lock_settings(*settings_);
    // The picker may already show the clicked row, so the options are published again before the
    // reason is given.
    if (window->get_translating()) {
        publish_voice_options(*window, *shared);
        window->set_voice_selection_notice_text(kVoiceChangeWhileTranslating);
        return;
    }
    // The same built-in voice is no change only when no clone is chosen. With voice X stored and a
    // clone selected, picking X goes on, because the clone still has to be cleared.
    if (shared->doubao_voice == value && shared->selected_doubao_clone.empty()) {
        publish_voice_options(*window, *shared);
        window->set_voice_selection_notice_text("");
        return;
    }
    Settings edited = shared->clone();
    edited.doubao_voice = value;
    edited.selected_doubao_clone.clear();
    // On failure the edited copy is dropped, so the picker is rebuilt from the old choice.
    if (!save_(edited)) {
        publish_voice_options(*window, *shared);
        window->set_voice_selection_notice_text(kVoiceSaveFailed);
        return;
    }
    *shared = std::move(edited);
    show_voice_selection_error(*window, *shared);
    // Removes the reason left behind by an earlier refused pick.
    window->set_voice_selection_notice_text("");
}

void VoicePickerBinding::select_cloned_voice(bool doubao_picker, const std::string& value) {
    if (doubao_picker) return;
    const auto window = window_.upgrade();
    if (!window) return;
    auto shared = lock_settings(*settings_);
    std::string message;
    // Two flags are needed to tell a clone that was not found from a search that never took place
    // because a translation is running.
    bool looked_for_qwen_clone = false;
    bool found_qwen_clone = false;
    {
        // The keys are needed only for the scope check and the refresh, so their lock ends with
        // this block while the settings stay locked to the end.
        auto keys = lock_provider_keys(*keys_);
        if (window->get_translating()) {
            message = kVoiceChangeWhileTranslating;
        } else {
            looked_for_qwen_clone = true;
            const auto entry = std::ranges::find_if(
                shared->qwen_clones, [&](const SavedQwenVoice& saved) { return saved.voice.voice_id == value; });
            found_qwen_clone = entry != shared->qwen_clones.end();
            if (!found_qwen_clone) {
                message = kSavedVoiceUnavailable;
            } else if (const QwenVoiceScope current{qwen_region_from_setting(shared->qwen_region),
                                                    keys->qwen_workspace_id.value_or(std::string())};
                       !entry->voice.validate_for_scope(current)) {
                message = kVoiceScopeMismatch;
            } else {
                // As in the voice manager, choosing a saved clone also turns real-time cloning
                // off, and the live settings change only after the save.
                Settings edited = shared->clone();
                edited.selected_qwen_clone = value;
                edited.qwen_realtime_clone = false;
                if (!save_(edited)) {
                    message = kVoiceSaveFailed;
                } else {
                    *shared = std::move(edited);
                    refresh_voice_manager(*window, *shared, *keys);
                }
            }
        }
    }

    const auto doubao_entry =
        std::ranges::find_if(shared->doubao_clones, [&](const SavedDoubaoVoice& saved) { return saved.voice.speaker_id == value; });
    // The value is no Qwen clone but a saved Doubao one, so the confirmation opens and the
    // "unavailable" message is dropped. While translating no search was made, so the refusal is
    // shown instead, even for a Doubao id.
    if (looked_for_qwen_clone && !found_qwen_clone && doubao_entry != shared->doubao_clones.end()) {
        window->set_postpaid_voice_id(value);
        window->set_postpaid_voice_name(doubao_entry->name);
        window->set_postpaid_voice_confirm_visible(true);
    } else {
        // After a successful pick the message is empty, which clears an earlier notice.
        window->set_voice_selection_notice_text(message);
    }
    // Runs after success, refusal and confirmation alike, so the picker ends on the voice the
    // settings hold and not on the clicked row.
    publish_voice_options(*window, *shared);
}

std::shared_ptr<VoicePickerBinding> install_voice_pickers(const std::shared_ptr<ui::MainWindow>& window,
                                                          SharedSettings settings, SharedProviderKeys keys,
                                                          SaveSettings save) {
    auto binding = std::make_shared<VoicePickerBinding>(ui::WeakWindow(window), std::move(settings), std::move(keys),
                                                        std::move(save));
    // The callbacks share ownership of the binding, which holds the window weakly, so the window
    // can be destroyed although it owns them.
    window->on_select_doubao_voice([binding](int row) { binding->select_doubao_voice(row); });
    window->on_select_cloned_voice(
        [binding](bool doubao_picker, std::string value) { binding->select_cloned_voice(doubao_picker, value); });
    return binding;
}

}  // namespace orvane
