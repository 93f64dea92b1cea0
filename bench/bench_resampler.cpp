// The resampler on 10 ms mono blocks, side by side with libsoxr's high-quality recipe on the
// same blocks: cost per block and its ratio to libsoxr, allocations per block, and the delay of
// an impulse through each.
#include <benchmark/benchmark.h>

#include <soxr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "orvane/audio/resampler.hpp"
#include "orvane/test/counting_allocator.hpp"

namespace {

using orvane::Resampler;
using Clock = std::chrono::steady_clock;

constexpr double kBlockSeconds = 0.01;

std::vector<float> speechlike(std::size_t n, std::size_t offset, std::uint32_t rate) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i + offset) / rate;
        v[i] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 220.0 * t) +
                                  0.1 * std::sin(2.0 * std::numbers::pi * 3100.0 * t));
    }
    return v;
}

// libsoxr's high-quality linear-phase recipe on one thread, fed one block at a time.
class Soxr {
public:
    Soxr(std::uint32_t in, std::uint32_t out) : output_(1 << 16) {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        soxr_ = soxr_create(in, out, 1, &error, &io, &quality, &runtime);
        if (soxr_ == nullptr || error != nullptr) std::abort();
    }
    ~Soxr() { soxr_delete(soxr_); }
    Soxr(const Soxr&) = delete;
    Soxr& operator=(const Soxr&) = delete;

    std::span<const float> process(std::span<const float> block) {
        std::size_t used = 0;
        std::size_t made = 0;
        soxr_process(soxr_, block.data(), block.size(), &used, output_.data(), output_.size(), &made);
        return std::span<const float>(output_).first(made);
    }

private:
    soxr_t soxr_ = nullptr;
    std::vector<float> output_;
};

// Ours, through the allocation-free entry.
class Ours {
public:
    Ours(std::uint32_t in, std::uint32_t out) : resampler_(std::move(*Resampler::create(in, out, 1))) {
        output_.resize(resampler_.max_output_frames());
    }
    std::span<const float> process(std::span<const float> block) {
        const std::size_t made = *resampler_.process_into(block, output_);
        return std::span<const float>(output_).first(made);
    }

private:
    Resampler resampler_;
    std::vector<float> output_;
};

// Milliseconds from an impulse entering (input frame 1000) until its peak plays, beyond the
// 10 ms block that must fill before anything is converted. The output plays as one continuous
// stream from the earliest moment that lets no sample play before the converter released it.
template <class Converter>
double impulse_delay_ms(std::uint32_t in, std::uint32_t out) {
    Converter converter(in, out);
    const std::size_t block = std::max<std::size_t>(in / 100, 1);
    const double block_s = static_cast<double>(block) / in;
    constexpr std::size_t kAt = 1000;
    std::vector<float> output;
    double start_s = 0.0;  // when sample 0 plays
    for (std::size_t b = 0; b * block < std::size_t{in}; ++b) {
        std::vector<float> input(block, 0.0f);
        if (kAt >= b * block && kAt < (b + 1) * block) input[kAt - b * block] = 1.0f;
        const auto made = converter.process(input);
        // The first sample of this block's output is released at the block's end.
        if (!made.empty()) {
            start_s = std::max(start_s, static_cast<double>(b + 1) * block_s - static_cast<double>(output.size()) / out);
        }
        output.insert(output.end(), made.begin(), made.end());
    }
    const auto peak = std::max_element(output.begin(), output.end(),
                                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    const double plays_s = start_s + static_cast<double>(peak - output.begin()) / out;
    return (plays_s - static_cast<double>(kAt) / in - block_s) * 1000.0;
}

// Both converters, block by block on the same data, alternating which goes first.
// ours_over_soxr is our time per block divided by libsoxr's (the goal: at most 1.5).
void BM_ResamplerAgainstSoxr(benchmark::State& state) {
    const auto in = static_cast<std::uint32_t>(state.range(0));
    const auto out = static_cast<std::uint32_t>(state.range(1));
    const std::size_t block = in / 100;
    Ours ours(in, out);
    Soxr soxr(in, out);
    std::vector<std::vector<float>> blocks;
    for (std::size_t k = 0; k < 100; ++k) blocks.push_back(speechlike(block, k * block, in));
    Clock::duration ours_time{};
    Clock::duration soxr_time{};
    std::size_t k = 0;
    std::size_t ours_allocations = 0;
    for (auto _ : state) {
        const std::vector<float>& input = blocks[k % blocks.size()];
        const auto run_ours = [&] {
            const std::size_t before = orvane::test::allocation_count();
            orvane::test::set_allocation_counting(true);
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(ours.process(input).data());
            ours_time += Clock::now() - t0;
            orvane::test::set_allocation_counting(false);
            ours_allocations += orvane::test::allocation_count() - before;
        };
        const auto run_soxr = [&] {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(soxr.process(input).data());
            soxr_time += Clock::now() - t0;
        };
        if (k % 2 == 0) {
            run_ours();
            run_soxr();
        } else {
            run_soxr();
            run_ours();
        }
        ++k;
    }
    const double blocks_run = static_cast<double>(state.iterations());
    const double ours_ns = std::chrono::duration<double, std::nano>(ours_time).count() / blocks_run;
    const double soxr_ns = std::chrono::duration<double, std::nano>(soxr_time).count() / blocks_run;
    state.counters["ours_ns"] = ours_ns;
    state.counters["soxr_ns"] = soxr_ns;
    state.counters["ours_over_soxr"] = ours_ns / soxr_ns;
    state.counters["allocs_per_block"] = static_cast<double>(ours_allocations) / blocks_run;
    state.counters["rtf"] = ours_ns / (kBlockSeconds * 1e9);
    state.counters["delay_ms"] = impulse_delay_ms<Ours>(in, out);
    state.counters["soxr_delay_ms"] = impulse_delay_ms<Soxr>(in, out);
}
BENCHMARK(BM_ResamplerAgainstSoxr)
    ->Args({48000, 16000})
    ->Args({24000, 48000})
    ->Args({48000, 24000})
    ->Args({16000, 48000})
    ->Args({44100, 48000})
    ->MinTime(1.0);

// Building a resampler for a rate pair seen before (the filter table is shared).
void BM_ResamplerCreate(benchmark::State& state) {
    (void)Resampler::create(48000, 16000, 1);
    for (auto _ : state) {
        auto resampler = Resampler::create(48000, 16000, 1);
        benchmark::DoNotOptimize(resampler);
    }
}
BENCHMARK(BM_ResamplerCreate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
