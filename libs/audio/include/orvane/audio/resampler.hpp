// Sample-rate conversion in fixed 10 ms input blocks, with exactly predictable output lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orvane/api/engine_error.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

// The windowed-sinc filter every Resampler uses, in input samples: 64 taps, a Blackman-Harris
// window squared, cut off at 0.9 of the Nyquist frequency (of the output when it is the lower
// one), tabulated at 128 points between input samples and interpolated linearly between them.
struct SincFilter {
    static constexpr std::size_t kTaps = 64;
    static constexpr std::size_t kOversampling = 128;
    static constexpr float kCutoff = 0.9f;

    // The cutoff as a fraction of the input's Nyquist frequency.
    static double cutoff(std::uint32_t input_rate, std::uint32_t output_rate) noexcept;
    // The filter's value, before normalisation, at `x` input samples from its centre (zero
    // outside +-kTaps/2), in double precision.
    static double kernel(double x, double cutoff) noexcept;
};

// A windowed-sinc converter for one pair of rates and one channel count.
//
// It takes exactly one input block per call, max(input_rate / 100, 1) frames, and returns
// exactly the frames that block is owed: after k blocks the output totals
// floor(k x block x output_rate / input_rate) frames. Output frame j is the input at
// j x input_rate / output_rate - 32 input frames: the filter looks 32 input frames ahead, so
// that is all the lag there is (0.7 ms at 48 kHz input) and a stream's first block already
// carries signal. A caller that must hear the tail feeds blocks of zeros.
//
// One owner at a time. Construction allocates; process_into() does not. Move-only.
class Resampler {
public:
    // How far the output lags the input, in input frames: half the filter.
    static constexpr std::size_t kDelayInputFrames = SincFilter::kTaps / 2;

    // Fails with EngineError::SampleRate{input_rate, output_rate} when a rate or the channel
    // count is 0, and with EngineError::Audio "unsupported resampling ratio {} -> {}" when the
    // ratio lies beyond 1:256 either way.
    static Result<Resampler, EngineError> create(std::uint32_t input_rate, std::uint32_t output_rate,
                                                 std::size_t channels);

    Resampler(Resampler&& other) noexcept;
    Resampler& operator=(Resampler&& other) noexcept;
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    ~Resampler();

    // Converts one block of interleaved samples (exactly input_block_frames() x channels()).
    // Errors: EngineError::Audio "expected {} frames x {} channels, got {} samples" for any
    // other length.
    Result<std::vector<float>, EngineError> process(std::span<const float> block);

    // process() into the caller's buffer, which must hold max_output_frames() x channels()
    // samples; returns the frames written. Errors as process(), plus EngineError::Audio
    // "output buffer holds {} samples, {} needed" for a short buffer. Never allocates.
    Result<std::size_t, EngineError> process_into(std::span<const float> block, std::span<float> out);

    // Converts mono input of any length through the resampler in `slot`, keeping the tail
    // shorter than one block in `pending` for the next call. Rates below 1 count as 1. Equal
    // rates empty the slot and pending and return a copy. A slot built for other rates is
    // replaced (pending is cleared); when building fails the slot stays empty and the input is
    // dropped. A block whose conversion fails contributes nothing. Never fails.
    static std::vector<float> resample(std::optional<Resampler>& slot, std::vector<float>& pending,
                                       std::span<const float> input, std::uint32_t input_rate,
                                       std::uint32_t output_rate);

    std::size_t input_block_frames() const noexcept;
    // The most frames one block can yield: ceil(block x output_rate / input_rate).
    std::size_t max_output_frames() const noexcept;
    std::size_t channels() const noexcept;
    std::uint32_t input_rate() const noexcept;
    std::uint32_t output_rate() const noexcept;
    // The output lag in output frames: kDelayInputFrames x output_rate / input_rate.
    double delay_frames() const noexcept;

private:
    struct Impl;
    explicit Resampler(std::unique_ptr<Impl> impl);
    // Appends the converted block to `out`.
    Status<EngineError> process_append(std::span<const float> block, std::vector<float>& out);

    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane
