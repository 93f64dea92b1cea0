#include "voices/voice_choices.hpp"

#include <array>
#include <string_view>

namespace orvane {
namespace {

struct Row {
    std::string_view chinese;
    std::string_view english;
    std::string_view value;
};

constexpr std::array<Row, 6> kQwenBuiltIn = {{
    {"系统音色 · Tina · 甜美温暖", "System · Tina · Sweet, warm", "Tina"},
    {"系统音色 · Serena · 温柔", "System · Serena · Gentle", "Serena"},
    {"系统音色 · Cindy · 台湾口音", "System · Cindy · Taiwanese accent", "Cindy"},
    {"系统音色 · Ethan · 阳光", "System · Ethan · Sunny", "Ethan"},
    {"系统音色 · Raymond · 清亮", "System · Raymond · Clear", "Raymond"},
    {"系统音色 · Harvey · 低沉温和", "System · Harvey · Deep, mild", "Harvey"},
}};

constexpr std::string_view kRealtimeChinese = "实时克隆输入声音";
constexpr std::string_view kRealtimeEnglish = "Clone input voice in real time";

constexpr std::array<Row, 3> kDoubaoRows = {{
    {kRealtimeChinese, kRealtimeEnglish, ""},
    {"系统音色 · VV · 女声", "System · VV · Female", "zh_female_vv_uranus_bigtts"},
    {"系统音色 · 京腔侃爷 · 男声", "System · Jingqiangkanye · Male", "zh_male_jingqiangkanye_emo_mars_bigtts"},
}};

std::string label_of(const Row& row, bool english) { return std::string(english ? row.english : row.chinese); }

}  // namespace

VoiceChoices build_voice_choices(const Settings& settings, bool english) {
    VoiceChoices choices;
    const std::size_t qwen_rows = kQwenBuiltIn.size() + 1 + settings.qwen_clones.size();
    choices.qwen_labels.reserve(qwen_rows);
    choices.qwen_values.reserve(qwen_rows);
    for (const Row& row : kQwenBuiltIn) {
        choices.qwen_labels.push_back(label_of(row, english));
        choices.qwen_values.emplace_back(row.value);
    }
    choices.qwen_labels.emplace_back(english ? kRealtimeEnglish : kRealtimeChinese);
    choices.qwen_values.emplace_back(kQwenRealtimeVoiceValue);
    const std::string_view saved_prefix = english ? "My saved voice" : "我的预先音色";
    for (auto entry = settings.qwen_clones.rbegin(); entry != settings.qwen_clones.rend(); ++entry) {
        std::string label;
        label.reserve(saved_prefix.size() + 4 + entry->name.size());
        label.append(saved_prefix).append(" · ").append(entry->name);
        choices.qwen_labels.push_back(std::move(label));
        choices.qwen_values.push_back(entry->voice.voice_id);
    }

    if (!settings.selected_qwen_clone.empty()) {
        choices.qwen_index = -1;
        for (std::size_t row = kFirstSavedQwenVoiceRow; row < choices.qwen_values.size(); ++row) {
            if (choices.qwen_values[row] == settings.selected_qwen_clone) {
                choices.qwen_index = static_cast<std::int32_t>(row);
                break;
            }
        }
    } else if (settings.qwen_realtime_clone) {
        choices.qwen_index = kQwenRealtimeVoiceRow;
    } else {
        choices.qwen_index = 0;
        for (std::size_t row = 0; row < kQwenBuiltIn.size(); ++row) {
            if (kQwenBuiltIn[row].value == settings.qwen_voice) choices.qwen_index = static_cast<std::int32_t>(row);
        }
    }
    choices.qwen_realtime = settings.qwen_realtime_clone && settings.selected_qwen_clone.empty();

    choices.doubao_index = 0;
    for (std::size_t row = 0; row < kDoubaoRows.size(); ++row) {
        choices.doubao_labels.push_back(label_of(kDoubaoRows[row], english));
        choices.doubao_values.emplace_back(kDoubaoRows[row].value);
        if (row > 0 && kDoubaoRows[row].value == settings.doubao_voice) {
            choices.doubao_index = static_cast<std::int32_t>(row);
        }
    }
    choices.doubao_realtime = choices.doubao_index == 0;
    return choices;
}

bool is_fixed_doubao_voice(std::string_view voice) {
    return !voice.empty() && (voice == kDoubaoRows[1].value || voice == kDoubaoRows[2].value);
}

const char* doubao_voice_row_value(int row) {
    if (row < 0 || row >= static_cast<int>(kDoubaoRows.size())) return nullptr;
    return kDoubaoRows[static_cast<std::size_t>(row)].value.data();
}

}  // namespace orvane
