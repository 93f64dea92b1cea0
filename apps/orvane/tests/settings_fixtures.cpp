/*
 * Builds two Settings values for tests: one with nearly every kind of content filled in, and one
 * that differs from a default-constructed Settings in two flags only. Both are returned by value,
 * so a test can change its copy without affecting another. Within the full value, voice ids,
 * scopes and slots recur across the lists and selections, so an edit to one of them has to be
 * carried through to the others.
 */
#include "settings_fixtures.hpp"

#include "orvane/providers/voice_validation.hpp"

namespace orvane::test {

Settings full_settings() {
    const std::string model(kQwenCloneTargetModel);
    // Used both in the clone list and in the QwenReady outcome below, which keeps the two records
    // identical.
    const QwenClonedVoice first_voice{"qwen-tts-vc-1", model, {QwenRegion::Intl, "ws-42"}, "2025-03-14 10:15:00"};

    Settings s;
    s.venue.input = "uid:venue-mic";
    s.venue.output = "default";
    s.venue.provider = "qwen";
    s.venue.source_language = "auto";
    s.venue.target_language = "ja";
    s.venue.multi_output = true;
    // The second entry pairs an empty device with a language, so an empty string has to survive
    // beside a filled one.
    s.venue.additional_outputs = {{"uid:hall-left", "ko"}, {"", "fr"}};
    s.venue.qwen_voice = "Ethan";
    s.venue.qwen_realtime_clone = false;
    // Names the second clone, while the top-level selection names the first, so mixing up the two
    // selections shows.
    s.venue.selected_qwen_clone = "qwen-tts-vc-2";
    s.direction = "en-zh";
    s.qwen_meeting_languages = QwenMeetingLanguages{"ja", "en", "en", "ja"};
    s.provider = "qwen";
    s.access_mode = "personal_key";
    s.translation_node = NodePreference::Singapore;
    s.access_mode_user_selected = true;
    s.qwen_region = "intl";
    s.qwen_workspace_id = "ws-42";
    s.qwen_voice = "Serena";
    s.qwen_realtime_clone = false;
    s.doubao_voice = "zh_female_vv_uranus_bigtts";
    s.qwen_clones = {
        {"我的声音", first_voice},
        {"Second", {"qwen-tts-vc-2", model, {QwenRegion::Beijing, ""}, std::nullopt}},
    };
    // 4294967295 is the largest 32-bit unsigned value, so a signed 32-bit field could not carry
    // it. The second voice also leaves its last optional value absent.
    s.doubao_clones = {
        {"Prepaid voice",
         {DoubaoVoiceSlot::prepaid("S_abc1"), "S_abc1", DoubaoVoiceState::Active, 5, 1741947300000},
         true},
        {"Postpaid voice",
         {DoubaoVoiceSlot::postpaid("myvoice01"), "S_post9", DoubaoVoiceState::Ready, 4294967295u, std::nullopt},
         false},
    };
    // Covers a ready Qwen voice, a Doubao state with and without its optional numbers, a rejection
    // and an unknown outcome. The name with spaces at both ends reveals trimming, and
    // 9223372036854775807 is the largest signed 64-bit value.
    s.voice_creations = {
        {"8f0e1c2a-4b5d-4e6f-8a9b-0c1d2e3f4a5b", 1741947000000, " My voice ",
         CreationTarget{CreationTarget::Qwen{{QwenRegion::Intl, "ws-42"}, "myvoice"}},
         CreationOutcome{CreationOutcome::QwenReady{first_voice}}, false},
        {"0b7c6d5e-1f2a-4b3c-9d4e-5f6a7b8c9d0e", 1741947100000, "Doubao",
         CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::prepaid("S_abc1")}},
         CreationOutcome{CreationOutcome::Doubao{{"S_abc1", DoubaoVoiceState::Training, 5u, 9u, 9223372036854775807u}}},
         true},
        // The same attempt id twice: both receipts are kept, in order.
        {"0b7c6d5e-1f2a-4b3c-9d4e-5f6a7b8c9d0e", 1741947200000, "Rejected",
         CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::postpaid("myvoice01")}},
         CreationOutcome{CreationOutcome::Rejected{}}, false},
        {"3c2b1a09-8f7e-4d6c-ab5a-493827160504", 0, "Lost",
         CreationTarget{CreationTarget::Qwen{{QwenRegion::Beijing, ""}, "lost_1"}},
         CreationOutcome{CreationOutcome::Unknown{}}, true},
        {"4d3c2b1a-0f9e-4d8c-bb7a-6f5e4d3c2b1a", 1741947400000, "Sparse",
         CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::prepaid("S_sparse")}},
         CreationOutcome{CreationOutcome::Doubao{
             {"S_sparse", DoubaoVoiceState::NotFound, std::nullopt, std::nullopt, std::nullopt}}},
         false},
    };
    // Both selections must match an id in the clone lists above.
    s.selected_qwen_clone = "qwen-tts-vc-1";
    s.selected_doubao_clone = "S_abc1";
    s.mic_source = "uid:{0.0.1.00000000}.{mic}";
    s.listen_source = "meeting-bus";
    // In memory this holds two quotes, one backslash and a real tab, characters that JSON text
    // must escape.
    s.listen_output = "uid:speakers \"front\" \\ left\ttab";
    s.speaker_volume = 80;
    s.listen_source_user_selected = true;
    s.hifi_recommendation_dismissed = true;
    s.windows_hifi_default_applied = true;
    s.windows_meeting_speaker_default_applied = false;
    s.windows_cables_verified = "cables-v1";
    s.speak_monitor_enabled = false;
    s.speak_monitor_volume = 40;
    s.ui_language = "zh";
    s.dark_mode = true;
    s.onboarding_complete = true;
    s.configuration_coach_complete = false;
    // These strings are assigned by position, so their order matters; the last one is left empty.
    s.windows_audio = {"{0.0.0.00000000}.{render-speak}", "{0.0.1.00000000}.{capture-speak}",
                       "{0.0.0.00000000}.{render-listen}", ""};
    s.windows_audio_auto = true;
    return s;
}

Settings read_baseline() {
    Settings s;
    s.onboarding_complete = true;
    s.configuration_coach_complete = true;
    return s;
}

}  // namespace orvane::test
