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

std::string MicrophoneChoice::key() const {
    switch (kind) {
        case Kind::Off: return "off";
        case Kind::Device:
        case Kind::MissingUid: return "uid:" + uid;
        case Kind::MissingDevice: return "device:" + name;
    }
    return "off";
}

std::optional<std::string> MicrophoneChoice::follower_key() const {
    if (kind != Kind::Device) return std::nullopt;
    return "uid:" + uid;
}

std::string MicrophoneChoice::label() const {
    switch (kind) {
        case Kind::Off: return "关闭";
        case Kind::Device: return name;
        case Kind::MissingUid: return "设备未连接 · " + uid;
        case Kind::MissingDevice: return "设备未连接 · " + name;
    }
    return {};
}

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
    const auto position_of = [&list](const auto& matches) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (matches(list[i])) return i;
        }
        return std::nullopt;
    };
    if (stored == "default") {
        if (!default_uid) return 0;
        return position_of([&](const MicrophoneChoice& c) { return c.present() && c.uid == *default_uid; }).value_or(0);
    }
    if (stored == "off") return 0;
    if (auto found = position_of([&](const MicrophoneChoice& c) { return c.key() == stored; })) return *found;
    if (stored.starts_with("uid:")) {
        list.push_back(MicrophoneChoice{MicrophoneChoice::Kind::MissingUid, std::string(stored.substr(4)), ""});
        return list.size() - 1;
    }
    if (stored.starts_with("device:")) {
        const std::string_view name = stored.substr(7);
        std::optional<std::size_t> only;
        std::size_t matches = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].present() && list[i].name == name) {
                only = i;
                ++matches;
            }
        }
        if (matches == 1) return *only;
        list.push_back(MicrophoneChoice{MicrophoneChoice::Kind::MissingDevice, "", std::string(name)});
        return list.size() - 1;
    }
    return 0;
}

std::size_t resolve_listen_source(std::vector<ListenSourceChoice>& list, std::string_view stored) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].key == stored) return i;
    }
    if (stored.size() > 3) {
        if (stored.starts_with("app:")) {
            list.push_back(ListenSourceChoice::missing_app(std::string(stored.substr(4))));
            return list.size() - 1;
        }
        if (stored == "system") {
            list.push_back(ListenSourceChoice::system());
            return list.size() - 1;
        }
        if (stored == "meeting-bus") {
            list.push_back(ListenSourceChoice::meeting_bus());
            return list.size() - 1;
        }
    }
    for (const auto kind : {ListenSourceChoice::Kind::MeetingBus, ListenSourceChoice::Kind::System}) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].kind == kind) return i;
        }
    }
    return 0;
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
