// Pure checks on stored cloned voices beyond the record members, and the fixed names they use.
#pragma once

#include <string_view>

#include "orvane/core/result.hpp"
#include "orvane/providers/voice_enrollment_error.hpp"
#include "orvane/providers/voice_records.hpp"

namespace orvane {

// The only model a cloned Qwen voice may be used with.
inline constexpr std::string_view kQwenCloneTargetModel = "qwen3.8-livetranslate-flash-realtime";

// The workspace rule alone: empty passes; otherwise at most 63 bytes of 'a'..'z', '0'..'9' and
// '-', neither first nor last '-'. Failure is "invalid qwen voice workspace".
Status<VoiceEnrollmentError> validate_qwen_workspace_id(std::string_view workspace_id);

// True exactly for the built-in Qwen voices "Tina", "Serena", "Cindy", "Ethan", "Raymond",
// "Harvey" (whole text, letter case included).
bool is_qwen_preset_voice(std::string_view name);

// True for the speaker ids a clone may never use: "custom_speaker_id" and the two built-in
// Doubao voices.
bool is_reserved_doubao_speaker_id(std::string_view id);

}  // namespace orvane
