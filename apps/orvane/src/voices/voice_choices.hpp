// What the two voice pickers offer (built-in voices, realtime cloning of the input voice, the
// saved Qwen clones), the value stored for each row and the row in force. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.hpp"

namespace orvane {

inline constexpr char kQwenRealtimeVoiceValue[] = "@realtime";
inline constexpr int kQwenRealtimeVoiceRow = 6;
inline constexpr int kFirstSavedQwenVoiceRow = 7;

struct VoiceChoices {
    std::vector<std::string> qwen_labels;
    std::vector<std::string> qwen_values;  // same length and order as the labels
    std::int32_t qwen_index = 0;           // -1: the chosen saved clone is gone
    bool qwen_realtime = false;            // realtime cloning is the Qwen choice
    std::vector<std::string> doubao_labels;
    std::vector<std::string> doubao_values;
    std::int32_t doubao_index = 0;
    bool doubao_realtime = false;  // `doubao_voice` is not one of the two fixed voices

    friend bool operator==(const VoiceChoices&, const VoiceChoices&) = default;
};

// Qwen rows: the six built-in voices, the realtime clone ("@realtime"), then one row per saved
// clone, the most recently added first, valued by its voice id. Doubao rows: the realtime clone
// (""), then the two fixed voices. Labels in English when `english`, else Chinese.
//
// Qwen index: with a saved clone chosen, that clone's row (-1 when no saved clone has the id);
// else 6 with realtime cloning on; else the built-in voice's row (0 for an unknown name).
// Doubao index: the fixed voice's row, and row 0 (realtime) for any other text.
VoiceChoices build_voice_choices(const Settings& settings, bool english);

// One of the two fixed Doubao voices (rows 1 and 2), compared byte for byte. Any other stored
// text means the realtime clone of the input voice.
bool is_fixed_doubao_voice(std::string_view voice);

// The value of Doubao picker row 0, 1 or 2.
const char* doubao_voice_row_value(int row);

}  // namespace orvane
