#include "startup/device_state.hpp"

#include "orvane/core/panic.hpp"
#include "startup/listen_audio.hpp"
#include "workers/source_choices.hpp"

namespace orvane {
namespace {

template <class T>
const T& entry_at(const std::vector<T>& list, std::size_t index, std::string_view what) {
    if (index >= list.size()) panic(fmt::format("{} index {} outside a list of {}", what, index, list.size()));
    return list[index];
}

}  // namespace

// The entries are the choices of the source lists, so their texts and lookups are those rules.
std::string MicrophoneChoice::key() const { return workers::capture_source_key(startup::capture_source_of(*this)); }

std::optional<std::string> MicrophoneChoice::follower_key() const {
    return workers::capture_source_uid_key(startup::capture_source_of(*this));
}

std::string MicrophoneChoice::label() const { return workers::capture_source_label(startup::capture_source_of(*this)); }

const MicrophoneChoice& AudioDeviceChoices::microphone() const {
    return entry_at(microphones, microphone_index, "microphone");
}

const ListenSourceChoice& AudioDeviceChoices::listen_source() const {
    return entry_at(listen_sources, listen_source_index, "listen source");
}

const OutputChoice& AudioDeviceChoices::translation_output() const {
    return entry_at(translation_outputs, translation_output_index, "translation output");
}

}  // namespace orvane

namespace orvane {

std::size_t resolve_microphone(std::vector<MicrophoneChoice>& list, std::string_view stored,
                               const std::optional<std::string>& default_uid) {
    std::vector<workers::CaptureSourceSelector> sources;
    sources.reserve(list.size());
    for (const MicrophoneChoice& choice : list) sources.push_back(startup::capture_source_of(choice));
    const std::size_t index = workers::capture_source_index(sources, stored, default_uid);
    // A placeholder the lookup appended joins the list as well.
    for (std::size_t i = list.size(); i < sources.size(); ++i) list.push_back(startup::microphone_choice(sources[i]));
    return index;
}

std::size_t resolve_listen_source(std::vector<ListenSourceChoice>& list, std::string_view stored) {
    std::vector<workers::AudioSource> sources;
    sources.reserve(list.size());
    for (const ListenSourceChoice& choice : list) sources.push_back(startup::audio_source_of(choice));
    const std::size_t index = workers::audio_source_index(sources, stored);
    for (std::size_t i = list.size(); i < sources.size(); ++i) list.push_back(startup::listen_source_choice(sources[i]));
    return index;
}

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
