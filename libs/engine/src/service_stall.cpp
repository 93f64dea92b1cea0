/*
 * Spots a service that has gone quiet while speech is still being sent: loud frames add up until
 * an event clears them, and the stall test needs both enough speech and enough waiting.
 */
#include "orvane/engine/service_stall.hpp"

#include <cmath>

namespace orvane {

void ServiceStallWatch::frame_sent(std::span<const std::uint8_t> pcm, std::uint32_t rate, time_point at) {
    const std::size_t samples = pcm.size() / 2;
    if (samples == 0 || rate == 0) return;
    double squares = 0.0;
    for (std::size_t i = 0; i < samples; ++i) {
        const auto bits = static_cast<std::uint16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
        const double value = static_cast<std::int16_t>(bits) / 32768.0;
        squares += value * value;
    }
    // A quieter frame returns here, so silence neither starts the wait nor adds to it; what was
    // counted before stays.
    if (std::sqrt(squares / static_cast<double>(samples)) < kStallSpeechLevel) return;
    if (!first_unanswered_) first_unanswered_ = at;
    unanswered_speech_ += std::chrono::microseconds(static_cast<std::int64_t>(samples) * 1'000'000 / rate);
}

void ServiceStallWatch::event_received() {
    first_unanswered_.reset();
    unanswered_speech_ = std::chrono::microseconds{0};
}

bool ServiceStallWatch::stalled(time_point now) const {
    return first_unanswered_ && unanswered_speech_ >= kStallSpeech && now - *first_unanswered_ >= kStallAfter;
}

}  // namespace orvane
