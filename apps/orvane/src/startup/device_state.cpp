#include "startup/device_state.hpp"

#include "orvane/core/panic.hpp"

namespace orvane {
namespace {

template <class T>
const T& entry_at(const std::vector<T>& list, std::size_t index, std::string_view what) {
    if (index >= list.size()) panic(fmt::format("{} index {} outside a list of {}", what, index, list.size()));
    return list[index];
}

}  // namespace

bool is_present_microphone(const CaptureSourceSelector& choice) {
    return std::holds_alternative<CaptureSourceSelector::Device>(choice.value);
}

bool taps_audio(const AudioSource& source) {
    return std::holds_alternative<audio_sources::MeetingBusSource>(source.value) ||
           std::holds_alternative<audio_sources::SystemSource>(source.value) ||
           std::holds_alternative<audio_sources::RunningAppSource>(source.value);
}

bool is_meeting_bus(const AudioSource& source) {
    return std::holds_alternative<audio_sources::MeetingBusSource>(source.value);
}

const CaptureSourceSelector& AudioDeviceChoices::microphone() const {
    return entry_at(microphones, microphone_index, "microphone");
}

const AudioSource& AudioDeviceChoices::listen_source() const {
    return entry_at(listen_sources, listen_source_index, "listen source");
}

const OutputChoice& AudioDeviceChoices::translation_output() const {
    return entry_at(translation_outputs, translation_output_index, "translation output");
}

}  // namespace orvane

namespace orvane {

std::vector<OutputChoice> output_device_choices(const std::vector<OutputChoice>& devices,
                                                const std::optional<std::string>& default_id) {
    std::vector<OutputChoice> choices;
    choices.reserve(devices.size() + 1);
    std::string label = "系统默认（未找到扬声器）";
    if (default_id) {
        for (const OutputChoice& device : devices) {
            if (device.id == *default_id) {
                label = "系统默认 · " + device.name;
                break;
            }
        }
    }
    choices.push_back(OutputChoice{"", std::move(label)});
    for (const OutputChoice& device : devices) choices.push_back(device);
    return choices;
}

std::size_t find_output_device_index(std::vector<OutputChoice>& list, std::string_view stored) {
    if (stored == "default") return 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].preference() == stored) return i;
    }
    if (stored.starts_with("uid:") && stored.size() > 4) {
        const std::string id(stored.substr(4));
        list.push_back(OutputChoice{id, "设备未连接 · " + id});
        return list.size() - 1;
    }
    return 0;
}

}  // namespace orvane
