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
#include "workers/source_choices.hpp"

namespace orvane {

using audio_sources::AudioSource;

// The kinds of listen source the handlers tell apart.
enum class ListenSourceKind : std::uint8_t { Off, MeetingBus, System, RunningApp, StoppedApp };
ListenSourceKind listen_source_kind(const AudioSource& source);
// Every kind but off and a stopped application can be captured.
bool listen_source_capturable(const AudioSource& source);

struct AudioDeviceState {
    // The microphone choices, remembered in `mic_source` by workers::capture_source_key.
    std::vector<workers::CaptureSourceSelector> microphones{workers::CaptureSourceSelector{}};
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
