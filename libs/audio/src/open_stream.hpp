// Stream opening on the controller thread, the stream kinds, and the controller's record of
// a running stream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orvane/audio/backend.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/speak_monitor.hpp"
#include "orvane/audio/types.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/core/result.hpp"

namespace orvane::audio_detail {

struct ControllerState;

// The channel counts a stream may have: 1 to 16, 24, 32 and 64. A stream's kind is its
// device's channel count; every kind serves both directions and they differ in nothing else.
bool is_stream_kind(std::uint32_t channels) noexcept;

// Mono for 1, stereo for 2, undefined otherwise.
ChannelLayout layout_for(std::uint32_t channels) noexcept;

// The requested latency: the library's minimum (r / 50 when it cannot tell), at least r / 100
// and 1 frame, at most 96000 frames.
std::uint32_t stream_latency_frames(AudioBackend& backend, const StreamParams& params);

// The controller's record of an open stream.
class OpenStream {
public:
    OpenStream(std::unique_ptr<StreamCallbacks> callbacks, std::unique_ptr<BackendStream> stream,
               const AudioDevice& device, std::shared_ptr<StreamStatus> status, std::optional<CaptureWorker> capture,
               std::shared_ptr<PlaybackQueue> queue, std::shared_ptr<SpeakMonitor> monitor = nullptr);
    OpenStream(const OpenStream&) = delete;
    OpenStream& operator=(const OpenStream&) = delete;
    ~OpenStream() { close(); }

    // "cubeb start: <error>", or "stream closed" after close().
    Status<AudioError> start();
    // Writes the "ORVANE_CUBEB ..." line.
    void print_diagnostics() const;
    std::string diagnostics_fields() const;
    // "output latency unavailable", or "stream closed" after close().
    Result<std::uint32_t, AudioError> output_latency();
    // Takes the speak monitor off the air (output ready cleared, then flushed) and stops the
    // capture's writer first, then stops and destroys the library stream, joins the capture
    // worker and unlinks the queues from the stream. Idempotent.
    void close();
    // Marks the stream device-changed unless it has ended already (its server went away).
    void mark_device_lost();

    // The capture pipeline's counters; none for an output stream.
    std::shared_ptr<CaptureStats> capture_stats() const { return capture_ ? capture_->stats() : nullptr; }
    // The library thread running this stream's data callback (BackendStream::callback_thread);
    // 0 while unknown and once closed.
    std::uint64_t callback_thread() const noexcept { return stream_ ? stream_->callback_thread() : 0; }

private:
    std::unique_ptr<StreamCallbacks> callbacks_;
    std::unique_ptr<BackendStream> stream_;
    std::string device_id_;
    std::string device_name_;
    std::uint32_t rate_;
    std::uint16_t channels_;
    std::shared_ptr<StreamStatus> status_;
    std::optional<CaptureWorker> capture_;
    std::shared_ptr<PlaybackQueue> queue_;
    std::shared_ptr<SpeakMonitor> monitor_;
};

// Builds the library stream for `device` (channels must be a stream kind) with the
// program's callbacks. An output needs a queue ("output queue missing"), an input a capture
// worker ("capture writer missing"); the worker is stopped when this fails. An output with a
// monitor mixes it in; an input ignores the monitor.
Result<std::unique_ptr<OpenStream>, AudioError> open_stream_of_kind(AudioBackend& backend, const void* handle,
                                                                    const AudioDevice& device,
                                                                    std::shared_ptr<StreamStatus> status,
                                                                    std::optional<CaptureWorker> capture,
                                                                    std::shared_ptr<PlaybackQueue> queue,
                                                                    std::shared_ptr<SpeakMonitor> monitor = nullptr);

// What the requester turns into a StreamHandle.
struct OpenedStream {
    AudioDevice device;
    std::shared_ptr<StreamStatus> status;
    std::uint64_t stream_id = 0;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::shared_ptr<CaptureStats> capture_stats;
};

// The whole open on the controller thread: resolve, build, attach the queue (and the monitor
// of an output), start, register, log. Every failure leaves nothing behind (no table entry,
// worker or library stream); the queue and the monitor keep the format attached before the
// start.
Result<OpenedStream, AudioError> run_open_stream_command(ControllerState& state, const DeviceSelector& selector,
                                                         StreamDirection direction, CaptureConsumer consumer,
                                                         std::shared_ptr<PlaybackQueue> queue,
                                                         std::shared_ptr<SpeakMonitor> monitor = nullptr);

}  // namespace orvane::audio_detail
