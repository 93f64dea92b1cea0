#include "orvane/audio/stream_resampler.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "orvane/core/uint128.hpp"

namespace orvane {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

StreamResampler::StreamResampler(std::uint32_t output_rate) : output_rate_(std::max<std::uint32_t>(output_rate, 1)) {}

std::vector<float> StreamResampler::process(std::span<const std::int16_t> block, std::uint32_t input_rate) {
    const std::uint32_t r = std::max<std::uint32_t>(input_rate, 1);
    if (active_ && r == input_rate_) {
        frames_in_ = saturating_add(frames_in_, block.size());
    } else {
        resampler_.reset();
        pending_.clear();
        active_ = true;
        input_rate_ = r;
        frames_out_ = 0;
        frames_in_ = block.size();
    }
    std::vector<float> floats(block.size());
    std::transform(block.begin(), block.end(), floats.begin(),
                   [](std::int16_t s) { return static_cast<float>(s) * (1.0f / 32768.0f); });
    std::vector<float> out = Resampler::resample(resampler_, pending_, floats, r, output_rate_);
    frames_out_ = saturating_add(frames_out_, out.size());
    return out;
}

Result<std::vector<float>, AudioError> StreamResampler::drain() {
    StreamResampler stage = std::exchange(*this, StreamResampler(output_rate_));
    if (!stage.active_ || !stage.resampler_) return std::vector<float>{};

    const UInt128 expected_wide = UInt128::product(stage.frames_in_, stage.output_rate_) / stage.input_rate_;
    if (!expected_wide.fits_64()) return fail(AudioError{"finite output duration overflow"});
    const std::uint64_t expected = expected_wide.low();
    if (stage.frames_out_ >= expected) return std::vector<float>{};
    const std::uint64_t missing = expected - stage.frames_out_;

    Resampler& resampler = *stage.resampler_;
    const std::size_t block = resampler.input_block_frames();
    if (stage.pending_.size() >= block) return fail(AudioError{"pending resampler input exceeds a partial block"});
    std::vector<float> input = std::move(stage.pending_);
    input.resize(block, 0.0f);

    std::vector<float> collected;
    while (collected.size() < missing) {
        auto converted = resampler.process(input);
        if (!converted) return fail(AudioError{converted.error().display()});
        if (converted->empty()) return fail(AudioError{"resampler made no progress while draining"});
        const std::size_t take = static_cast<std::size_t>(
            std::min<std::uint64_t>(missing - collected.size(), converted->size()));
        collected.insert(collected.end(), converted->begin(), converted->begin() + static_cast<std::ptrdiff_t>(take));
        // Every further block is silence that flushes the filter.
        std::fill(input.begin(), input.end(), 0.0f);
    }
    return collected;
}

}  // namespace orvane
