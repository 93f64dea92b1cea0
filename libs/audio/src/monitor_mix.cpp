#include "monitor_mix.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane::audio_detail {

namespace {

constexpr float kSilenceFloor = 1.0e-7f;

using Float4 = float __attribute__((vector_size(16)));

inline Float4 load4(const float* p) noexcept {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, Float4 v) noexcept { std::memcpy(p, &v, sizeof v); }

// The highest and lowest value of one frame, and whether every value is finite. Wide frames go
// four channels at a time; a product with zero turns any infinity or NaN into a NaN that the
// sum keeps.
struct Extremes {
    float high;
    float low;
    bool finite;
};

inline void widen(Float4 v, Float4& high, Float4& low, Float4& probe) noexcept {
    high = v > high ? v : high;
    low = v < low ? v : low;
    probe += v * 0.0f;
}

Extremes extremes(const float* x, std::size_t n) noexcept {
    if (n < 4) {
        Extremes e{x[0], x[0], true};
        for (std::size_t c = 0; c < n; ++c) {
            if (!std::isfinite(x[c])) return {0.0f, 0.0f, false};
            e.high = std::max(e.high, x[c]);
            e.low = std::min(e.low, x[c]);
        }
        return e;
    }
    Float4 high = load4(x);
    Float4 low = high;
    Float4 probe = high * 0.0f;
    std::size_t c = 4;
    for (; c + 4 <= n; c += 4) widen(load4(x + c), high, low, probe);
    // The last partial group overlaps channels already seen, which changes no extreme.
    if (c < n) widen(load4(x + n - 4), high, low, probe);
    Extremes e{high[0], low[0], true};
    for (int lane = 0; lane < 4; ++lane) {
        e.high = std::max(e.high, high[lane]);
        e.low = std::min(e.low, low[lane]);
        if (probe[lane] != 0.0f) e.finite = false;
    }
    return e;
}

inline void add_to_frame(float* x, std::size_t n, float v) noexcept {
    std::size_t c = 0;
    if (n >= 4) {
        const Float4 b = {v, v, v, v};
        for (; c + 4 <= n; c += 4) store4(x + c, load4(x + c) + b);
    }
    for (; c < n; ++c) x[c] += v;
}

// tanh for y >= 0 through one exponential: within 1e-7 of the exact value, at a third of the
// cost of std::tanh.
inline float tanh_positive(float y) noexcept {
    const float e = std::exp(-2.0f * y);
    return (1.0f - e) / (1.0f + e);
}

}  // namespace

MonitorMix::MonitorMix(std::shared_ptr<SpeakMonitor> monitor, std::uint32_t rate, std::size_t channels)
    : monitor_(std::move(monitor)),
      channels_(std::max<std::size_t>(channels, 1)),
      // A full swing takes rate / 100 frames: 10 ms.
      step_(1.0f / std::max(static_cast<float>(std::max<std::uint32_t>(rate, 1)) * 0.01f, 1.0f)) {}

bool MonitorMix::still_audible(std::uint64_t w, std::uint64_t fed) const noexcept {
    const SpeakMonitor& m = *monitor_;
    const std::uint64_t word = m.word();
    return (word & 1) != 0 && m.output_ready() && (m.volume() & 0xFF) != 0 && word == w &&
           m.current_speak_sequence() == fed;
}

void MonitorMix::mix(float* buffer, std::size_t frames) noexcept {
    const SpeakMonitor& m = *monitor_;
    const std::uint64_t w = m.word();
    const bool on = (w & 1) != 0 && m.output_ready();
    std::uint32_t volume = 0;
    std::uint64_t fed = 0;
    if (on) {
        volume = m.volume() & 0xFF;
        fed = m.fed_sequence();
    }
    if (!on || volume == 0) {
        if (phase_ == 1) {
            gain_ = 0.0f;
            phase_ = 0;
            seen_word_ = w;
        }
        return;
    }
    if (phase_ != 1 || seen_word_ != w) {
        // Every (re)start fades in from silence.
        gain_ = 0.0f;
        phase_ = 1;
        seen_word_ = w;
    }
    if (!still_audible(w, fed)) return;

    const float level = static_cast<float>(m.volume() & 0xFF) / 100.0f;
    const float target = level * level;
    if (frames == 0) return;

    PlaybackQueue& queue = *m.queue();
    const std::size_t n = channels_;
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t block = std::min(frames - done, kScratchFrames);
        (void)queue.read_frames(scratch_.data(), block, 1);
        // The monitor may have changed while the queue was read; its samples are then dropped.
        if (!still_audible(w, fed)) return;
        float* frame = buffer + done * n;
        for (std::size_t i = 0; i < block; ++i, frame += n) {
            gain_ += std::clamp(target - gain_, -step_, step_);
            const float s = scratch_[i];
            if (!std::isfinite(s) || std::fabs(s) < kSilenceFloor || gain_ == 0.0f) continue;
            float v = s * gain_;
            if (!std::isfinite(v)) continue;
            const Extremes e = extremes(frame, n);
            if (!e.finite) continue;
            // The room left by the most heavily loaded channel in the direction of v.
            const float room = std::max(v > 0.0f ? 1.0f - e.high : 1.0f + e.low, 0.0f);
            if (room == 0.0f) continue;
            const float knee = 0.8f * room;
            const float magnitude = std::fabs(v);
            if (magnitude > knee) {
                const float span = 0.2f * room;
                v = std::copysign(knee + span * tanh_positive((magnitude - knee) / span), v);
            }
            if (v == 0.0f) continue;
            add_to_frame(frame, n, v);
        }
        done += block;
    }
}

}  // namespace orvane::audio_detail
