// Tells a stalled translation service from a quiet one. A service answers speech within a
// second or two (transcripts, audio, usage); one that has been sent a good stretch of speech
// and has answered nothing at all for several seconds has stalled. Silence sent to it (the
// keep-alive frames, a quiet room) never counts, so a pause in the meeting is no stall.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "orvane/engine/engine_clock.hpp"

namespace orvane {

// The speech the service must have been sent since it last answered, and how long ago the
// first of it must have been sent, before it counts as stalled.
inline constexpr std::chrono::milliseconds kStallSpeech{2000};
inline constexpr std::chrono::seconds kStallAfter{5};
// A frame is speech when its RMS reaches 1% of full scale (-40 dBFS).
inline constexpr double kStallSpeechLevel = 0.01;

class ServiceStallWatch {
public:
    using time_point = EngineClock::time_point;

    // One frame of 16-bit little-endian mono PCM at `rate` Hz, sent at `at`.
    void frame_sent(std::span<const std::uint8_t> pcm, std::uint32_t rate, time_point at);
    // Anything the service sent: it answers, so whatever it was sent before is answered.
    void event_received();
    // Whether the service counts as stalled at `now`.
    bool stalled(time_point now) const;

private:
    // The first speech sent since the last answer, and how much speech was sent since.
    std::optional<time_point> first_unanswered_;
    std::chrono::microseconds unanswered_speech_{0};
};

}  // namespace orvane
