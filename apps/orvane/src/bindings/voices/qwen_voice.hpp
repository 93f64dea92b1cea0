// The voice a translation session speaks with, read from the stored voice choice. Pure: the
// engine loop and the venue call it from their own threads with copies of the records.
#pragma once

#include <optional>
#include <string>

#include "orvane/api/provider_kind.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "orvane/providers/session.hpp"
#include "orvane/providers/voice_records.hpp"
#include "settings/settings.hpp"

namespace orvane {

// What a session of one service uses. Fields of other services stay absent (false).
struct VoiceSelection {
    // Doubao: one of the two fixed voices, or the empty text (the service's own default,
    // realtime cloning of the input voice) for any other stored text.
    std::optional<std::string> doubao_voice;
    // Qwen: the built-in voice name as stored.
    std::optional<std::string> qwen_voice;
    bool qwen_realtime_clone = false;
    std::optional<QwenRegion> qwen_region;
    // Qwen with a saved clone chosen: that clone.
    std::optional<QwenClonedVoice> qwen_clone;

    friend bool operator==(const VoiceSelection&, const VoiceSelection&) = default;
};

// Errors (plain English): "qwen voice modes cannot be combined" (realtime clone and a saved
// clone both chosen), "saved qwen clone is missing; choose a voice in audio settings", or the
// scope check's own text when the saved clone belongs to another region, workspace or model.
// Gemini and OpenAI get the empty selection.
Result<VoiceSelection, std::string> resolve_qwen_voice(ProviderKind service, const Settings& settings,
                                                       const ProviderKeys& keys);

// The session options that carry `voice`.
SessionOptions session_options_of(VoiceSelection voice);

}  // namespace orvane
