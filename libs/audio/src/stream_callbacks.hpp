// The callbacks every stream gives the audio library. They run on the library's real-time
// threads: they never allocate, lock, wait, log or touch a channel; they copy samples through
// the PlaybackQueue or the capture ring and keep their counters in atomics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "orvane/audio/backend.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/types.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "monitor_mix.hpp"

namespace orvane::audio_detail {

// The state rules shared by every stream. A library report replaces the state only while it
// is created or started, so the first final state stays; a device change always wins. Once a
// capture stream's state is final its live flag is cleared, which stops its pipeline.
class StreamStateRules {
public:
    StreamStateRules(std::shared_ptr<StreamStatus> status, LiveFlag live)
        : status_(std::move(status)), live_(std::move(live)) {}

    void on_state(BackendStreamState state) noexcept;
    void on_device_changed() noexcept;

protected:
    std::shared_ptr<StreamStatus> status_;
    LiveFlag live_;  // capture streams only
};

// Times one data callback when diagnostics are on and raises max_callback_us to it.
class CallbackTimer {
public:
    CallbackTimer(bool enabled, StreamStatus& status) noexcept;
    ~CallbackTimer();
    CallbackTimer(const CallbackTimer&) = delete;
    CallbackTimer& operator=(const CallbackTimer&) = delete;

private:
    StreamStatus* status_;  // null when off
    std::chrono::steady_clock::time_point start_{};
};

// An output stream of `channels` channels playing its PlaybackQueue, with the speak monitor
// mixed in when it carries one.
class OutputCallbacks final : public StreamCallbacks, private StreamStateRules {
public:
    OutputCallbacks(std::shared_ptr<StreamStatus> status, std::shared_ptr<PlaybackQueue> queue, bool diagnostics,
                    std::size_t channels, std::optional<MonitorMix> monitor_mix = std::nullopt)
        : StreamStateRules(std::move(status), nullptr),
          queue_(std::move(queue)),
          diagnostics_(diagnostics),
          channels_(channels),
          monitor_mix_(std::move(monitor_mix)) {}

    // Fills all frames x channels floats: from the queue plus the monitor, or silence once the
    // stream has ended. Always returns `frames`, so the library never drains an output on its
    // own.
    long on_data(const float* input, float* output, long frames) noexcept override;
    void on_state(BackendStreamState state) noexcept override { StreamStateRules::on_state(state); }
    void on_device_changed() noexcept override { StreamStateRules::on_device_changed(); }

private:
    std::shared_ptr<PlaybackQueue> queue_;
    bool diagnostics_;
    std::size_t channels_;
    std::optional<MonitorMix> monitor_mix_;
};

// A capture stream of `channels` channels feeding its capture pipeline.
class InputCallbacks final : public StreamCallbacks, private StreamStateRules {
public:
    InputCallbacks(std::shared_ptr<StreamStatus> status, CaptureWriter writer, LiveFlag live, bool diagnostics,
                   std::size_t channels)
        : StreamStateRules(std::move(status), std::move(live)),
          writer_(std::move(writer)),
          diagnostics_(diagnostics),
          channels_(channels) {}

    // Passes all frames x channels samples, interleaved and unconverted, to the capture ring
    // unless the stream has ended. Returns `frames`.
    long on_data(const float* input, float* output, long frames) noexcept override;
    void on_state(BackendStreamState state) noexcept override { StreamStateRules::on_state(state); }
    void on_device_changed() noexcept override { StreamStateRules::on_device_changed(); }

private:
    CaptureWriter writer_;
    bool diagnostics_;
    std::size_t channels_;
};

}  // namespace orvane::audio_detail
