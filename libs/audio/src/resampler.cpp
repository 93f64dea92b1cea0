#include "orvane/audio/resampler.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <utility>
#include <numbers>

#include <fmt/format.h>

#include "orvane/core/panic.hpp"

namespace orvane {

namespace {

constexpr std::size_t kTaps = SincFilter::kTaps;
constexpr std::size_t kPhases = SincFilter::kOversampling;
constexpr std::size_t kHalf = kTaps / 2;

// Beyond this a single input frame would owe hundreds of output frames (or the reverse); no
// device or service comes near it.
constexpr std::uint64_t kMaxRatio = 256;

// The filter at the 129 points p/128 (p = 0..128) of one input step: row p holds the taps for
// an output that falls p/128 of a step after the input frame 32 places before the newest one
// it uses. Row 128 is row 0 moved by one tap, so interpolating never looks past the table.
// Normalised so the taps of a row sum to 1 on average: a constant passes unchanged.
using KernelTable = std::vector<float>;

std::shared_ptr<const KernelTable> build_table(double cutoff) {
    std::vector<double> values((kPhases + 1) * kTaps);
    double sum = 0.0;
    for (std::size_t p = 0; p <= kPhases; ++p) {
        for (std::size_t j = 0; j < kTaps; ++j) {
            const double x = static_cast<double>(j) - static_cast<double>(kHalf - 1) -
                             static_cast<double>(p) / static_cast<double>(kPhases);
            values[p * kTaps + j] = SincFilter::kernel(x, cutoff);
            if (p < kPhases) sum += values[p * kTaps + j];
        }
    }
    const double scale = static_cast<double>(kPhases) / sum;
    auto table = std::make_shared<KernelTable>(values.size());
    std::transform(values.begin(), values.end(), table->begin(),
                   [scale](double v) { return static_cast<float>(v * scale); });
    return table;
}

// Past this many output positions per input pattern the per-position filters would outgrow
// the caches (1024 x 256 bytes); such rate pairs blend two table rows per output instead.
constexpr std::uint64_t kMaxPositionFilters = 1024;

// The filter for each of the `period` positions k / period (k = 0 .. period - 1) an output can
// take between two input frames, each the linear blend of the two table rows around it. Where
// the pattern is short this is worked out once instead of at every output.
std::shared_ptr<const std::vector<float>> build_position_filters(const KernelTable& table, std::uint64_t period) {
    auto filters = std::make_shared<std::vector<float>>(period * kTaps);
    for (std::uint64_t k = 0; k < period; ++k) {
        const double t = static_cast<double>(k * kPhases) / static_cast<double>(period);
        const auto p = static_cast<std::size_t>(t);
        const double a = t - static_cast<double>(p);
        const float* row0 = table.data() + p * kTaps;
        const float* row1 = row0 + kTaps;
        for (std::size_t j = 0; j < kTaps; ++j) {
            (*filters)[k * kTaps + j] = static_cast<float>(row0[j] + a * (static_cast<double>(row1[j]) - row0[j]));
        }
    }
    return filters;
}

struct Filters {
    std::shared_ptr<const KernelTable> table;
    // Empty when the pattern is too long.
    std::shared_ptr<const std::vector<float>> by_position;
};

// Filters per reduced rate pair, built once per process: a stream builds a resampler at every
// start, and a table costs some 8000 sines and cosines.
Filters filters_for(std::uint64_t in, std::uint64_t out, double cutoff) {
    static std::mutex mutex;
    static std::map<std::uint64_t, std::shared_ptr<const KernelTable>> tables;
    static std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<const std::vector<float>>> positions;
    std::lock_guard lock(mutex);
    if (tables.size() >= 64) tables.clear();
    if (positions.size() >= 64) positions.clear();
    auto& table = tables[std::bit_cast<std::uint64_t>(cutoff)];
    if (!table) table = build_table(cutoff);
    Filters filters{table, nullptr};
    if (out <= kMaxPositionFilters) {
        auto& by_position = positions[{in, out}];
        if (!by_position) by_position = build_position_filters(*table, out);
        filters.by_position = by_position;
    }
    return filters;
}

// Where the next output falls, in input frames: frame + offset / period, with the rate pair
// reduced by its greatest common divisor (in / out = step_whole + step_rest / period).
struct Cursor {
    std::int64_t frame = 0;
    std::uint64_t offset = 0;
};

struct Stepping {
    std::uint64_t step_whole;
    std::uint64_t step_rest;
    std::uint64_t period;
};

struct Planar {
    const float* history;  // channel c's frames start at history + c x stride
    std::size_t stride;
    std::size_t channels;
    std::int64_t oldest;  // the input frame at history[0]
};

inline void step(Cursor& cursor, const Stepping& stepping) noexcept {
    cursor.offset += stepping.step_rest;
    if (cursor.offset >= stepping.period) {
        cursor.offset -= stepping.period;
        ++cursor.frame;
    }
    cursor.frame += static_cast<std::int64_t>(stepping.step_whole);
}

// Output frame j lies at input position cursor - 32: its taps are the input frames
// cursor.frame - 63 .. cursor.frame, so they start this far into a channel's history.
inline std::size_t first_tap(const Cursor& cursor, const Planar& in) noexcept {
    return static_cast<std::size_t>(cursor.frame - in.oldest) + 1 - kTaps;
}

// Eight floats in the compiler's portable vector notation: one AVX register, or two SSE or
// NEON ones. The type stays inside the macros below and out of every function signature,
// where its passing convention would differ between the builds of the output loops.
using Lanes = float __attribute__((vector_size(32)));
using LaneIndex = std::int32_t __attribute__((vector_size(32)));
constexpr std::size_t kLaneCount = 8;

#if defined(__clang__)
#define ORVANE_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define ORVANE_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, LaneIndex{__VA_ARGS__})
#endif

// `acc` = the 64 products of `x` and `taps`, folded into eight lanes. Four independent partial
// sums, so the multiply-adds overlap instead of each waiting for the one before.
#define ORVANE_DOT64_LANES(acc, x, taps)                                             \
    do {                                                                             \
        Lanes part_[4];                                                              \
        for (std::size_t k_ = 0; k_ < 4; ++k_) {                                     \
            Lanes a_, b_, c_, d_;                                                    \
            std::memcpy(&a_, (x) + k_ * kLaneCount, sizeof(Lanes));                  \
            std::memcpy(&b_, (taps) + k_ * kLaneCount, sizeof(Lanes));               \
            std::memcpy(&c_, (x) + (k_ + 4) * kLaneCount, sizeof(Lanes));            \
            std::memcpy(&d_, (taps) + (k_ + 4) * kLaneCount, sizeof(Lanes));         \
            part_[k_] = a_ * b_ + c_ * d_;                                           \
        }                                                                            \
        (acc) = (part_[0] + part_[1]) + (part_[2] + part_[3]);                       \
    } while (false)

#define ORVANE_SUM_LANES(s) ((((s)[0] + (s)[4]) + ((s)[1] + (s)[5])) + (((s)[2] + (s)[6]) + ((s)[3] + (s)[7])))

// The output loops, built for the x86-64 baseline and again for AVX2 with FMA; the loader
// picks the one the processor runs. Elsewhere (ARM64 has its vector unit in the baseline) one
// build serves. ThreadSanitizer builds leave the clones out: their resolver runs before the
// sanitizer's runtime is set up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ORVANE_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ORVANE_VECTOR_CLONES
#endif

// With a filter per output position. Mono output goes eight frames at a time, so the eight
// sums are folded together in one transpose rather than one by one.
ORVANE_VECTOR_CLONES
void convert_by_position(const float* filters, const Planar& in, const Stepping& stepping, Cursor& cursor,
                         float* out, std::size_t frames) {
    Cursor at = cursor;
    std::size_t f = 0;
    if (in.channels == 1) {
        for (; f + kLaneCount <= frames; f += kLaneCount) {
            Lanes acc[kLaneCount];
            for (std::size_t k = 0; k < kLaneCount; ++k) {
                ORVANE_DOT64_LANES(acc[k], in.history + first_tap(at, in), filters + at.offset * kTaps);
                step(at, stepping);
            }
            // Pairwise: lane k of the result is the sum of acc[k]'s lanes.
            Lanes pairs[4];
            for (std::size_t k = 0; k < 4; ++k) {
                pairs[k] = ORVANE_SHUFFLE(acc[2 * k], acc[2 * k + 1], 0, 8, 2, 10, 4, 12, 6, 14) +
                           ORVANE_SHUFFLE(acc[2 * k], acc[2 * k + 1], 1, 9, 3, 11, 5, 13, 7, 15);
            }
            const Lanes low = ORVANE_SHUFFLE(pairs[0], pairs[1], 0, 1, 8, 9, 4, 5, 12, 13) +
                              ORVANE_SHUFFLE(pairs[0], pairs[1], 2, 3, 10, 11, 6, 7, 14, 15);
            const Lanes high = ORVANE_SHUFFLE(pairs[2], pairs[3], 0, 1, 8, 9, 4, 5, 12, 13) +
                               ORVANE_SHUFFLE(pairs[2], pairs[3], 2, 3, 10, 11, 6, 7, 14, 15);
            const Lanes sums = ORVANE_SHUFFLE(low, high, 0, 1, 2, 3, 8, 9, 10, 11) +
                               ORVANE_SHUFFLE(low, high, 4, 5, 6, 7, 12, 13, 14, 15);
            std::memcpy(out + f, &sums, sizeof(Lanes));
        }
    }
    for (; f < frames; ++f) {
        const float* taps = filters + at.offset * kTaps;
        for (std::size_t c = 0; c < in.channels; ++c) {
            Lanes acc;
            ORVANE_DOT64_LANES(acc, in.history + c * in.stride + first_tap(at, in), taps);
            out[f * in.channels + c] = ORVANE_SUM_LANES(acc);
        }
        step(at, stepping);
    }
    cursor = at;
}

// Whole-number upsampling (out = kFactor x in): the kFactor outputs after input frame n read
// the same 64 frames, each through its own fixed filter, so each filter runs as a plain FIR
// over consecutive input frames. Eight frames share a vector, `kGroups` vectors of frames go
// together, and every loaded input vector serves all phases: no horizontal sums, and the taps
// are broadcast from the filter rows. Returns the outputs written; the cursor must sit on a
// frame (offset 0), and what does not fill a whole vector is left to the caller.
template <std::size_t kFactor, std::size_t kGroups>
ORVANE_VECTOR_CLONES
std::size_t convert_upsampling(const float* filters, const Planar& in, Cursor& cursor, float* out,
                               std::size_t frames) {
    constexpr std::size_t kFramesPerRun = kGroups * kLaneCount;
    constexpr std::size_t kOutputsPerRun = kFramesPerRun * kFactor;
    std::size_t done = 0;
    for (; done + kOutputsPerRun <= frames; done += kOutputsPerRun) {
        for (std::size_t c = 0; c < in.channels; ++c) {
            const float* x = in.history + c * in.stride + first_tap(cursor, in);
            Lanes acc[kFactor][kGroups] = {};
            for (std::size_t j = 0; j < kTaps; ++j) {
                Lanes v[kGroups];
#pragma GCC unroll 8
                for (std::size_t g = 0; g < kGroups; ++g) std::memcpy(&v[g], x + j + g * kLaneCount, sizeof(Lanes));
#pragma GCC unroll 8
                for (std::size_t p = 0; p < kFactor; ++p) {
                    const float tap = filters[p * kTaps + j];
#pragma GCC unroll 8
                    for (std::size_t g = 0; g < kGroups; ++g) acc[p][g] += v[g] * tap;
                }
            }
            float* o = out + done * in.channels + c;
            if (kFactor == 2 && in.channels == 1) {
#pragma GCC unroll 8
                for (std::size_t g = 0; g < kGroups; ++g) {
                    const Lanes low = ORVANE_SHUFFLE(acc[0][g], acc[kFactor - 1][g], 0, 8, 1, 9, 2, 10, 3, 11);
                    const Lanes high = ORVANE_SHUFFLE(acc[0][g], acc[kFactor - 1][g], 4, 12, 5, 13, 6, 14, 7, 15);
                    std::memcpy(o + g * 2 * kLaneCount, &low, sizeof(Lanes));
                    std::memcpy(o + g * 2 * kLaneCount + kLaneCount, &high, sizeof(Lanes));
                }
                continue;
            }
            float lanes[kFactor][kFramesPerRun];
#pragma GCC unroll 8
            for (std::size_t p = 0; p < kFactor; ++p) {
#pragma GCC unroll 8
                for (std::size_t g = 0; g < kGroups; ++g) std::memcpy(&lanes[p][g * kLaneCount], &acc[p][g], sizeof(Lanes));
            }
            for (std::size_t i = 0; i < kFramesPerRun; ++i) {
                for (std::size_t p = 0; p < kFactor; ++p) o[(i * kFactor + p) * in.channels] = lanes[p][i];
            }
        }
        cursor.frame += static_cast<std::int64_t>(kFramesPerRun);
    }
    return done;
}

// With the two table rows around each output's position, blended.
ORVANE_VECTOR_CLONES
void convert_by_blending(const float* table, const Planar& in, const Stepping& stepping, Cursor& cursor,
                         float* out, std::size_t frames) {
    Cursor at = cursor;
    const double inverse_period = 1.0 / static_cast<double>(stepping.period);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint64_t scaled = at.offset * kPhases;
        const float* row0 = table + scaled / stepping.period * kTaps;
        const auto a = static_cast<float>(static_cast<double>(scaled % stepping.period) * inverse_period);
        for (std::size_t c = 0; c < in.channels; ++c) {
            const float* x = in.history + c * in.stride + first_tap(at, in);
            Lanes acc0;
            Lanes acc1;
            ORVANE_DOT64_LANES(acc0, x, row0);
            ORVANE_DOT64_LANES(acc1, x, row0 + kTaps);
            const float s0 = ORVANE_SUM_LANES(acc0);
            const float s1 = ORVANE_SUM_LANES(acc1);
            out[f * in.channels + c] = s0 + a * (s1 - s0);
        }
        step(at, stepping);
    }
    cursor = at;
}

#undef ORVANE_VECTOR_CLONES
#undef ORVANE_SUM_LANES
#undef ORVANE_DOT64_LANES
#undef ORVANE_SHUFFLE

}  // namespace

double SincFilter::cutoff(std::uint32_t input_rate, std::uint32_t output_rate) noexcept {
    double c = static_cast<double>(kCutoff);
    if (output_rate < input_rate) c *= static_cast<double>(output_rate) / static_cast<double>(input_rate);
    return c;
}

double SincFilter::kernel(double x, double cutoff) noexcept {
    constexpr double half = static_cast<double>(kTaps) / 2.0;
    if (x <= -half || x >= half) return 0.0;
    const double u = std::numbers::pi * cutoff * x;
    const double sinc = u == 0.0 ? 1.0 : std::sin(u) / u;
    // Blackman-Harris over the filter's span, squared.
    const double t = 2.0 * std::numbers::pi * (x + half) / static_cast<double>(kTaps);
    const double window = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
    return cutoff * sinc * window * window;
}

struct Resampler::Impl {
    Impl(std::uint32_t in, std::uint32_t out, std::size_t ch)
        : channels(ch),
          input_rate(in),
          output_rate(out),
          block_frames(std::max<std::size_t>(in / 100, 1)),
          max_output(static_cast<std::size_t>((std::uint64_t{block_frames} * out + in - 1) / in)),
          stepping(reduced_stepping(in, out)),
          // The oldest frame still needed lies at most one output step plus the filter before
          // the newest one.
          capacity(block_frames + kTaps + stepping.step_whole + 2),
          filters(filters_for(in / stepping_gcd(in, out), stepping.period, SincFilter::cutoff(in, out))),
          history(capacity * ch, 0.0f) {}

    static std::uint64_t stepping_gcd(std::uint32_t in, std::uint32_t out) { return std::gcd(in, out); }
    static Stepping reduced_stepping(std::uint32_t in, std::uint32_t out) {
        const std::uint64_t g = std::gcd(in, out);
        const std::uint64_t a = in / g;
        const std::uint64_t b = out / g;
        return Stepping{a / b, a % b, b};
    }

    // Output frames owed by the next block: floor(k x block x out / in) minus what came before,
    // kept as a running remainder (block x out stays below 2^58 for 32-bit rates).
    std::size_t owed_by_next_block() {
        const std::uint64_t numerator = owed_remainder + std::uint64_t{block_frames} * output_rate;
        owed_remainder = numerator % input_rate;
        return static_cast<std::size_t>(numerator / input_rate);
    }

    void run(std::span<const float> block, std::span<float> out, std::size_t frames) {
        for (std::size_t c = 0; c < channels; ++c) {
            float* h = history.data() + c * capacity + held;
            for (std::size_t i = 0; i < block_frames; ++i) h[i] = block[i * channels + c];
        }
        held += block_frames;

        const Planar planar{history.data(), capacity, channels, oldest};
        if (filters.by_position) {
            const float* by_position = filters.by_position->data();
            std::size_t done = 0;
            // Doubling (24 -> 48 kHz) and tripling (16 -> 48 kHz) run as plain filters. A block
            // ends on an input frame for both, so the cursor sits on one here.
            if (stepping.step_whole == 0 && stepping.step_rest == 1 && cursor.offset == 0) {
                if (stepping.period == 2) {
                    done = convert_upsampling<2, 4>(by_position, planar, cursor, out.data(), frames);
                    done += convert_upsampling<2, 1>(by_position, planar, cursor, out.data() + done * channels,
                                                     frames - done);
                } else if (stepping.period == 3) {
                    done = convert_upsampling<3, 3>(by_position, planar, cursor, out.data(), frames);
                    done += convert_upsampling<3, 1>(by_position, planar, cursor, out.data() + done * channels,
                                                     frames - done);
                }
            }
            convert_by_position(by_position, planar, stepping, cursor, out.data() + done * channels, frames - done);
        } else {
            convert_by_blending(filters.table->data(), planar, stepping, cursor, out.data(), frames);
        }

        // Keep only the frames the next output can still reach.
        const std::int64_t keep_from = cursor.frame - static_cast<std::int64_t>(kTaps) + 1;
        const auto drop = static_cast<std::size_t>(
            std::clamp<std::int64_t>(keep_from - oldest, 0, static_cast<std::int64_t>(held)));
        if (drop > 0) {
            for (std::size_t c = 0; c < channels; ++c) {
                float* h = history.data() + c * capacity;
                std::memmove(h, h + drop, (held - drop) * sizeof(float));
            }
            held -= drop;
            oldest += static_cast<std::int64_t>(drop);
        }
        if (held + block_frames > capacity) panic("resampler history outgrew its buffer");
    }

    const std::size_t channels;
    const std::uint32_t input_rate;
    const std::uint32_t output_rate;
    const std::size_t block_frames;
    const std::size_t max_output;
    const Stepping stepping;
    const std::size_t capacity;
    const Filters filters;
    // Planar input per channel (capacity frames each): `held` frames, the first being input
    // frame `oldest`. The stream starts with a filter's length of silence before frame 0.
    std::vector<float> history;
    std::size_t held = kTaps;
    std::int64_t oldest = -static_cast<std::int64_t>(kTaps);
    Cursor cursor;
    std::uint64_t owed_remainder = 0;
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
    return Resampler(std::make_unique<Impl>(input_rate, output_rate, channels));
}

Result<std::size_t, EngineError> Resampler::process_into(std::span<const float> block, std::span<float> out) {
    Impl& s = *impl_;
    if (block.size() != s.block_frames * s.channels) {
        return fail(EngineError::audio(
            fmt::format("expected {} frames x {} channels, got {} samples", s.block_frames, s.channels, block.size())));
    }
    if (out.size() < s.max_output * s.channels) {
        return fail(EngineError::audio(
            fmt::format("output buffer holds {} samples, {} needed", out.size(), s.max_output * s.channels)));
    }
    const std::size_t frames = s.owed_by_next_block();
    s.run(block, out, frames);
    return frames;
}

Status<EngineError> Resampler::process_append(std::span<const float> block, std::vector<float>& out) {
    const std::size_t start = out.size();
    out.resize(start + impl_->max_output * impl_->channels);
    auto frames = process_into(block, std::span<float>(out).subspan(start));
    if (!frames) {
        out.resize(start);
        return fail(std::move(frames.error()));
    }
    out.resize(start + *frames * impl_->channels);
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
    result.reserve(pending.size() / block * slot->max_output_frames());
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
std::size_t Resampler::max_output_frames() const noexcept { return impl_->max_output; }
std::size_t Resampler::channels() const noexcept { return impl_->channels; }
std::uint32_t Resampler::input_rate() const noexcept { return impl_->input_rate; }
std::uint32_t Resampler::output_rate() const noexcept { return impl_->output_rate; }
double Resampler::delay_frames() const noexcept {
    return static_cast<double>(kDelayInputFrames) * impl_->output_rate / impl_->input_rate;
}

}  // namespace orvane
