#include "orvane/audio/resampler.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>

#include <fmt/format.h>
#include <soxr.h>

namespace orvane {

namespace {

// Beyond this the library would be asked for absurd output bursts (a 1 Hz input rate to
// 48 kHz is 48000 frames per input frame); no device or service comes near it.
constexpr std::uint64_t kMaxRatio = 256;

// How long the start-up probe runs, in blocks (one second of input).
constexpr std::uint64_t kProbeBlocks = 100;

// 20-bit linear phase: passband flat (0.01 dB) to 0.913 of the lower Nyquist frequency,
// stopband from the Nyquist frequency on, so aliasing stays far below 60 dB.
soxr_quality_spec_t quality_spec() { return soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE); }

// One thread, and the smallest DFT blocks the library accepts: its output then comes in bursts
// of about 15 ms of audio rather than 38 ms, which is what the leading silence must cover.
soxr_runtime_spec_t runtime_spec() {
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    runtime.log2_min_dft_size = 8;
    runtime.log2_large_dft_size = 8;
    return runtime;
}

// Output frames owed after `blocks` input blocks: floor(blocks x block x out / in).
std::uint64_t owed_frames(std::uint64_t blocks, std::size_t block, std::uint32_t in, std::uint32_t out) {
    const unsigned __int128 total = static_cast<unsigned __int128>(blocks) * block * out / in;
    return total > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                               : static_cast<std::uint64_t>(total);
}

// Output frames of a single block, rounded up.
std::size_t block_output_ceiling(std::size_t block, std::uint32_t in, std::uint32_t out) {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(block) * out + in - 1) / in);
}

// Leading silence per (input rate, output rate, channels), worked out once per process: the
// probe costs about half a millisecond.
class DelayCache {
public:
    std::optional<std::size_t> find(std::uint32_t in, std::uint32_t out, std::size_t channels) {
        std::lock_guard lock(mutex_);
        auto found = entries_.find({in, out, channels});
        if (found == entries_.end()) return std::nullopt;
        return found->second;
    }
    void store(std::uint32_t in, std::uint32_t out, std::size_t channels, std::size_t delay) {
        std::lock_guard lock(mutex_);
        if (entries_.size() >= 256) entries_.clear();
        entries_[{in, out, channels}] = delay;
    }

private:
    std::mutex mutex_;
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::size_t>, std::size_t> entries_;
};

DelayCache& delay_cache() {
    static DelayCache cache;
    return cache;
}

}  // namespace

struct Resampler::Impl {
    Impl(soxr_t s, std::uint32_t in, std::uint32_t out, std::size_t ch)
        : soxr(s),
          channels(ch),
          input_rate(in),
          output_rate(out),
          block_frames(std::max<std::size_t>(in / 100, 1)),
          chunk_frames(std::max<std::size_t>(1024, 4 * block_output_ceiling(block_frames, in, out))),
          scratch(new float[chunk_frames * ch]) {}
    ~Impl() { soxr_delete(soxr); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Runs `frames` input frames through the library and appends whatever it releases to
    // `out`, one scratch chunk at a time.
    Status<EngineError> run(const float* in, std::size_t frames, std::vector<float>& out) const {
        for (;;) {
            std::size_t used = 0;
            std::size_t made = 0;
            const soxr_error_t error = soxr_process(soxr, in, frames, &used, scratch.get(), chunk_frames, &made);
            if (error != nullptr) return fail(EngineError::audio(error));
            out.insert(out.end(), scratch.get(), scratch.get() + made * channels);
            in += used * channels;
            frames -= used;
            // A full output chunk may mean more is waiting; an empty input with a non-null
            // pointer asks for it without signalling the end of the stream.
            if (frames == 0 && made < chunk_frames) return {};
        }
    }

    // Feeds a second of silence and records how far the library's output ever falls behind
    // what the blocks are owed; then resets the library. One block's worth on top covers the
    // slow creep of the bursts at irrational ratios.
    Result<std::size_t, EngineError> probe_delay() const {
        const std::vector<float> zeros(block_frames * channels, 0.0f);
        std::vector<float> scratch;
        std::uint64_t produced = 0;
        std::uint64_t worst = 0;
        for (std::uint64_t k = 1; k <= kProbeBlocks; ++k) {
            scratch.clear();
            ORVANE_TRY(run(zeros.data(), block_frames, scratch));
            produced += scratch.size() / channels;
            const std::uint64_t owed = owed_frames(k, block_frames, input_rate, output_rate);
            if (owed > produced) worst = std::max(worst, owed - produced);
        }
        if (const soxr_error_t error = soxr_clear(soxr); error != nullptr) return fail(EngineError::audio(error));
        return static_cast<std::size_t>(worst) + block_output_ceiling(block_frames, input_rate, output_rate);
    }

    std::size_t buffered_frames() const { return (fifo.size() - head) / channels; }

    soxr_t soxr;
    const std::size_t channels;
    const std::uint32_t input_rate;
    const std::uint32_t output_rate;
    const std::size_t block_frames;
    const std::size_t chunk_frames;
    // Where the library writes; left uninitialised, as it is only read after being written.
    const std::unique_ptr<float[]> scratch;
    std::uint64_t owed_remainder = 0;
    // Converted frames not yet handed out, interleaved, from `head` on.
    std::vector<float> fifo;
    std::size_t head = 0;
    std::size_t delay = 0;
};

Resampler::Resampler(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Resampler::Resampler(Resampler&& other) noexcept = default;
Resampler& Resampler::operator=(Resampler&& other) noexcept = default;
Resampler::~Resampler() = default;

Result<Resampler, EngineError> Resampler::create(std::uint32_t input_rate, std::uint32_t output_rate,
                                                 std::size_t channels) {
    if (input_rate == 0 || output_rate == 0 || channels == 0) {
        return fail(EngineError::sample_rate(input_rate, output_rate));
    }
    if (static_cast<std::uint64_t>(output_rate) > kMaxRatio * input_rate ||
        static_cast<std::uint64_t>(input_rate) > kMaxRatio * output_rate) {
        return fail(EngineError::audio(fmt::format("unsupported resampling ratio {} -> {}", input_rate, output_rate)));
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = quality_spec();
    const soxr_runtime_spec_t runtime = runtime_spec();
    soxr_error_t error = nullptr;
    soxr_t soxr = soxr_create(input_rate, output_rate, static_cast<unsigned>(channels), &error, &io, &quality, &runtime);
    if (soxr == nullptr || error != nullptr) {
        if (soxr != nullptr) soxr_delete(soxr);
        return fail(EngineError::audio(error != nullptr ? error : "resampler creation failed"));
    }
    auto impl = std::make_unique<Impl>(soxr, input_rate, output_rate, channels);

    std::optional<std::size_t> delay = delay_cache().find(input_rate, output_rate, channels);
    if (!delay) {
        delay = ORVANE_TRY(impl->probe_delay());
        delay_cache().store(input_rate, output_rate, channels, *delay);
    }
    impl->delay = *delay;
    impl->fifo.assign(*delay * channels, 0.0f);
    return Resampler(std::move(impl));
}

Status<EngineError> Resampler::process_append(std::span<const float> block, std::vector<float>& out) {
    Impl& s = *impl_;
    if (block.size() != s.block_frames * s.channels) {
        return fail(EngineError::audio(
            fmt::format("expected {} frames x {} channels, got {} samples", s.block_frames, s.channels, block.size())));
    }
    // Drop what was handed out before the buffer grows again, once it is worth the move.
    if (s.head >= 16384 && s.head * 2 >= s.fifo.size()) {
        s.fifo.erase(s.fifo.begin(), s.fifo.begin() + static_cast<std::ptrdiff_t>(s.head));
        s.head = 0;
    }
    ORVANE_TRY(s.run(block.data(), s.block_frames, s.fifo));
    // floor(k x block x out / in) - floor((k - 1) x block x out / in), kept as a running
    // remainder; block x out stays below 2^58 for any 32-bit rates within the ratio limit.
    const std::uint64_t numerator = s.owed_remainder + std::uint64_t{s.block_frames} * s.output_rate;
    const auto frames = static_cast<std::size_t>(numerator / s.input_rate);
    s.owed_remainder = numerator % s.input_rate;
    if (s.buffered_frames() < frames) {
        // The library fell behind even the leading silence: pause the signal with silence
        // rather than hand out a short block, so every length stays exact.
        const std::size_t missing = frames - s.buffered_frames();
        s.fifo.insert(s.fifo.begin() + static_cast<std::ptrdiff_t>(s.head), missing * s.channels, 0.0f);
        s.delay += missing;
    }
    const auto first = s.fifo.begin() + static_cast<std::ptrdiff_t>(s.head);
    out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(frames * s.channels));
    s.head += frames * s.channels;
    return {};
}

Result<std::vector<float>, EngineError> Resampler::process(std::span<const float> block) {
    std::vector<float> out;
    ORVANE_TRY(process_append(block, out));
    return out;
}

std::vector<float> Resampler::resample(std::optional<Resampler>& slot, std::vector<float>& pending,
                                       std::span<const float> input, std::uint32_t input_rate,
                                       std::uint32_t output_rate) {
    const std::uint32_t in = std::max<std::uint32_t>(input_rate, 1);
    const std::uint32_t out = std::max<std::uint32_t>(output_rate, 1);
    if (in == out) {
        slot.reset();
        pending.clear();
        return std::vector<float>(input.begin(), input.end());
    }
    if (!slot || slot->input_rate() != in || slot->output_rate() != out || slot->channels() != 1) {
        slot.reset();
        pending.clear();
        auto built = create(in, out, 1);
        if (!built) return {};
        slot.emplace(std::move(*built));
    }
    pending.insert(pending.end(), input.begin(), input.end());
    const std::size_t block = slot->input_block_frames();
    std::vector<float> result;
    std::size_t taken = 0;
    while (pending.size() - taken >= block) {
        // A failed block contributes nothing; the next one is tried all the same.
        (void)slot->process_append(std::span<const float>(pending).subspan(taken, block), result);
        taken += block;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(taken));
    return result;
}

std::size_t Resampler::input_block_frames() const noexcept { return impl_->block_frames; }
std::size_t Resampler::channels() const noexcept { return impl_->channels; }
std::uint32_t Resampler::input_rate() const noexcept { return impl_->input_rate; }
std::uint32_t Resampler::output_rate() const noexcept { return impl_->output_rate; }
std::size_t Resampler::delay_frames() const noexcept { return impl_->delay; }

}  // namespace orvane
