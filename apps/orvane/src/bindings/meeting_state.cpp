#include "bindings/meeting_state.hpp"

#include <variant>

namespace orvane {
namespace {

constexpr char kMissingPrefix[] = "设备未连接 · ";

}  // namespace

std::string capture_source_key(const MicrophoneChoice& choice) {
    switch (choice.kind) {
        case MicrophoneChoice::Kind::Off: return "off";
        case MicrophoneChoice::Kind::Device:
        case MicrophoneChoice::Kind::MissingUid: return "uid:" + choice.uid;
        case MicrophoneChoice::Kind::MissingDevice: return "device:" + choice.name;
    }
    return "off";
}

std::string capture_source_label(const MicrophoneChoice& choice) {
    switch (choice.kind) {
        case MicrophoneChoice::Kind::Off: return "关闭";
        case MicrophoneChoice::Kind::Device: return choice.name;
        case MicrophoneChoice::Kind::MissingUid: return kMissingPrefix + choice.uid;
        case MicrophoneChoice::Kind::MissingDevice: return kMissingPrefix + choice.name;
    }
    return "关闭";
}

std::optional<std::string> process_source_key(const MicrophoneChoice& choice) {
    if (choice.kind != MicrophoneChoice::Kind::Device) return std::nullopt;
    return "uid:" + choice.uid;
}

ListenSourceKind listen_source_kind(const AudioSource& source) {
    using namespace audio_sources;
    if (std::holds_alternative<OffSource>(source.value)) return ListenSourceKind::Off;
    if (std::holds_alternative<MeetingBusSource>(source.value)) return ListenSourceKind::MeetingBus;
    if (std::holds_alternative<SystemSource>(source.value)) return ListenSourceKind::System;
    if (std::holds_alternative<RunningAppSource>(source.value)) return ListenSourceKind::RunningApp;
    return ListenSourceKind::StoppedApp;
}

bool listen_source_capturable(const AudioSource& source) {
    const ListenSourceKind kind = listen_source_kind(source);
    return kind != ListenSourceKind::Off && kind != ListenSourceKind::StoppedApp;
}

}  // namespace orvane
