// The thin interface between the audio controller and the audio library (cubeb). The
// controller calls it on its own thread only; the library calls StreamCallbacks on its own
// real-time threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvane/audio/types.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

// The audio library's negative result codes (-1 Error ... -5 DeviceUnavailable).
using LibraryCode = int;

// "Error", "InvalidFormat", "InvalidParameter", "NotSupported", "DeviceUnavailable"; every
// other code reads "Error".
std::string_view library_error_name(LibraryCode code) noexcept;

enum class DeviceState : std::uint8_t { Disabled, Unplugged, Enabled };

// One device as the library describes it. The texts are the library's bytes, unconverted.
struct BackendDeviceInfo {
    // The library's handle for opening the device; nullptr is the library's stand-in for
    // "the system default device". Valid while its DeviceCollection lives.
    const void* handle = nullptr;
    std::optional<std::string> device_id;
    std::optional<std::string> friendly_name;
    DeviceState state = DeviceState::Enabled;
    // The multimedia bit of the library's preferred-role flags.
    bool preferred_multimedia = false;
    std::uint32_t max_channels = 0;
    std::uint32_t default_rate = 0;
};

// An enumeration result; destroying it releases the library's collection.
class DeviceCollection {
public:
    virtual ~DeviceCollection() = default;
    virtual std::span<const BackendDeviceInfo> devices() const noexcept = 0;
};

enum class ChannelLayout : std::uint8_t { Undefined, Mono, Stereo };

// Parameters of one side of a stream: 32-bit little-endian float samples, with automatic
// device switching disabled (the stream stays on its device when the system default changes).
struct StreamParams {
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    ChannelLayout layout = ChannelLayout::Undefined;
    friend bool operator==(const StreamParams&, const StreamParams&) = default;
};

enum class BackendStreamState : std::uint8_t { Started, Stopped, Drained, Error };

// What a stream calls back into. Invoked on the library's threads from stream creation until
// the stream is destroyed; the object must outlive the BackendStream.
class StreamCallbacks {
public:
    virtual ~StreamCallbacks() = default;
    // One buffer of `frames` interleaved frames: `input` for a capture stream, `output` for
    // an output stream (the other is null). Returns the frames handled. Real-time.
    virtual long on_data(const float* input, float* output, long frames) noexcept = 0;
    virtual void on_state(BackendStreamState state) noexcept = 0;
    virtual void on_device_changed() noexcept = 0;
};

// One library stream. Destruction stops it once more and destroys it.
class BackendStream {
public:
    virtual ~BackendStream() = default;
    virtual Status<LibraryCode> start() = 0;
    virtual Status<LibraryCode> stop() = 0;
    // Output latency in frames.
    virtual Result<std::uint32_t, LibraryCode> latency() = 0;
    virtual Status<LibraryCode> register_device_changed() = 0;
    // The system's id of the library thread that has run this stream's data callback
    // (platform::SystemThreadId's value); 0 until the first callback, and for a backend whose
    // callbacks run on no thread of their own. Any thread.
    virtual std::uint64_t callback_thread() const noexcept { return 0; }
};

// One library context. Destruction destroys it; every stream must be gone by then.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string backend_id() const = 0;
    virtual Result<std::unique_ptr<DeviceCollection>, LibraryCode> enumerate_devices(StreamDirection direction) = 0;
    virtual Result<std::uint32_t, LibraryCode> preferred_sample_rate() = 0;
    virtual Result<std::uint32_t, LibraryCode> min_latency(const StreamParams& params) = 0;
    // Creates a stream on `device` (a handle from a live collection) with one side: the input
    // side for StreamDirection::Input, the output side otherwise.
    virtual Result<std::unique_ptr<BackendStream>, LibraryCode> stream_init(std::string_view name,
                                                                            StreamDirection direction,
                                                                            const void* device,
                                                                            const StreamParams& params,
                                                                            std::uint32_t latency_frames,
                                                                            StreamCallbacks& callbacks) = 0;
};

// Creates the library context ("cubeb_init"); runs on the controller thread.
using BackendFactory = std::move_only_function<Result<std::unique_ptr<AudioBackend>, LibraryCode>()>;

// The audio server's connection as the platform reports it: whether the server answers, and
// the number of the connection (raised each time the server is reached again after a loss).
struct AudioServerLink {
    bool connected = true;
    std::uint64_t connection = 0;
};

// Reads the link; called on the controller thread before every command and at least every
// 250 ms, so it must be cheap and never wait.
using AudioServerProbe = std::function<AudioServerLink()>;

// The platform's backend: cubeb with the library's default backend choice (PulseAudio here),
// context name "Orvane".
BackendFactory cubeb_backend_factory();

}  // namespace orvane
