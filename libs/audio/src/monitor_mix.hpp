// The speak-monitor mix of one output stream: adds the monitor's queued audio on top of what
// the stream's own queue wrote, with a square-law volume, a 10 ms fade-in and a soft limiter
// that keeps every channel within -1..+1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "orvane/audio/speak_monitor.hpp"

namespace orvane::audio_detail {

class MonitorMix {
public:
    static constexpr std::size_t kScratchFrames = 1024;

    // `rate` is the stream's rate (0 counts as 1), `channels` its frame width (0 counts as 1).
    MonitorMix(std::shared_ptr<SpeakMonitor> monitor, std::uint32_t rate, std::size_t channels);

    // Adds the monitor to the first `frames` frames of `buffer` in place. Output callback
    // thread only: no lock, no allocation, bounded work per frame; the monitor queue is only
    // tried (a busy queue is silence).
    void mix(float* buffer, std::size_t frames) noexcept;

    // 0 idle, 1 mixing.
    std::uint32_t phase() const noexcept { return phase_; }
    std::uint64_t seen_word() const noexcept { return seen_word_; }
    float gain() const noexcept { return gain_; }
    float step() const noexcept { return step_; }

private:
    // The monitor is audible and still on word `w` and fed from the current speak session,
    // with `fed` read at the start of the call.
    bool still_audible(std::uint64_t w, std::uint64_t fed) const noexcept;

    std::shared_ptr<SpeakMonitor> monitor_;
    std::size_t channels_;
    float step_;
    std::uint32_t phase_ = 0;
    std::uint64_t seen_word_ = 0;
    float gain_ = 0.0f;
    std::array<float, kScratchFrames> scratch_{};
};

}  // namespace orvane::audio_detail
