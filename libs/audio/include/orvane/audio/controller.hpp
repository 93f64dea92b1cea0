// The audio controller: one thread, "orvane-audio-control", owns the audio library context and
// every open stream. Other threads send it requests and wait at most one second for each
// answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "orvane/audio/backend.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/types.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

class StreamHandle;
class SpeakMonitor;
class RecordingState;

namespace audio_detail {
struct ControllerCore;
}

// Asks the system to run one of the audio library's callback threads (its system thread id)
// with real-time scheduling; true when granted. The controller calls it on its own thread,
// once for each callback thread it sees, and carries on alike whatever the answer.
using CallbackThreadBoost = std::function<bool(std::uint64_t thread)>;

// The platform's boost: round-robin real-time scheduling at priority 4, just below the sound
// server's own (PulseAudio takes 5), or as high as the system's limit allows. A refusal is quiet;
// with ORVANE_AUDIO_DIAGNOSTICS set, each answer is logged ("ORVANE_AUDIO_REALTIME ...").
CallbackThreadBoost realtime_callback_threads();

// A cheap shared handle: copies refer to the same controller, and so does every StreamHandle.
// When the last reference goes, the controller stops: it closes every stream, destroys the
// library context and its thread ends. The release waits for that, except on the controller
// thread or a capture worker (which the teardown joins), where it lets the teardown finish on
// its own.
//
// Every request may be called from any thread. Outcomes other than the reply itself:
// "audio controller closed" when the thread has ended, "audio controller timed out" when no
// answer came within one second (the command still runs when the controller reaches it),
// "audio controller exited during operation" when the controller ended before answering.
class AudioController {
public:
    // Starts the controller over the platform's audio library (cubeb, default backend) and
    // waits up to one second for it to come up. Prints "ORVANE_AUDIO backend=... binding=0.38.0".
    // Errors: "audio control thread: <system error>", "cubeb context: <library error>",
    // "audio control thread exited" (no start-up answer within one second).
    static Result<AudioController, AudioError> spawn();

    // The same over another backend, such as MemoryAudio's.
    //
    // With a probe the controller follows the audio server: when the probe reports the server
    // gone, every open stream is marked device-changed and closed and the library context is
    // dropped ("ORVANE_AUDIO server=lost"); until the server is back the controller lists no
    // devices and every open fails as for a missing device. When the probe reports a connection
    // newer than the context's, a fresh context is made from the factory ("ORVANE_AUDIO
    // server=connected connection=<n>"; a failure is logged once and tried again at most every
    // 250 ms). The probe speaks for the server of one library backend, `probed_backend` (the
    // backend id): when the library chose another one (cubeb falls back to ALSA without a sound
    // server), or without a probe, the context lives as long as the controller.
    //
    // Once a stream's data callback has run, the controller asks `boost` for its thread, so a
    // busy machine does not starve the device (see CallbackThreadBoost); empty asks nothing.
    static Result<AudioController, AudioError> spawn_with(BackendFactory factory, AudioServerProbe probe = {},
                                                          std::string probed_backend = "pulse",
                                                          CallbackThreadBoost boost = realtime_callback_threads());

    // Opens and starts a stream on the device the selector names. An input stream needs a
    // consumer, which receives the stream's 20 ms blocks on its "orvane-capture" thread; an
    // output stream needs a queue, which it plays from and which is configured to the opened
    // format. An output stream given a speak monitor mixes it in: the monitor is attached to
    // the opened format and marked output ready once the stream has started, and taken off
    // the air again when the stream closes (an input stream ignores the monitor). Error texts
    // are those of device resolution and stream opening.
    Result<StreamHandle, AudioError> open_stream(DeviceSelector selector, StreamDirection direction,
                                                 CaptureConsumer consumer, std::shared_ptr<PlaybackQueue> queue,
                                                 std::shared_ptr<SpeakMonitor> monitor = nullptr);

    // An output stream playing `queue`.
    Result<StreamHandle, AudioError> open_output_stream_default(DeviceSelector selector,
                                                                std::shared_ptr<PlaybackQueue> queue);

    // An output stream playing `queue` with the speak monitor mixed in.
    Result<StreamHandle, AudioError> open_output_stream_with(DeviceSelector selector,
                                                             std::shared_ptr<PlaybackQueue> queue,
                                                             std::shared_ptr<SpeakMonitor> monitor);

    // An input stream whose consumer appends every live block (samples, channels, rate) to
    // the voice recording while holding the recording's lock; blocks that are no longer live
    // are ignored. Defined with the voice recording.
    Result<StreamHandle, AudioError> open_recording_capture_stream(DeviceSelector selector,
                                                                   std::shared_ptr<Guarded<RecordingState>> recording);

    // An input stream delivering its blocks to `consumer`.
    Result<StreamHandle, AudioError> open_capture_stream(DeviceSelector selector, CaptureConsumer consumer);

    // The enabled devices of one direction, in the library's order. Devices without an id are
    // left out (and logged once).
    Result<std::vector<AudioDevice>, AudioError> list_devices(StreamDirection direction);

    // The stream's output latency in frames. Errors: "audio stream closed" (no longer open),
    // "output latency unavailable".
    Result<std::uint32_t, AudioError> output_latency(const StreamHandle& handle);

private:
    friend class StreamHandle;
    explicit AudioController(std::shared_ptr<audio_detail::ControllerCore> core) : core_(std::move(core)) {}
    std::shared_ptr<audio_detail::ControllerCore> core_;
};

// An open stream, owned by its requester. Releasing it closes the stream: the close request
// waits at most one second and its failures are discarded. Released on the controller's own
// thread, it closes the stream there directly; released on a capture worker, it asks for the
// close without waiting. Move-only.
class StreamHandle {
public:
    StreamHandle(StreamHandle&& other) noexcept;
    StreamHandle& operator=(StreamHandle&& other) noexcept;
    StreamHandle(const StreamHandle&) = delete;
    StreamHandle& operator=(const StreamHandle&) = delete;
    ~StreamHandle();

    // The device opened on, its rate replaced by the rate actually used.
    const AudioDevice& device() const noexcept { return device_; }
    std::uint64_t stream_id() const noexcept { return stream_id_; }
    std::uint32_t rate() const noexcept { return rate_; }
    std::uint16_t channels() const noexcept { return channels_; }
    const std::shared_ptr<StreamStatus>& status() const noexcept { return status_; }
    // Input streams only; readable after the stream is closed.
    const std::shared_ptr<CaptureStats>& capture_stats() const noexcept { return capture_stats_; }

    // True once the stream reached a final state (stopped, error, drained, device-changed).
    bool has_ended() const noexcept;

    // Closes the stream now (what release does); the handle keeps its data.
    void close();

private:
    friend class AudioController;
    StreamHandle(std::shared_ptr<audio_detail::ControllerCore> core, AudioDevice device,
                 std::shared_ptr<StreamStatus> status, std::uint64_t stream_id, std::uint32_t rate,
                 std::uint16_t channels, std::shared_ptr<CaptureStats> capture_stats);

    std::shared_ptr<audio_detail::ControllerCore> core_;
    AudioDevice device_;
    std::shared_ptr<StreamStatus> status_;
    std::uint64_t stream_id_ = 0;
    std::uint32_t rate_ = 0;
    std::uint16_t channels_ = 0;
    std::shared_ptr<CaptureStats> capture_stats_;
};

}  // namespace orvane
