/*
 * Turns the Chinese labels of device choices and the kinds of listen source into text for the
 * chosen interface language. Both functions build a new string and keep no state.
 */
#include "startup/device_labels.hpp"

#include <variant>

#include <fmt/format.h>

#include "orvane/ui/runtime_text.hpp"
#include "workers/source_choices.hpp"

namespace orvane {
namespace {

// Serves both as the text to match and as the Chinese output, so it must equal the label the
// choice lists carry, byte for byte.
constexpr std::string_view kOff = "关闭";

}  // namespace

std::string localize_device_label(std::string_view label, bool english) {
    if (label == kOff) return english ? "Off" : std::string(kOff);
    // The prefixes include the separator, so a device whose own name merely begins with "系统默认"
    // falls through and keeps its name.
    if (label == "系统默认" || label == "系统默认（未找到扬声器）" || label.starts_with("系统默认 · ") ||
        label.starts_with("设备未连接 · ")) {
        return ui::localize_runtime_text_default(label, english);
    }
    return std::string(label);
}

std::string listen_source_label(const audio_sources::AudioSource& source, bool english, bool meeting_bus_listed) {
    using namespace audio_sources;
    // A local struct cannot use the function's parameters, so they are handed in as members.
    // `std::visit` needs an overload for every alternative, so a new kind of source fails to
    // compile until it gets a label here.
    struct Label {
        const AudioSource& source;
        bool english;
        bool listed;
        std::string operator()(const OffSource&) const { return english ? "Off" : std::string(kOff); }
        std::string operator()(const MeetingBusSource&) const {
            if (listed) return english ? "Meeting speakers · Hi-Fi Cable (recommended)" : "会议扬声器 · Hi-Fi Cable（推荐）";
            return english ? "Meeting speakers · Hi-Fi Cable (not ready)" : "会议扬声器 · Hi-Fi Cable（未就绪）";
        }
        std::string operator()(const SystemSource&) const {
            return english ? "System audio (all apps)" : "系统声音（所有应用）";
        }
        // The label helper takes the whole source, not the visited alternative, which is why
        // `source` is a member.
        std::string operator()(const RunningAppSource&) const { return workers::audio_source_label(source); }
        std::string operator()(const StoppedAppSource& app) const {
            return english ? fmt::format("App not running · {}", app.exe) : fmt::format("应用未运行 · {}", app.exe);
        }
    };
    return std::visit(Label{source, english, meeting_bus_listed}, source.value);
}

}  // namespace orvane
