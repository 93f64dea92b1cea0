// The one record of the user's choices, stored as settings.toml, and its TOML form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/voice_records.hpp"
#include "settings/meeting_languages_record.hpp"
#include "settings/toml_read_error.hpp"
#include "settings/toml_writer.hpp"
#include "settings/venue_records.hpp"
#include "settings/voice_receipts.hpp"

namespace orvane {

// The stored translation node choice. Append only, never reorder.
enum class NodePreference : std::uint8_t { Auto = 0, Shanghai = 1, Singapore = 2 };

// "auto", "shanghai" or "singapore".
std::string_view node_preference_name(NodePreference preference);

// Every field with its default; field order is the order of the keys in settings.toml.
// A plain value: copying it copies every list and nested record.
struct Settings {
    VenueSettings venue;
    std::string direction = "zh-en";
    std::optional<QwenMeetingLanguages> qwen_meeting_languages;
    std::string provider = "doubao";
    std::string access_mode = "managed";
    NodePreference translation_node = NodePreference::Auto;
    bool access_mode_user_selected = false;
    std::string qwen_region = "beijing";  // any text but "intl" means Beijing
    std::string qwen_workspace_id;
    std::string qwen_voice = "Tina";
    bool qwen_realtime_clone = true;
    std::string doubao_voice;  // empty: the realtime clone of the input voice
    std::vector<SavedQwenVoice> qwen_clones;
    std::vector<SavedDoubaoVoice> doubao_clones;
    std::vector<CreationReceipt> voice_creations;
    std::string selected_qwen_clone;
    std::string selected_doubao_clone;
    std::string mic_source = "default";
    std::string listen_source = "system";
    std::string listen_output = "default";
    std::uint32_t speaker_volume = 100;  // percent, 0 to 100
    bool listen_source_user_selected = false;
    bool hifi_recommendation_dismissed = false;
    bool windows_hifi_default_applied = false;
    bool windows_meeting_speaker_default_applied = false;
    std::string windows_cables_verified;
    bool speak_monitor_enabled = true;
    std::uint8_t speak_monitor_volume = 15;  // percent, 0 to 100 after a load
    std::string ui_language = "en";
    bool dark_mode = false;
    bool onboarding_complete = false;
    bool configuration_coach_complete = false;
    WindowsAudioRoutes windows_audio;
    bool windows_audio_auto = false;

    static Settings defaults() { return Settings{}; }
    // The copy a handler edits, saves and then swaps in.
    Settings clone() const { return *this; }

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The document text of settings.toml. Fails only for a value TOML cannot hold: a time stamp of
// 2^63 ms or more in a voice record ("out-of-range value for u64"), or a text that is not UTF-8.
Result<std::string, toml_out::WriteError> settings_to_toml(const Settings& settings);

// Reads settings.toml text by the reading rules alone: unknown keys skipped, missing keys from
// the defaults, `speaker_volume` limited to 0..100, any bad value failing the whole read. The
// corrections of a load (volumes, receipts, key-presence rules, workspace id) are
// load_settings' own. Error texts name the position and the key, never a text value.
Result<Settings, toml_in::ReadError> settings_from_toml_text(std::string_view text);

}  // namespace orvane
