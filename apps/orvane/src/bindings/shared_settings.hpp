// The shared records the UI handlers work on, as the start-up code makes them, and the one way
// the handlers take the settings lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "orvane/api/language_pair.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "settings/io_error.hpp"
#include "settings/settings.hpp"

namespace orvane {

// The settings lock. Every save runs while it is held; lock order: settings first, then the
// provider keys or the meeting pair.
using SharedSettings = std::shared_ptr<Guarded<Settings>>;
using SharedProviderKeys = std::shared_ptr<Guarded<ProviderKeys>>;
// The languages of the next meeting start ("meeting language route"): one pair, or a speak pair
// and a listen pair under the Qwen rules.
using SharedMeetingPair = std::shared_ptr<Guarded<LanguagePair>>;

// The personal-key mode flag: true while the user's own API keys are used, false for the
// managed service. Written by the meeting start, read by the engine and the account header.
using SharedPersonalApi = std::shared_ptr<Guarded<bool>>;
// The service of the meeting page.
using SharedProvider = std::shared_ptr<Guarded<ProviderKind>>;

// Writes settings.toml; the program passes save_settings, tests a failing stand-in.
using SaveSettings = std::function<Status<IoError>(const Settings&)>;
SaveSettings default_settings_saver();

// The handlers whose failed saves have a line of their own.
enum class SettingsEdit : std::uint8_t { General, Appearance, Onboarding, ConfigurationGuide, Language };

// Saves a settings record that was edited in place (the caller holds the settings lock). On
// failure writes "ORVANE_SETTINGS save failed: <error>" (or "ORVANE_SETTINGS appearance save
// failed: ...", "onboarding", "configuration guide", "language" for those edits) on standard
// error; the change stays in memory and reaches the file with the next successful save.
Status<IoError> save_in_place(const SaveSettings& save, const Settings& record, SettingsEdit edit = SettingsEdit::General);

// Per direction, the sequence number under which the route watcher starts that direction again
// when its audio device returns. UI thread only.
struct RestartMarkers {
    std::optional<std::uint64_t> speak;
    std::optional<std::uint64_t> listen;
    void clear() {
        speak.reset();
        listen.reset();
    }
};

// Takes the lock, also when a worker panicked while holding it: the record is then used as it
// stands, after one "ORVANE_SETTINGS recovering settings after a worker panic" line.
Guarded<Settings>::Guard lock_settings(Guarded<Settings>& settings);
// The same for the provider keys ("recovering provider keys after a worker panic") and the
// meeting pair ("recovering meeting languages after a worker panic").
Guarded<ProviderKeys>::Guard lock_provider_keys(Guarded<ProviderKeys>& keys);
Guarded<LanguagePair>::Guard lock_meeting_pair(Guarded<LanguagePair>& pair);
// The same for the personal-key mode flag and the current service.
Guarded<bool>::Guard lock_personal_api(Guarded<bool>& flag);
Guarded<ProviderKind>::Guard lock_provider(Guarded<ProviderKind>& provider);

}  // namespace orvane
