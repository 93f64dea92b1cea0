// The UI-thread state that the meeting handlers, the device refresh and the route watcher
// share: the device lists with their selections and readiness flags, the microphone choices,
// and the instant the running session started.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_sources/audio_source.hpp"
#include "workers/audio_catalog/output_choices.hpp"

namespace orvane {

using audio_sources::AudioSource;

// One microphone choice, remembered in `mic_source` by its key.
struct MicrophoneChoice {
    enum class Kind : std::uint8_t {
        Off,            // "off", "关闭"
        Device,         // a listed device: "uid:<uid>", its name
        MissingUid,     // a stored device that is not connected: "uid:<uid>"
        MissingDevice,  // a stored device name that matches no single device: "device:<name>"
    };
    Kind kind = Kind::Off;
    std::string uid;
    std::string name;

    friend bool operator==(const MicrophoneChoice&, const MicrophoneChoice&) = default;
};

// The stored text of a choice: "off", "uid:<uid>" or "device:<name>".
std::string capture_source_key(const MicrophoneChoice& choice);
// Its label: "关闭", the device's name, or "设备未连接 · " and the uid or name.
std::string capture_source_label(const MicrophoneChoice& choice);
// "uid:<uid>" for a listed device, none for the others: what the microphone capture opens.
std::optional<std::string> process_source_key(const MicrophoneChoice& choice);

// The kinds of listen source the handlers tell apart.
enum class ListenSourceKind : std::uint8_t { Off, MeetingBus, System, RunningApp, StoppedApp };
ListenSourceKind listen_source_kind(const AudioSource& source);
// Every kind but off and a stopped application can be captured.
bool listen_source_capturable(const AudioSource& source);

struct AudioDeviceState {
    std::vector<MicrophoneChoice> microphones{MicrophoneChoice{}};
    std::size_t microphone_index = 0;
    std::vector<AudioSource> listen_sources;
    std::size_t listen_source_index = 0;
    std::vector<workers::OutputDeviceChoice> outputs;
    std::size_t output_index = 0;

    bool microphone_ready = false;         // the microphone capture is open (Speak)
    bool listen_source_ready = false;      // the capture of the other side is open (Listen)
    bool virtual_microphone_ready = false; // the output of Speak exists
    bool translation_output_ready = false; // the device playing translated speech is open (Listen)
    bool meeting_bus_ready = false;        // the Hi-Fi Cable check passed in this run

    bool speak_available() const { return virtual_microphone_ready && microphone_ready; }
    bool listen_available() const { return translation_output_ready && listen_source_ready; }
    // The window's any_direction_ready.
    bool any_direction_ready() const { return speak_available() || listen_available(); }
};

// UI thread only.
using SharedAudioDeviceState = std::shared_ptr<AudioDeviceState>;

// When the running meeting session started (none before its service connected). UI thread.
struct SessionTimer {
    std::optional<std::chrono::steady_clock::time_point> started;
};

}  // namespace orvane
