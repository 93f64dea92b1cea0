#include "bindings/settings/language_switch.hpp"

#include "orvane/core/log.hpp"

namespace orvane {

void on_set_ui_language(const MeetingBindings& bindings, bool english) {
    const auto window = bindings.window.upgrade();
    if (window) {
        if (auto switched = window->select_ui_translation(english); !switched) {
            log_line(LogStream::Err, "ORVANE_UI", "translation switch failed: " + switched.error().display());
        }
    }
    {
        auto settings = lock_settings(*bindings.settings);
        settings->ui_language = english ? "en" : "zh";
        (void)save_in_place(bindings.save, *settings, SettingsEdit::Language);
        if (!window) return;
        if (bindings.show_audio_devices) bindings.show_audio_devices(*window, *bindings.devices->borrow());
        if (bindings.show_speaker_route_label) {
            bindings.show_speaker_route_label(*window, settings->windows_audio, english);
        }
    }
    // The venue page's own texts (its device choices, "Device disconnected · …" among them) are
    // made in the interface language: made again now, not at the page's next tick, so nothing
    // shows in the old language once the switch has been drawn.
    if (bindings.show_venue_page) bindings.show_venue_page();
    if (!bindings.archive) return;
    auto archive = lock_archive(*bindings.archive);
    if (bindings.show_history) bindings.show_history(*window, *archive);
    const std::string id = window->get_history_session_id();
    if (!id.empty() && bindings.show_history_session) bindings.show_history_session(*window, *archive, id);
}

void install_language_switch_handler(ui::MainWindow& window, const SharedMeetingBindings& bindings) {
    window.on_set_ui_language([bindings](bool english) { on_set_ui_language(*bindings, english); });
}

}  // namespace orvane
