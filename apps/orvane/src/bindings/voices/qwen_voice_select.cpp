/*
 * Applies a row picked in the Qwen voice list: the choice is checked, saved, put in force, and
 * then both directions are stopped. A pick during translation or a failed save leaves the settings
 * unchanged and publishes the stored options again with a notice.
 */
#include "bindings/voices/qwen_voice_select.hpp"

#include <array>
#include <string_view>

#include "bindings/voices/voice_pickers.hpp"
#include "voices/voice_selection_labels.hpp"

namespace orvane {
namespace {

constexpr std::array<std::string_view, 6> kBuiltInVoices = {"Tina", "Serena", "Cindy", "Ethan", "Raymond", "Harvey"};
// Follows the built-in rows 0 to 5, so it must equal the array's size.
constexpr int kRealtimeCloneRow = 6;

}  // namespace

void on_select_saved_voice(const MeetingBindings& bindings, int index) {
    const auto window = bindings.window.upgrade();
    if (!window || index < 0 || index > kRealtimeCloneRow) return;
    auto settings = lock_settings(*bindings.settings);
    const bool realtime = index == kRealtimeCloneRow;
    // Realtime cloning has no name of its own, so the stored built-in voice is kept.
    const std::string voice = realtime ? settings->qwen_voice : std::string(kBuiltInVoices[static_cast<std::size_t>(index)]);
    if (window->get_translating()) {
        publish_voice_options(*window, *settings);
        window->set_voice_selection_notice_text(kVoiceChangeWhileTranslating);
        return;
    }
    // Picking the voice in force returns before the save and the stop.
    if (voice == settings->qwen_voice && realtime == settings->qwen_realtime_clone &&
        settings->selected_qwen_clone.empty()) {
        window->set_voice_selection_notice_text("");
        return;
    }
    Settings edited = settings->clone();
    edited.qwen_voice = voice;
    edited.qwen_realtime_clone = realtime;
    // resolve_qwen_voice refuses a saved clone together with realtime cloning, so the clone is
    // dropped here.
    edited.selected_qwen_clone.clear();
    // The shared settings are replaced only after this succeeds.
    if (!bindings.save(edited)) {
        publish_voice_options(*window, *settings);
        window->set_voice_selection_notice_text(kVoiceSaveFailed);
        return;
    }
    *settings = std::move(edited);
    show_voice_selection_error(*window, *settings);
    window->set_voice_selection_notice_text("");
    stop_both_directions(bindings);
    window->set_translating(false);
    window->set_notice_text("");
    window->set_status_text(kVoiceChangedStatus);
}

void install_qwen_clone_callbacks(ui::MainWindow& window, const SharedMeetingBindings& bindings) {
    window.on_select_saved_voice([bindings](int index) { on_select_saved_voice(*bindings, index); });
    window.on_confirm_postpaid_voice([weak = bindings->window] { (void)weak.upgrade(); });
}

}  // namespace orvane
