// The stored cloned voices of Qwen and Doubao. Plain values: the settings file keeps them
// (its TOML form lives with the settings code) and the checks below decide whether one may be
// used. Reading a record never checks it; a stored voice is checked where it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvane/core/result.hpp"
#include "orvane/providers/voice_enrollment_error.hpp"

namespace orvane {

// Append only, never reorder: the numbers are the stored variant indexes.
enum class QwenRegion : std::uint8_t {
    Intl = 0,     // "intl", service region "ap-southeast-1"
    Beijing = 1,  // "beijing", service region "cn-beijing"
};

// "intl" or "beijing": the name written in settings.toml.
std::string_view qwen_region_name(QwenRegion region);
// "ap-southeast-1" or "cn-beijing".
std::string_view qwen_region_service_name(QwenRegion region);
// The rule every reader of the `qwen_region` setting applies: exactly "intl" is the
// international region, any other text Beijing.
QwenRegion qwen_region_from_setting(std::string_view text);

// Where a Qwen voice lives at the service.
struct QwenVoiceScope {
    QwenRegion region = QwenRegion::Beijing;
    std::string workspace_id;  // empty: the region's public endpoint

    friend bool operator==(const QwenVoiceScope&, const QwenVoiceScope&) = default;
};

struct QwenClonedVoice {
    std::string voice_id;
    std::string target_model;
    QwenVoiceScope scope;
    std::optional<std::string> created_at;

    // May this voice be used with the configured region and workspace? Checks, in order: both
    // workspace ids ("invalid qwen voice workspace"), the voice id ("invalid qwen cloned voice
    // id"), the model ("qwen cloned voice model does not match"), the scope ("qwen cloned voice
    // workspace or region does not match"). Pure.
    Status<VoiceEnrollmentError> validate_for_scope(const QwenVoiceScope& current) const;

    friend bool operator==(const QwenClonedVoice&, const QwenClonedVoice&) = default;
};

// One entry of the settings list `qwen_clones`.
struct SavedQwenVoice {
    std::string name;
    QwenClonedVoice voice;

    friend bool operator==(const SavedQwenVoice&, const SavedQwenVoice&) = default;
};

// The Doubao account slot a cloned voice occupies.
struct DoubaoVoiceSlot {
    // Append only, never reorder: the numbers are the stored variant indexes.
    enum class Kind : std::uint8_t {
        Prepaid = 0,   // a slot bought in advance; its text is `speaker_id`
        Postpaid = 1,  // a pay-per-use custom speaker; its text is `custom_speaker_id`
    };

    Kind kind = Kind::Prepaid;
    std::string id;  // the slot id: speaker_id or custom_speaker_id by kind

    static DoubaoVoiceSlot prepaid(std::string speaker_id) { return {Kind::Prepaid, std::move(speaker_id)}; }
    static DoubaoVoiceSlot postpaid(std::string custom_speaker_id) {
        return {Kind::Postpaid, std::move(custom_speaker_id)};
    }

    // The slot id rules; failure is "invalid doubao clone slot id". Pure.
    Status<VoiceEnrollmentError> validate() const;

    friend bool operator==(const DoubaoVoiceSlot&, const DoubaoVoiceSlot&) = default;
};

// "Prepaid" or "Postpaid".
std::string_view doubao_slot_kind_name(DoubaoVoiceSlot::Kind kind);
// "speaker_id" or "custom_speaker_id": the key of the slot's text.
std::string_view doubao_slot_id_key(DoubaoVoiceSlot::Kind kind);

// The training state Doubao reports. Append only, never reorder: the numbers are the
// service's status integers.
enum class DoubaoVoiceState : std::uint8_t {
    NotFound = 0,
    Training = 1,
    Ready = 2,
    Failed = 3,
    Active = 4,
};

// "NotFound", "Training", "Ready", "Failed" or "Active".
std::string_view doubao_voice_state_name(DoubaoVoiceState state);

struct DoubaoClonedVoice {
    DoubaoVoiceSlot slot;
    std::string speaker_id;
    DoubaoVoiceState state = DoubaoVoiceState::NotFound;
    std::uint32_t model_type = 0;
    std::optional<std::uint64_t> created_at_ms;

    // May this voice be put into a translation session? Checks, in order: the slot, the state
    // and model type ("doubao clone is not ready for translation"), the speaker id ("invalid
    // doubao cloned speaker id"), and for a prepaid slot that the slot holds this speaker
    // ("doubao cloned speaker does not match its slot"). Pure.
    Status<VoiceEnrollmentError> validate_for_translation() const;

    friend bool operator==(const DoubaoClonedVoice&, const DoubaoClonedVoice&) = default;
};

// One entry of the settings list `doubao_clones`.
struct SavedDoubaoVoice {
    std::string name;
    DoubaoClonedVoice voice;
    // The user confirmed the use of this voice (a postpaid voice's first use incurs a fee).
    bool usage_approved = false;

    friend bool operator==(const SavedDoubaoVoice&, const SavedDoubaoVoice&) = default;
};

}  // namespace orvane
