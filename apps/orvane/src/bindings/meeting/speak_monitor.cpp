/*
 * Applies the monitor's stored switch and volume at start-up, then carries each change on the card
 * to the monitor, the settings and the window. A change to be saved is made on a clone, which
 * replaces the shared settings only after the save succeeded, so after a failure they still hold
 * the values to go back to. The preview alone bypasses the settings.
 */
#include "bindings/meeting/speak_monitor.hpp"

#include <algorithm>
#include <utility>

#include "orvane/ui/runtime_text.hpp"
#include "settings/speak_monitor_settings.hpp"

namespace orvane {

SpeakMonitorBinding::SpeakMonitorBinding(ui::WeakWindow window, SharedSettings settings, SaveSettings save,
                                         std::shared_ptr<SpeakMonitor> monitor)
    : window_(std::move(window)), settings_(std::move(settings)), save_(std::move(save)), monitor_(std::move(monitor)) {}

void SpeakMonitorBinding::show_status(ui::MainWindow& window, const char* chinese) {
    window.set_text_in_language(ui::Prop::speak_monitor_status_text,
                                {chinese, ui::localize_runtime_text_default(chinese, true)});
}

void SpeakMonitorBinding::set_enabled(bool enabled) {
    const auto window = window_.upgrade();
    if (!window) return;
    // Silencing comes before the lock and the save, so neither can delay it or prevent it by
    // failing.
    if (!enabled) {
        monitor_->set_enabled(false);
        window->set_speak_monitor_enabled(false);
    }
    auto shared = lock_settings(*settings_);
    Settings edited = shared->clone();
    edited.speak_monitor_enabled = enabled;
    edited.speak_monitor_volume = clamp_monitor_volume(window->get_speak_monitor_volume());
    if (save_(edited)) {
        window->set_speak_monitor_status_text("");
        *shared = std::move(edited);
        // The volume goes in before the switch, so turning the monitor on starts it at the saved
        // level.
        monitor_->set_volume(shared->speak_monitor_volume);
        monitor_->set_enabled(enabled);
        window->set_speak_monitor_enabled(enabled);
        return;
    }
    // The file keeps the old value; silencing still holds for this run, as the status says.
    if (!enabled) shared->speak_monitor_enabled = false;
    monitor_->set_volume(shared->speak_monitor_volume);
    window->set_speak_monitor_volume(shared->speak_monitor_volume);
    show_status(*window, enabled ? kMonitorSettingsRestored : kMonitorMutedUnsaved);
}

// The stored volume stays untouched while dragging: set_volume compares with it on release and
// returns to it when the save fails.
void SpeakMonitorBinding::preview_volume(int volume) {
    const auto window = window_.upgrade();
    if (!window || !window->get_speak_monitor_enabled()) return;
    const std::uint8_t v = clamp_monitor_volume(volume);
    monitor_->set_volume(v);
    window->set_speak_monitor_volume(v);
}

// With 40 stored, a release at 70 that cannot be saved puts monitor and slider back to 40; a
// release at 0 that cannot be saved puts 0 in the shared settings and leaves both at 0.
void SpeakMonitorBinding::set_volume(int volume) {
    const auto window = window_.upgrade();
    if (!window) return;
    auto shared = lock_settings(*settings_);
    const std::uint8_t v = clamp_monitor_volume(volume);
    if (v == shared->speak_monitor_volume) return;
    Settings edited = shared->clone();
    edited.speak_monitor_volume = v;
    if (save_(edited)) {
        window->set_speak_monitor_status_text("");
        *shared = std::move(edited);
    } else if (volume <= 0) {
        shared->speak_monitor_volume = 0;
        show_status(*window, kMonitorMutedUnsaved);
    } else {
        show_status(*window, kMonitorSettingsRestored);
    }
    // By now the shared value is the new volume, the old one or 0, so the same two calls serve all
    // three outcomes.
    monitor_->set_volume(shared->speak_monitor_volume);
    window->set_speak_monitor_volume(shared->speak_monitor_volume);
}

std::shared_ptr<SpeakMonitorBinding> apply_speak_monitor_settings(const std::shared_ptr<ui::MainWindow>& window,
                                                                  SharedSettings settings, SaveSettings save,
                                                                  std::shared_ptr<SpeakMonitor> monitor) {
    {
        // The block releases the lock before `settings` is moved into the binding.
        auto shared = lock_settings(*settings);
        const std::uint8_t volume = std::min<std::uint8_t>(shared->speak_monitor_volume, 100);
        window->set_speak_monitor_enabled(shared->speak_monitor_enabled);
        window->set_speak_monitor_volume(volume);
        monitor->set_volume(shared->speak_monitor_volume);
        monitor->set_enabled(shared->speak_monitor_enabled);
    }
    auto binding = std::make_shared<SpeakMonitorBinding>(ui::WeakWindow(window), std::move(settings), std::move(save),
                                                         std::move(monitor));
    // The handlers share ownership of the binding, so it stays alive while the window keeps them,
    // even if the caller drops the returned pointer.
    window->on_set_speak_monitor_enabled([binding](bool enabled) { binding->set_enabled(enabled); });
    window->on_preview_speak_monitor_volume([binding](int volume) { binding->preview_volume(volume); });
    window->on_set_speak_monitor_volume([binding](int volume) { binding->set_volume(volume); });
    return binding;
}

}  // namespace orvane
