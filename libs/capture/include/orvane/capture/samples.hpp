// Sample conversions used on the way from a capture to a translation service.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

// Each sample clamped to [-1, 1], times 32767, truncated toward zero: 1.0 gives 32767 and
// -1.0 gives -32767 (never -32768); NaN gives 0.
std::vector<std::int16_t> f32_to_pcm16(std::span<const float> samples);

// One mono sample per frame of `channels` interleaved samples: the frame's sum divided by
// `channels` (also for a short last frame, whose missing channels count as zero). With 0 or
// 1 channel the samples are copied.
std::vector<float> downmix_to_mono(std::span<const float> samples, std::uint16_t channels);

}  // namespace orvane
