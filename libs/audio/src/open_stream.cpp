#include "open_stream.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "controller_state.hpp"
#include "devices.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/quoted_text.hpp"
#include "orvane/core/panic.hpp"
#include "stream_callbacks.hpp"

namespace orvane::audio_detail {

namespace {

constexpr const char* kStreamName = "Orvane audio";
constexpr std::uint32_t kMaxLatencyFrames = 96000;
// The library's identifier of its macOS AudioUnit backend, the only one that reports
// device changes for a stream.
constexpr const char* kDeviceChangeBackend = "audiounit";

}  // namespace

bool is_stream_kind(std::uint32_t channels) noexcept {
    return (channels >= 1 && channels <= 16) || channels == 24 || channels == 32 || channels == 64;
}

ChannelLayout layout_for(std::uint32_t channels) noexcept {
    if (channels == 1) return ChannelLayout::Mono;
    if (channels == 2) return ChannelLayout::Stereo;
    return ChannelLayout::Undefined;
}

std::uint32_t stream_latency_frames(AudioBackend& backend, const StreamParams& params) {
    const std::uint32_t r = params.rate;
    auto min = backend.min_latency(params);
    std::uint32_t latency = min ? *min : r / 50;
    latency = std::max(latency, r / 100);
    latency = std::max<std::uint32_t>(latency, 1);
    return std::min(latency, kMaxLatencyFrames);
}

OpenStream::OpenStream(std::unique_ptr<StreamCallbacks> callbacks, std::unique_ptr<BackendStream> stream,
                       const AudioDevice& device, std::shared_ptr<StreamStatus> status,
                       std::optional<CaptureWorker> capture, std::shared_ptr<PlaybackQueue> queue,
                       std::shared_ptr<SpeakMonitor> monitor)
    : callbacks_(std::move(callbacks)),
      stream_(std::move(stream)),
      device_id_(device.id),
      device_name_(device.name),
      rate_(device.rate),
      channels_(device.channels),
      status_(std::move(status)),
      capture_(std::move(capture)),
      queue_(std::move(queue)),
      monitor_(std::move(monitor)) {}

Status<AudioError> OpenStream::start() {
    if (!stream_) return fail(AudioError{"stream closed"});
    auto started = stream_->start();
    if (!started) return fail(AudioError{fmt::format("cubeb start: {}", library_error_name(started.error()))});
    return {};
}

std::string OpenStream::diagnostics_fields() const {
    std::uint64_t queued_ms = 0;
    if (queue_) queued_ms = queue_->queued_samples() * 1000 / std::max<std::uint32_t>(rate_, 1);
    return fmt::format(
        "device={} rate={} channels={} state={} requested_frames={} played_frames={} queued_ms={} max_callback_us={}",
        orvane::quoted_text(device_name_), rate_, channels_, stream_state_name(status_->state.load(std::memory_order_acquire)),
        status_->requested_frames.load(std::memory_order_relaxed), status_->played_frames.load(std::memory_order_relaxed),
        queued_ms, status_->max_callback_us.load(std::memory_order_relaxed));
}

void OpenStream::print_diagnostics() const { log_line(LogStream::Err, "ORVANE_CUBEB", diagnostics_fields()); }

Result<std::uint32_t, AudioError> OpenStream::output_latency() {
    if (!stream_) return fail(AudioError{"stream closed"});
    auto latency = stream_->latency();
    if (!latency) return fail(AudioError{"output latency unavailable"});
    return *latency;
}

void OpenStream::mark_device_lost() {
    std::uint8_t current = status_->state.load(std::memory_order_acquire);
    while (!is_final_state(current) &&
           !status_->state.compare_exchange_weak(current, static_cast<std::uint8_t>(StreamState::DeviceChanged),
                                                 std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
}

void OpenStream::close() {
    if (monitor_) {
        try {
            monitor_->apply_enabled(false);
        } catch (const Panic&) {
            // A poisoned "monitor control" lock must not take the controller down in the
            // middle of a close (or terminate it from a destructor): output ready is already
            // clear, so the mix is silent whatever the monitor holds.
        }
    }
    // The writer stops first, so the input callback stops filling the ring at once.
    if (capture_) capture_->live_flag()->store(false, std::memory_order_release);
    if (stream_) {
        auto stream = std::move(stream_);
        (void)stream->stop();
        stream.reset();
    }
    // The callbacks may only go once the library can no longer call them.
    callbacks_.reset();
    if (capture_) capture_->stop();
    if (queue_) queue_->unlink_output_stream(status_.get());
    if (monitor_) monitor_->queue()->unlink_output_stream(status_.get());
    queue_.reset();
    monitor_.reset();
}

Result<std::unique_ptr<OpenStream>, AudioError> open_stream_of_kind(AudioBackend& backend, const void* handle,
                                                                    const AudioDevice& device,
                                                                    std::shared_ptr<StreamStatus> status,
                                                                    std::optional<CaptureWorker> capture,
                                                                    std::shared_ptr<PlaybackQueue> queue,
                                                                    std::shared_ptr<SpeakMonitor> monitor) {
    const StreamParams params{device.rate, device.channels, layout_for(device.channels)};
    const std::uint32_t latency = stream_latency_frames(backend, params);
    const bool diagnostics = audio_diagnostics_enabled();

    std::unique_ptr<StreamCallbacks> callbacks;
    if (device.direction == StreamDirection::Output) {
        if (!queue) return fail(AudioError{"output queue missing"});
        std::optional<MonitorMix> mix;
        if (monitor) mix.emplace(monitor, device.rate, device.channels);
        callbacks = std::make_unique<OutputCallbacks>(status, queue, diagnostics, device.channels, std::move(mix));
    } else {
        monitor.reset();
        std::optional<CaptureWriter> writer = capture ? capture->take_writer() : std::nullopt;
        if (!writer) return fail(AudioError{"capture writer missing"});
        callbacks = std::make_unique<InputCallbacks>(status, std::move(*writer), capture->live_flag(), diagnostics,
                                                     device.channels);
    }

    auto stream = backend.stream_init(kStreamName, device.direction, handle, params, latency, *callbacks);
    if (!stream) {
        return fail(AudioError{fmt::format("cubeb stream {} at {} Hz / {} channels: {}", device.name, device.rate,
                                           device.channels, library_error_name(stream.error()))});
    }
    if (backend.backend_id() == kDeviceChangeBackend) (void)(*stream)->register_device_changed();
    return std::make_unique<OpenStream>(std::move(callbacks), std::move(*stream), device, std::move(status),
                                        std::move(capture), std::move(queue), std::move(monitor));
}

Result<OpenedStream, AudioError> run_open_stream_command(ControllerState& state, const DeviceSelector& selector,
                                                         StreamDirection direction, CaptureConsumer consumer,
                                                         std::shared_ptr<PlaybackQueue> queue,
                                                         std::shared_ptr<SpeakMonitor> monitor) {
    if (direction != StreamDirection::Output) monitor.reset();
    ResolvedDevice resolved = ORVANE_TRY(resolve_device(state, selector, direction));
    auto status = std::make_shared<StreamStatus>();

    std::optional<CaptureWorker> capture;
    if (consumer) {
        auto worker = spawn_capture_worker(resolved.channels, resolved.rate, std::move(consumer));
        if (!worker) return fail(AudioError{worker.error().display()});
        capture.emplace(std::move(*worker));
    }
    if (!is_stream_kind(resolved.channels)) {
        capture.reset();
        return fail(AudioError{fmt::format("unsupported client channel count {}; refusing to reinterpret audio",
                                           resolved.channels)});
    }
    auto opened = open_stream_of_kind(*state.backend, resolved.handle, resolved.device, status, std::move(capture),
                                      queue, monitor);
    resolved.collection.reset();
    if (!opened) return fail(std::move(opened).error());
    std::unique_ptr<OpenStream> stream = std::move(*opened);

    if (queue) {
        queue->configure_output(resolved.rate, resolved.channels);
        queue->link_output_stream(status);
    }
    if (monitor) {
        monitor->attach_output(resolved.rate, resolved.channels);
        monitor->queue()->link_output_stream(status);
    }
    if (auto started = stream->start(); !started) {
        stream->close();
        return fail(std::move(started).error());
    }
    if (monitor) monitor->apply_enabled(true);
    if (state.last_id == std::numeric_limits<std::uint64_t>::max()) {
        stream->close();
        return fail(AudioError{"audio stream id exhausted"});
    }
    const std::uint64_t id = ++state.last_id;
    log_line(LogStream::Err, "ORVANE_AUDIO_OPEN",
             fmt::format("backend={} id={} rate={} channels={} float32=true", state.backend->backend_id(),
                         orvane::quoted_text(resolved.device.id), resolved.rate, resolved.channels));

    OpenedStream reply;
    reply.device = resolved.device;
    reply.status = status;
    reply.stream_id = id;
    reply.rate = resolved.rate;
    reply.channels = resolved.channels;
    reply.capture_stats = stream->capture_stats();
    state.streams.emplace(id, std::move(stream));
    return reply;
}

}  // namespace orvane::audio_detail
