#include "stream_callbacks.hpp"

#include <algorithm>

namespace orvane::audio_detail {

namespace {

std::uint8_t state_value(StreamState s) { return static_cast<std::uint8_t>(s); }

StreamState mapped_state(BackendStreamState state) {
    switch (state) {
        case BackendStreamState::Started: return StreamState::Started;
        case BackendStreamState::Stopped: return StreamState::Stopped;
        case BackendStreamState::Drained: return StreamState::Drained;
        case BackendStreamState::Error: return StreamState::Error;
    }
    return StreamState::Error;
}

}  // namespace

void StreamStateRules::on_state(BackendStreamState state) noexcept {
    const std::uint8_t next = state_value(mapped_state(state));
    std::uint8_t current = status_->state.load(std::memory_order_acquire);
    while (current == state_value(StreamState::Created) || current == state_value(StreamState::Started)) {
        if (status_->state.compare_exchange_weak(current, next, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
            break;
        }
    }
    if (live_ && is_final_state(status_->state.load(std::memory_order_acquire))) {
        live_->store(false, std::memory_order_release);
    }
}

void StreamStateRules::on_device_changed() noexcept {
    status_->state.store(state_value(StreamState::DeviceChanged), std::memory_order_release);
    if (live_) live_->store(false, std::memory_order_release);
}

CallbackTimer::CallbackTimer(bool enabled, StreamStatus& status) noexcept : status_(enabled ? &status : nullptr) {
    if (status_ != nullptr) start_ = std::chrono::steady_clock::now();
}

CallbackTimer::~CallbackTimer() {
    if (status_ == nullptr) return;
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const auto us = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    std::uint64_t seen = status_->max_callback_us.load(std::memory_order_relaxed);
    while (us > seen &&
           !status_->max_callback_us.compare_exchange_weak(seen, us, std::memory_order_relaxed)) {
    }
}

long OutputCallbacks::on_data(const float*, float* output, long frames) noexcept {
    if (frames <= 0 || output == nullptr) return frames < 0 ? 0 : frames;
    StreamStatus& status = *status_;
    CallbackTimer timer(diagnostics_, status);
    const std::size_t n = static_cast<std::size_t>(frames);
    const std::size_t count = n * channels_;
    std::size_t taken = 0;
    if (is_final_state(status.state.load(std::memory_order_acquire))) {
        std::fill_n(output, count, 0.0f);
    } else {
        taken = queue_->read_frames(output, count, channels_);
        // Mixed whether or not the queue supplied anything.
        if (monitor_mix_) monitor_mix_->mix(output, n);
    }
    status.requested_frames.fetch_add(n, std::memory_order_relaxed);
    status.played_frames.fetch_add(taken, std::memory_order_relaxed);
    return frames;
}

long InputCallbacks::on_data(const float* input, float*, long frames) noexcept {
    if (frames <= 0) return frames < 0 ? 0 : frames;
    StreamStatus& status = *status_;
    CallbackTimer timer(diagnostics_, status);
    const std::size_t n = static_cast<std::size_t>(frames);
    if (input != nullptr && !is_final_state(status.state.load(std::memory_order_acquire))) {
        writer_.write(input, n * channels_);
    }
    status.requested_frames.fetch_add(n, std::memory_order_relaxed);
    return frames;
}

}  // namespace orvane::audio_detail
