// The meeting handlers in a scenario: start and stop, the session settings, the listen source,
// the settings page, the Qwen voice picker, the language switch and the workspace field, on the
// shared records of the other installs. There is no account, device worker or catalog worker
// in this tool: a start is refused as signed out, and the workers count as unavailable.
#include "bindings/history/history.hpp"
#include "bindings/meeting/meeting_bindings.hpp"
#include "bindings/meeting/meeting_languages.hpp"
#include "orvane/platform/launcher.hpp"
#include "scenario.hpp"
#include "startup/initial_window.hpp"
#include "startup/status_texts.hpp"

namespace orvane::dev {

void install_meeting_page(ScenarioContext& context) {
    MeetingBindings bindings;
    bindings.window = context.weak_window;
    bindings.loop = context.loop;
    bindings.settings = context.settings;
    const Settings settings = *lock_settings(*context.settings);
    bindings.provider = std::make_shared<Guarded<int>>(startup_provider_index(settings));
    bindings.keys = context.provider_keys;
    bindings.personal_api =
        std::make_shared<Guarded<bool>>(settings.access_mode_user_selected && settings.access_mode == "personal_key");
    bindings.languages = context.meeting_pair ? context.meeting_pair : make_active_meeting_pair(settings);
    bindings.archive = context.archive;
    bindings.commands = context.command_channel.commands;
    bindings.launcher = context.launcher;
    bindings.pending = context.pending_starts;
    bindings.sync_meeting_languages = context.sync_meeting_languages;
    bindings.show_history = [](ui::MainWindow& window, const Archive& archive) { refresh_history_view(window, archive); };
    bindings.show_history_session = [](ui::MainWindow& window, const Archive& archive, std::string_view id) {
        show_history_session(window, archive, id);
    };
    bindings.configured_key_flags = [](const ProviderKeys& keys) { return configured_key_flags(keys); };
    orvane::install_meeting_handlers(*context.window, bindings);
}

}  // namespace orvane::dev
