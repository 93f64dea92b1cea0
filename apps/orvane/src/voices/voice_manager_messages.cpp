#include "voices/voice_manager_messages.hpp"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace orvane {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

constexpr Pair kMetadataFallback{"返回的音色元数据无效，请重新查询状态。",
                                 "The returned voice metadata is invalid. Check its status again."};
constexpr Pair kQueryStartFailed{"无法启动音色查询，请重试", "Could not start the voice query. Try again."};

constexpr std::array<Pair, 9> kStaticTexts{{
    {"已保存的音色不可用，请重新选择", "The saved voice is unavailable; choose another voice"},
    {"翻译中不能更改音色，请先停止翻译", "Stop translation before changing voices."},
    {"音色的模型、地域或业务空间与当前配置不一致",
     "The voice model, region or workspace does not match your translation settings."},
    {"音色设置保存失败，请重试", "Could not save voice settings. Try again."},
    kQueryStartFailed,
    {"请先在翻译设置中配置这个服务的 API key。", "Configure this service's API key in translation settings first."},
    {"请确认后付费音色的首次使用费用", "Confirm the first-use cost for this postpaid voice."},
    {"音色尚未就绪，请查询创建状态", "The voice is not ready. Check its creation status."},
    {"返回的音色元数据无效", "The returned voice metadata is invalid. Check its status again."},
}};

std::string pick_message(const Pair& pair, bool english) { return std::string(english ? pair.second : pair.first); }

}  // namespace

std::string voice_manager_message_text(const VoiceManagerMessage& message, bool english) {
    using M = VoiceManagerMessage;
    return std::visit(
        [english](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, M::Static>) {
                for (const Pair& pair : kStaticTexts) {
                    if (pair.first == value.chinese) return pick_message(pair, english);
                }
                return pick_message(kMetadataFallback, english);
            } else if constexpr (std::is_same_v<T, M::MissingKey>) {
                return pick_message(kStaticTexts[5], english);
            } else if constexpr (std::is_same_v<T, M::WorkerFailed>) {
                if (value.detail == "voice query worker stopped" ||
                    value.detail == "cannot initialize voice enrollment client" ||
                    value.detail == "cannot initialize voice query runtime") {
                    return pick_message(kQueryStartFailed, english);
                }
                return pick_message({"请检查音色 ID，以及翻译设置中的 API key 和业务空间。",
                             "Check the voice ID, API key and workspace in translation settings."},
                            english);
            } else if constexpr (std::is_same_v<T, M::Network>) {
                if (value.timed_out) {
                    return pick_message({"音色查询超时，请检查网络连接后重试。",
                                 "The voice query timed out. Check your connection and try again."},
                                english);
                }
                return pick_message({"无法连接音色服务，请检查网络连接。",
                             "Could not connect to the voice service. Check your connection."},
                            english);
            } else if constexpr (std::is_same_v<T, M::Http>) {
                const std::string code = value.code ? fmt::format(", code {}", *value.code) : std::string();
                return english ? fmt::format("Voice query failed (HTTP {}{}).", value.status, code)
                               : fmt::format("音色查询失败（HTTP {}{}）。", value.status, code);
            } else {
                return pick_message({"音色服务返回的元数据无效，请重新查询状态。",
                             "The voice service returned invalid metadata. Check its status again."},
                            english);
            }
        },
        message.value);
}

}  // namespace orvane
