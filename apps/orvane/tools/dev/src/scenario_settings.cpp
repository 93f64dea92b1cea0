// The settings handlers in a scenario: meeting languages with their 100 ms synchronisation, the
// voice pickers, the speak monitor card and the audio set-up shortcuts, wired as start-up does.
#include "bindings/meeting/meeting_languages.hpp"
#include "bindings/meeting/speak_monitor.hpp"
#include "bindings/settings/settings_shortcuts.hpp"
#include "bindings/voices/voice_pickers.hpp"
#include "orvane/platform/launcher.hpp"
#include "scenario.hpp"
#include "voices/voice_selection_labels.hpp"

namespace orvane::dev {

// Must run before install_meeting_page, which copies the meeting_pair and sync_meeting_languages
// set here; without the pair it would make one of its own.
void install_settings_handlers(ScenarioContext& context) {
    const SaveSettings save = default_settings_saver();
    const SessionCommands& commands = context.command_channel.commands;
    // Copied out in one statement, so nothing obtained from lock_settings is still held during the
    // calls below.
    const bool monitor_on = lock_settings(*context.settings)->speak_monitor_enabled;
    // Command channel and settings card get this same monitor, which counts on the channel's own
    // speak sequence and starts from the stored on/off value.
    auto monitor = SpeakMonitor::create(commands.sequences().speak, monitor_on, 0);
    commands.set_speak_monitor(monitor);
    context.keep_alive.push_back(apply_speak_monitor_settings(context.window, context.settings, save, monitor));

    context.meeting_pair = make_active_meeting_pair(*lock_settings(*context.settings));
    auto meeting = refresh_meeting_language_choices(context.window, *context.loop, context.settings,
                                                    context.meeting_pair, save,
                                                    stop_meeting_directions(commands, context.pending_starts));
    // Held weakly so that keep_alive alone decides how long the binding lives from here; once it
    // is gone, a call returns false.
    context.sync_meeting_languages = [binding = std::weak_ptr(meeting.binding)](bool forced) {
        const auto held = binding.lock();
        return held && held->sync(forced);
    };
    // Moved only after the weak pointer above was taken from it. The other way round that pointer
    // would be empty and every sync would return false.
    context.keep_alive.push_back(std::move(meeting.binding));
    // keep_alive stores void pointers; going through shared_ptr<UiTimer> first keeps the right
    // deleter.
    context.keep_alive.push_back(std::shared_ptr<ui::UiTimer>(std::move(meeting.timer)));

    context.keep_alive.push_back(install_voice_pickers(context.window, context.settings, context.provider_keys, save));
    show_voice_selection_error(*context.window, *lock_settings(*context.settings));

    context.keep_alive.push_back(install_settings_shortcuts(
        context.window,
        SettingsShortcutDeps{.loop = context.loop,
                             .launcher = context.launcher,
                             .settings = context.settings,
                             // The endpoint format layer is not part of this tool yet.
                             .apply_format = []() -> Result<AudioDriverDetection, std::string> {
                                 return fail(std::string("no endpoint format layer"));
                             }}));
}

}  // namespace orvane::dev
