#include "bindings/shared_settings.hpp"

#include <string_view>

#include "orvane/core/log.hpp"
#include "settings/settings_store.hpp"

namespace orvane {
namespace {

template <class T>
typename Guarded<T>::Guard lock_logging_recovery(Guarded<T>& guarded, std::string_view what) {
    return lock_recover_logged(guarded, "ORVANE_SETTINGS", what);
}

}  // namespace

Status<IoError> save_in_place(const SaveSettings& save, const Settings& record, SettingsEdit edit) {
    auto saved = save(record);
    if (saved) return saved;
    std::string_view what;
    switch (edit) {
        case SettingsEdit::General: break;
        case SettingsEdit::Appearance: what = "appearance "; break;
        case SettingsEdit::Onboarding: what = "onboarding "; break;
        case SettingsEdit::ConfigurationGuide: what = "configuration guide "; break;
        case SettingsEdit::Language: what = "language "; break;
    }
    log_line(LogStream::Err, "ORVANE_SETTINGS", std::string(what) + "save failed: " + saved.error().display());
    return saved;
}

SaveSettings default_settings_saver() {
    return [](const Settings& settings) { return save_settings(settings); };
}

Guarded<Settings>::Guard lock_settings(Guarded<Settings>& settings) {
    return lock_logging_recovery(settings, "settings");
}

Guarded<ProviderKeys>::Guard lock_provider_keys(Guarded<ProviderKeys>& keys) {
    return lock_logging_recovery(keys, "provider keys");
}

Guarded<LanguagePair>::Guard lock_meeting_pair(Guarded<LanguagePair>& pair) {
    return lock_logging_recovery(pair, "meeting languages");
}

Guarded<bool>::Guard lock_personal_api(Guarded<bool>& flag) { return lock_logging_recovery(flag, "access mode"); }

Guarded<ProviderKind>::Guard lock_provider(Guarded<ProviderKind>& provider) {
    return lock_logging_recovery(provider, "meeting service");
}

}  // namespace orvane
