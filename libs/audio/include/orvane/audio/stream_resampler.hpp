// The resampling stage of one stream of 16-bit audio, with the sample clock that lets its end
// come out exactly as long as its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "orvane/audio/resampler.hpp"
#include "orvane/audio/types.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

// Converts blocks of mono 16-bit samples at any input rate into floats at one output rate,
// counting the frames that go in and come out since the stream (re)started. A change of input
// rate restarts the stream. Owned by one task; not real-time safe.
class StreamResampler {
public:
    // An output rate of 0 is taken as 1.
    explicit StreamResampler(std::uint32_t output_rate);

    // Floats at the output rate, possibly none while the first input block is collected. Each
    // sample is scaled by 2^-15. Equal rates copy.
    std::vector<float> process(std::span<const std::int16_t> block, std::uint32_t input_rate);

    // Brings the stream's output up to exactly frames_in x output_rate / input_rate (rounded
    // down) by padding the held tail with silence, and leaves the stage as if new. Nothing
    // when the stage never ran, copies, or is already there. Errors: "finite output duration
    // overflow", "pending resampler input exceeds a partial block", "resampler made no
    // progress while draining", or the resampler's own error text.
    Result<std::vector<float>, AudioError> drain();

    std::uint32_t output_rate() const noexcept { return output_rate_; }
    bool is_active() const noexcept { return active_; }
    std::uint32_t input_rate() const noexcept { return input_rate_; }
    std::uint64_t frames_in() const noexcept { return frames_in_; }
    std::uint64_t frames_out() const noexcept { return frames_out_; }
    std::size_t pending_samples() const noexcept { return pending_.size(); }
    bool has_resampler() const noexcept { return resampler_.has_value(); }

private:
    std::vector<float> pending_;
    std::optional<Resampler> resampler_;
    bool active_ = false;
    std::uint32_t input_rate_ = 1;
    std::uint64_t frames_in_ = 0;
    std::uint64_t frames_out_ = 0;
    std::uint32_t output_rate_;
};

}  // namespace orvane
