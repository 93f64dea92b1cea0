/*
 * Checks the shared meeting record once and hands it to each group of handlers, and holds the
 * small helpers those groups share. Handlers read the record when they run, through a shared
 * pointer.
 */
#include "bindings/meeting/meeting_bindings.hpp"

#include <algorithm>

#include "bindings/settings/language_switch.hpp"
#include "bindings/meeting/listen_source.hpp"
#include "bindings/meeting/meeting_languages.hpp"
#include "bindings/meeting/meeting_session.hpp"
#include "bindings/voices/qwen_voice_select.hpp"
#include "bindings/settings/settings_page.hpp"
#include "bindings/settings/workspace.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {

// Without session commands there is nothing to send, but the pending starts are still dropped.
void stop_both_directions(const MeetingBindings& bindings) {
    if (bindings.commands) {
        stop_meeting_directions(*bindings.commands, bindings.pending)();
    } else {
        bindings.pending->clear();
    }
}

ProviderKind current_meeting_service(const MeetingBindings& bindings) {
    // A negative index is read as 0: -1 becomes 0 before the cast, which would otherwise make it a
    // huge number.
    const int index = *lock_recovering(*bindings.provider, "provider choice");
    return provider_from_index(static_cast<std::size_t>(std::max(index, 0))).value_or(ProviderKind::DoubaoAst);
}

// Clamped while still signed: -5 becomes 0 and 150 becomes 100.
std::uint32_t clamp_percent(int value) { return static_cast<std::uint32_t>(std::clamp(value, 0, 100)); }

void install_meeting_handlers(ui::MainWindow& window, const MeetingBindings& bindings) {
    install_meeting_handlers(window, std::make_shared<const MeetingBindings>(bindings));
}

void install_meeting_handlers(ui::MainWindow& window, const SharedMeetingBindings& bindings) {
    // Only these members are required here; the others may be empty at this point.
    if (!bindings || !bindings->commands || !bindings->settings || !bindings->provider || !bindings->keys ||
        !bindings->languages) {
        panic("meeting handlers need the session commands, settings, service, keys and languages");
    }
    install_meeting_session_handlers(window, bindings);
    install_listen_source_handlers(window, bindings);
    install_settings_page_handlers(window, bindings);
    install_qwen_clone_callbacks(window, bindings);
    install_language_switch_handler(window, bindings);
    install_workspace_handlers(window, bindings);
}

}  // namespace orvane
