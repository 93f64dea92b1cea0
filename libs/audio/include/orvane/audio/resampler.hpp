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

// A windowed-sinc converter (libsoxr, high-quality linear-phase recipe: flat to 91 % of the
// lower Nyquist frequency, so 7.3 kHz at a 16 kHz output) for one pair of rates and one
// channel count.
//
// It takes exactly one input block per call, max(input_rate / 100, 1) frames, and returns
// exactly the frames that block is owed: after k blocks the output totals
// floor(k x block x output_rate / input_rate) frames. The library releases its output in
// bursts, so the converter starts with a stretch of leading silence long enough to cover the
// bursts and buffers what the library hands out early. Its output therefore lags the input by
// delay_frames(); a caller that must hear the tail feeds blocks of zeros.
//
// One owner at a time; not real-time safe (allocates). Move-only.
class Resampler {
public:
    // Fails with EngineError::SampleRate{input_rate, output_rate} when a rate or the channel
    // count is 0, and with EngineError::Audio when the library refuses the parameters or the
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
    // other length, or the library's error text.
    Result<std::vector<float>, EngineError> process(std::span<const float> block);

    // Converts mono input of any length through the resampler in `slot`, keeping the tail
    // shorter than one block in `pending` for the next call. Rates below 1 count as 1. Equal
    // rates empty the slot and pending and return a copy. A slot built for other rates is
    // replaced (pending is cleared); when building fails the slot stays empty and the input is
    // dropped. A block whose conversion fails contributes nothing. Never fails.
    static std::vector<float> resample(std::optional<Resampler>& slot, std::vector<float>& pending,
                                       std::span<const float> input, std::uint32_t input_rate,
                                       std::uint32_t output_rate);

    std::size_t input_block_frames() const noexcept;
    std::size_t channels() const noexcept;
    std::uint32_t input_rate() const noexcept;
    std::uint32_t output_rate() const noexcept;
    // The output lag in output frames: the leading silence, plus any silence inserted later
    // had the library ever fallen behind it (which keeps every output length exact).
    std::size_t delay_frames() const noexcept;

private:
    struct Impl;
    explicit Resampler(std::unique_ptr<Impl> impl);
    // Appends the converted block to `out`.
    Status<EngineError> process_append(std::span<const float> block, std::vector<float>& out);

    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane
