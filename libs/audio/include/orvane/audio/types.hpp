// Vocabulary of the audio stream engine: errors, devices, selectors and stream status.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace orvane {

// Errors of the audio stream engine are plain texts handed back to the caller.
struct AudioError {
    std::string text;
    std::string display() const { return text; }
    friend bool operator==(const AudioError&, const AudioError&) = default;
};

// Direction codes at the controller interface (input 0, output 1).
enum class StreamDirection : std::uint8_t { Input = 0, Output = 1 };

std::string_view direction_name(StreamDirection direction) noexcept;  // "input" / "output"

// A device as the controller reports it.
struct AudioDevice {
    // The library's stable identifier (a PulseAudio sink or source name here); never empty.
    std::string id;
    // Friendly name; empty when the library has none.
    std::string name;
    // Default rate as the library reports it (0 when unknown); in a StreamHandle, the rate
    // actually opened.
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    StreamDirection direction = StreamDirection::Output;
    // Preferred device of the multimedia role.
    bool is_default = false;

    friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

// How a request names its device. Comparison is byte for byte.
struct DeviceSelector {
    enum class Kind : std::uint8_t { Id, Name };
    Kind kind = Kind::Id;
    std::string text;

    static DeviceSelector id(std::string text) { return {Kind::Id, std::move(text)}; }
    static DeviceSelector name(std::string text) { return {Kind::Name, std::move(text)}; }

    // Debug form used in messages: Id("...") or Name("...") with the text quoted.
    std::string debug() const;
};

// States 2..5 are final: the stream has ended.
enum class StreamState : std::uint8_t {
    Created = 0,
    Started = 1,
    Stopped = 2,
    Error = 3,
    Drained = 4,
    DeviceChanged = 5,
};

// "created", "started", "stopped", "error", "drained", "device-changed"; a value outside 1..5
// shows as "created".
std::string_view stream_state_name(std::uint8_t state) noexcept;

constexpr bool is_final_state(std::uint8_t state) noexcept { return state >= 2 && state <= 5; }

// The shared status of one open stream, written by its callbacks and read by every handle.
struct StreamStatus {
    // Frames the library asked of, or gave to, the data callbacks.
    std::atomic<std::uint64_t> requested_frames{0};
    // Frames an output stream actually took from its PlaybackQueue.
    std::atomic<std::uint64_t> played_frames{0};
    // Longest data callback in whole microseconds; kept only while diagnostics are on.
    std::atomic<std::uint64_t> max_callback_us{0};
    // A StreamState value.
    std::atomic<std::uint8_t> state{static_cast<std::uint8_t>(StreamState::Created)};
};

}  // namespace orvane
