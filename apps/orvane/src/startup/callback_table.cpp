/*
 * Holds the fixed list of window callbacks registered at start-up and installs them stage by
 * stage. `provide` fills a map from callback id to installer; `register_stage` later walks the
 * list, picks the rows of one stage and runs the installers it finds. The list, not the map,
 * decides the order, and an installer whose id has no row is not run. An installer has to be
 * provided before its stage is registered, because storing one does not touch the window. The
 * phone number formatting stands apart from this.
 */
#include "startup/callback_table.hpp"

#include <array>

namespace orvane {
namespace {

using ui::CallbackId;

// Builds the id and the name from one token, so the name an observer sees cannot drift from the
// id. The name views a string literal and stays valid for the whole run.
#define ORVANE_STARTUP_ROW(stage, name) StartupCallback{CallbackStage::stage, CallbackId::name, #name}

// Append only in start-up order: registration order is what a later registration of the same
// callback relies on.
constexpr std::array kTable = {
    ORVANE_STARTUP_ROW(FirstValuesShown, open_microphone_privacy_settings),
    ORVANE_STARTUP_ROW(FirstValuesShown, copy_text),
    ORVANE_STARTUP_ROW(ArchiveOpened, open_history_session),
    ORVANE_STARTUP_ROW(ArchiveOpened, filter_history),
    ORVANE_STARTUP_ROW(ArchiveOpened, export_history_session),
    ORVANE_STARTUP_ROW(ArchiveOpened, delete_history_session),
    ORVANE_STARTUP_ROW(ArchiveOpened, install_virtual_audio_devices),
    ORVANE_STARTUP_ROW(ArchiveOpened, window_close_requested),
    ORVANE_STARTUP_ROW(DeviceChoicesBuilt, finalize_history_session),
    ORVANE_STARTUP_ROW(SettingsBound, set_speaker_volume),
    ORVANE_STARTUP_ROW(SettingsBound, select_translation_node),
    ORVANE_STARTUP_ROW(AccountClientCreated, start_with_audio_preparation),
    ORVANE_STARTUP_ROW(DriverStatusShown, set_hifi_cable_format),
    ORVANE_STARTUP_ROW(DriverStatusShown, open_cable_download_page),
    ORVANE_STARTUP_ROW(DriverStatusShown, open_sound_control_panel),
    ORVANE_STARTUP_ROW(DriverStatusShown, set_windows_audio_auto),
    ORVANE_STARTUP_ROW(DriverStatusShown, detect_virtual_cables),
    ORVANE_STARTUP_ROW(DriverStatusShown, set_dark_mode),
    ORVANE_STARTUP_ROW(DriverStatusShown, set_ui_language),
    ORVANE_STARTUP_ROW(DriverStatusShown, finish_onboarding),
    ORVANE_STARTUP_ROW(AccountTimersStarted, refresh_account),
    ORVANE_STARTUP_ROW(VoicesBound, select_provider),
    ORVANE_STARTUP_ROW(VoicesBound, set_direction),
    ORVANE_STARTUP_ROW(VoicesBound, select_doubao_voice),
    ORVANE_STARTUP_ROW(VoicesBound, select_saved_voice),
    ORVANE_STARTUP_ROW(VoicesBound, save_api_key),
    ORVANE_STARTUP_ROW(VoicesBound, check_qwen_workspace),
    ORVANE_STARTUP_ROW(VenueInstalled, select_microphone),
    ORVANE_STARTUP_ROW(VenueInstalled, select_listen_source),
    ORVANE_STARTUP_ROW(VenueInstalled, select_translation_output),
    ORVANE_STARTUP_ROW(VenueInstalled, use_hifi_cable),
    ORVANE_STARTUP_ROW(VenueInstalled, select_recommended_source),
    ORVANE_STARTUP_ROW(DeviceTimersStarted, refresh_audio_devices),
    ORVANE_STARTUP_ROW(LateTimersStarted, toggle_translation),
    ORVANE_STARTUP_ROW(LateTimersStarted, stop_translation),
    ORVANE_STARTUP_ROW(LateTimersStarted, start_recharge),
    ORVANE_STARTUP_ROW(LateTimersStarted, reopen_browser),
    ORVANE_STARTUP_ROW(LateTimersStarted, open_usage_page),
    ORVANE_STARTUP_ROW(LateTimersStarted, open_api_key_guide),
    ORVANE_STARTUP_ROW(LateTimersStarted, cancel_sign_in),
    ORVANE_STARTUP_ROW(LateTimersStarted, start_google_sign_in),
    ORVANE_STARTUP_ROW(LateTimersStarted, load_sign_in_methods),
    ORVANE_STARTUP_ROW(LateTimersStarted, send_sign_in_sms_code),
    ORVANE_STARTUP_ROW(LateTimersStarted, verify_sign_in_sms_code),
    ORVANE_STARTUP_ROW(LateTimersStarted, cancel_binding),
    ORVANE_STARTUP_ROW(LateTimersStarted, start_google_binding),
    ORVANE_STARTUP_ROW(LateTimersStarted, begin_phone_binding),
    ORVANE_STARTUP_ROW(LateTimersStarted, send_binding_sms_code),
    ORVANE_STARTUP_ROW(LateTimersStarted, verify_binding_sms_code),
    ORVANE_STARTUP_ROW(LateTimersStarted, sync_account),
    ORVANE_STARTUP_ROW(LateTimersStarted, sign_out),
    ORVANE_STARTUP_ROW(LateTimersStarted, set_access_mode),
    ORVANE_STARTUP_ROW(LateTimersStarted, finish_configuration_guide),
};

#undef ORVANE_STARTUP_ROW

// The array takes its size from the rows, so adding or dropping one stops the build until this
// number is changed too. It does not notice a duplicated or misplaced row.
static_assert(kTable.size() == 53);

// The result is a view into the caller's text and must not outlive it. " +86 " has first = 1 and
// last = 3, which gives the 3 characters "+86".
std::string_view trim_spaces(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kSpace);
    // Blank or empty text ends here; going on would do arithmetic with npos.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::span<const StartupCallback> startup_callback_table() { return kTable; }

// Replacing an installer after its stage was registered changes only the map; the window keeps the
// earlier handler until the stage is registered again.
void StartupCallbacks::provide(ui::CallbackId id, Install install) { installers_[id] = std::move(install); }

void StartupCallbacks::register_stage(ui::MainWindow& window, CallbackStage stage) const {
    // Walks the table rather than the map, whose order is that of the ids and not of start-up.
    for (const StartupCallback& row : kTable) {
        if (row.stage != stage) continue;
        const auto installer = installers_.find(row.id);
        // A missing installer is not an error: the row is skipped and the observer is not told of
        // it.
        if (installer == installers_.end()) continue;
        installer->second(window);
        if (observe_) observe_(row);
    }
}

std::string format_phone_number(std::string_view number, std::string_view country_code) {
    std::string digits;
    for (const char c : trim_spaces(number)) {
        // Drops separators inside the number as well; any other character, letters included, is
        // kept.
        if (c != ' ' && c != '-') digits.push_back(c);
    }
    // Tested after the separators are gone. Such a number already carries its country code, so
    // `country_code` is ignored.
    if (digits.starts_with('+')) return digits;
    std::string code(trim_spaces(country_code));
    if (code.empty()) code = "+86";
    // With number "555-0123" and code "86", digits is "5550123", the code becomes "+86" and the
    // result is "+865550123".
    if (!code.starts_with('+')) code.insert(code.begin(), '+');
    return code + digits;
}

}  // namespace orvane
