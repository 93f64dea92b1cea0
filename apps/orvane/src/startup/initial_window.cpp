/*
 * Turns the stored settings, the audio devices and the provider keys into the main window's first
 * values. Small functions map stored texts to list rows, and the push functions write the results.
 * Their order matters because some read back what an earlier one wrote: the device values need the
 * English flag, the key values need the workspace from the settings, and the last step asks
 * whether a sign-in is still required.
 */
#include "startup/initial_window.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "orvane/core/log.hpp"
#include "orvane/platform/config_dir.hpp"
#include "bindings/fault_texts.hpp"
#include "orvane/platform/path_text.hpp"
#include "startup/device_watch.hpp"
#include "startup/status_texts.hpp"

namespace orvane {

// The match is exact: "EN", "en-US" or an empty text all leave the interface in Chinese.
bool english_interface(const Settings& settings) { return settings.ui_language == "en"; }

bool is_startup_file_notice(std::string_view notice) {
    // Only the opening words are compared, so the rest of the notice may vary; a notice reworded
    // at its start would no longer be recognised here.
    return notice.starts_with("设置文件无法读取，已改用默认设置") || is_credentials_unreadable_notice(notice);
}

// push_key_values repeats this mapping inline, so a change to one needs the same change in the
// other.
int startup_provider_index(const Settings& settings) { return settings.provider == "qwen" ? 3 : 0; }

// The row of the voice a Doubao session speaks with: one of the two built-in voices, else the
// live clone of the input voice (row 0), which is also what an id of no row gets, as the voice
// choices publish it later.
int startup_doubao_voice_index(const Settings& settings) {
    if (settings.doubao_voice == "zh_female_vv_uranus_bigtts") return 1;
    if (settings.doubao_voice == "zh_male_jingqiangkanye_emo_mars_bigtts") return 2;
    return 0;
}

// Index 0 is "zh-en": the window's direction list shows 0 as 中文 → English and the direction
// handler saves index 0 as "zh-en", so the stored direction comes back unchanged at every start
// (reading "zh-en" as 1 would flip it each time the program starts).
int startup_direction_index(const Settings& settings) { return settings.direction == "zh-en" ? 0 : 1; }

int startup_translation_node_index(const Settings& settings) {
    // The enumerator values are used directly as list rows, so reordering the enum would select
    // the wrong node.
    return static_cast<int>(settings.translation_node);
}

void push_first_window_values(ui::MainWindow& window, const Settings& settings, bool virtual_mic_ready,
                              const std::filesystem::path& settings_file, const std::vector<AudioEndpoint>& endpoints) {
    const bool english = english_interface(settings);
    window.set_windows_platform(true);
    window.set_macos_platform(false);
    window.set_system_font_family(ui::system_ui_font_family());
    window.set_settings_file_path(platform::path_text(settings_file));
    window.set_listen_via_meeting_bus(settings.listen_source == "meeting-bus");
    show_speaker_route_label(window, settings.windows_audio, english, endpoints);
    // The flag is the reverse of the argument: it is set when the virtual microphone is not ready.
    window.set_virtual_devices_missing(!virtual_mic_ready);
    ui::set_theme_dark(window, settings.dark_mode);
    // push_device_values reads this flag back from the window, so it has to be set before that
    // step.
    window.set_english_ui(english);
    if (english) {
        // A failure is only logged; start-up goes on and the English flag set above stays on.
        if (auto selected = window.select_ui_translation(true); !selected) {
            log_linef(LogStream::Err, "ORVANE_UI", "English translation unavailable: {}", selected.error().display());
        }
    }
    window.set_onboarding_visible(!settings.onboarding_complete);
}

void push_service_values(ui::MainWindow& window, const Settings& settings, const ui::StartupTexts& texts,
                         const std::vector<std::string>& input_labels, std::string_view output_label) {
    ui::apply_static_ui_texts(window, texts);
    window.set_provider_index(startup_provider_index(settings));
    window.set_qwen_voice_index(qwen_preset_voice_index(settings.qwen_voice));
    window.set_doubao_voice_index(startup_doubao_voice_index(settings));
    window.set_direction_index(startup_direction_index(settings));
    window.set_qwen_workspace(settings.qwen_workspace_id);
    // Inputs "A" and "B" give "麦克风 A / B"; an empty list leaves just the prefix.
    // push_readiness_values later puts the chosen microphone's name in its place.
    window.set_microphone_name(fmt::format("麦克风 {}", fmt::join(input_labels, " / ")));
    window.set_translation_output_name(fmt::format("译语输出 {}", output_label));
}

void push_device_values(ui::MainWindow& window, const AudioDeviceChoices& choices,
                        std::optional<std::uint64_t> queued_ms) {
    show_audio_devices_in_ui(window, choices);
    // The language comes from the window, not from the settings, which is why
    // push_first_window_values must have run.
    window.set_translation_audio_queue_text(
        queued_audio_status_text(choices.virtual_mic_ready, queued_ms, window.get_english_ui()));
}

void push_readiness_values(ui::MainWindow& window, const AudioDeviceChoices& choices,
                           const std::optional<std::string>& route_problem,
                           const std::optional<IoError>& routes_save_failure) {
    window.set_microphone_name(fmt::format("输入 {}", workers::capture_source_label(choices.microphone())));
    const bool ready = choices.any_direction_ready();
    window.set_any_direction_ready(ready);
    // The notices below share one line and each write replaces the last, so their order is their
    // priority: a route problem takes the place of the missing-audio notice.
    if (!ready) window.set_notice_text(kNoUsableAudioNotice);
    if (route_problem) window.set_notice_text(fmt::format("Windows 虚拟声卡配置不可用：{}", *route_problem));
    // Must stay last: the new text is built from the notice standing in the window at this moment,
    // including one set just above.
    if (routes_save_failure) window.set_notice_text(settings_not_saved_notice(window.get_notice_text(), *routes_save_failure));
}

void push_speaker_volume(ui::MainWindow& window, const Settings& settings) {
    window.set_speaker_volume(static_cast<int>(settings.speaker_volume));
}

void push_translation_node(ui::MainWindow& window, const Settings& settings) {
    window.set_translation_node_index(startup_translation_node_index(settings));
}

void push_key_values(ui::MainWindow& window, const Settings& settings, const ProviderKeys& keys,
                     bool account_client, bool sign_in_restoring, std::string_view venue_setup_hint) {
    // A workspace from the settings wins, and the one from the keys only fills a gap. This relies
    // on push_service_values having written the settings' value; run earlier, this would see an
    // empty field and its value would then be overwritten.
    if (window.get_qwen_workspace().empty() && keys.qwen_workspace_id) {
        window.set_qwen_workspace(*keys.qwen_workspace_id);
    }
    window.set_service_rows(configured_key_flags(keys));
    // Only the selected service counts: with "qwen" chosen, a key for the other service alone
    // still shows as not configured.
    const bool present = provider_key_present(keys, settings.provider == "qwen" ? 3 : 0);
    window.set_personal_key_configured(present);
    window.set_api_key_status_text(present ? "已配置密钥" : "未配置密钥");
    // Set whatever the account state is, so finish_startup_values loads the sign-in methods unless
    // something clears the flag in between.
    window.set_sign_in_required(true);
    window.set_account_service_available(account_client);
    window.set_sign_in_restoring(sign_in_restoring);
    window.set_venue_setup_hint(venue_setup_hint);
}

void finish_startup_values(ui::MainWindow& window) {
    // Written before the callback is invoked, so the idle text cannot cover a status that the
    // callback sets.
    window.set_status_text(kIdleStatusText);
    // The flag is read back from the window, so a sign-in completed since push_key_values skips
    // the loading.
    if (window.get_sign_in_required()) window.invoke_load_sign_in_methods();
}

}  // namespace orvane
