/*
 * Converts interleaved float samples to 16-bit PCM and averages the channels of each frame into
 * mono.
 */
#include "orvane/capture/samples.hpp"

#include <algorithm>
#include <cmath>

namespace orvane {

std::vector<std::int16_t> f32_to_pcm16(std::span<const float> samples) {
    std::vector<std::int16_t> out;
    out.reserve(samples.size());
    for (const float s : samples) {
        // NaN would pass through the clamp, and converting it to an integer is undefined, so it
        // becomes silence.
        if (std::isnan(s)) {
            out.push_back(0);
            continue;
        }
        // After the clamp the product lies within ±32767, so the conversion cannot overflow.
        const float scaled = std::clamp(s, -1.0f, 1.0f) * 32767.0f;
        out.push_back(static_cast<std::int16_t>(std::trunc(scaled)));
    }
    return out;
}

std::vector<float> downmix_to_mono(std::span<const float> samples, std::uint16_t channels) {
    if (channels <= 1) return std::vector<float>(samples.begin(), samples.end());
    const std::size_t c = channels;
    std::vector<float> out;
    // Rounded up because a trailing partial frame also yields a sample.
    out.reserve((samples.size() + c - 1) / c);
    for (std::size_t i = 0; i < samples.size(); i += c) {
        const std::size_t end = std::min(samples.size(), i + c);
        float sum = 0.0f;
        for (std::size_t k = i; k < end; ++k) sum += samples[k];
        // A partial last frame is still divided by the full channel count: stereo {1, 1, 1} gives
        // {1, 0.5}.
        out.push_back(sum / static_cast<float>(c));
    }
    return out;
}

}  // namespace orvane
