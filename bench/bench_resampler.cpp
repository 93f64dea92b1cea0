// The resampler on 10 ms mono blocks: its real-time factor, and what the fixed-block adapter
// costs on top of calling libsoxr directly with the same recipe on the same data.
#include <benchmark/benchmark.h>

#include <soxr.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "orvane/audio/resampler.hpp"

namespace {

using orvane::Resampler;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kInputRate = 48000;
constexpr std::size_t kBlock = kInputRate / 100;
constexpr double kBlockSeconds = 0.01;

std::vector<float> speechlike_block(std::size_t n, std::size_t offset) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i + offset) / kInputRate;
        v[i] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 220.0 * t) +
                                  0.1 * std::sin(2.0 * std::numbers::pi * 3100.0 * t));
    }
    return v;
}

// libsoxr configured as the adapter configures it (high quality, linear phase, one thread,
// smallest DFT blocks), fed directly.
class RawSoxr {
public:
    RawSoxr(std::uint32_t in, std::uint32_t out) : output_(8192) {
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
        soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        runtime.log2_min_dft_size = 8;
        runtime.log2_large_dft_size = 8;
        soxr_error_t error = nullptr;
        soxr_ = soxr_create(in, out, 1, &error, &io, &quality, &runtime);
    }
    ~RawSoxr() { soxr_delete(soxr_); }
    RawSoxr(const RawSoxr&) = delete;
    RawSoxr& operator=(const RawSoxr&) = delete;

    std::size_t process(const std::vector<float>& block) {
        std::size_t used = 0;
        std::size_t made = 0;
        soxr_process(soxr_, block.data(), block.size(), &used, output_.data(), output_.size(), &made);
        return made;
    }

private:
    soxr_t soxr_ = nullptr;
    std::vector<float> output_;
};

// The adapter alone: one 10 ms block per iteration. rtf = processing time / audio time.
void BM_ResamplerBlock(benchmark::State& state) {
    const auto out_rate = static_cast<std::uint32_t>(state.range(0));
    auto resampler = Resampler::create(kInputRate, out_rate, 1);
    const std::vector<float> block = speechlike_block(kBlock, 0);
    for (auto _ : state) {
        auto converted = resampler->process(block);
        benchmark::DoNotOptimize(converted);
    }
    state.counters["rtf"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlockSeconds, benchmark::Counter::kIsRate |
                                                                                        benchmark::Counter::kInvert);
    state.counters["delay_ms"] = static_cast<double>(resampler->delay_frames()) * 1000.0 / out_rate;
}
BENCHMARK(BM_ResamplerBlock)->Arg(16000)->Arg(24000);

// libsoxr alone on the same blocks.
void BM_RawSoxrBlock(benchmark::State& state) {
    RawSoxr raw(kInputRate, static_cast<std::uint32_t>(state.range(0)));
    const std::vector<float> block = speechlike_block(kBlock, 0);
    for (auto _ : state) benchmark::DoNotOptimize(raw.process(block));
    state.counters["rtf"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlockSeconds, benchmark::Counter::kIsRate |
                                                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawSoxrBlock)->Arg(16000)->Arg(24000);

// Both, block by block on the same data, alternating which goes first. adapter_over_soxr is
// the adapter's time divided by libsoxr's (the goal: under 1.10).
void BM_ResamplerAgainstRawSoxr(benchmark::State& state) {
    const auto out_rate = static_cast<std::uint32_t>(state.range(0));
    auto resampler = Resampler::create(kInputRate, out_rate, 1);
    RawSoxr raw(kInputRate, out_rate);
    std::vector<std::vector<float>> blocks;
    for (std::size_t k = 0; k < 100; ++k) blocks.push_back(speechlike_block(kBlock, k * kBlock));
    Clock::duration adapter{};
    Clock::duration direct{};
    std::size_t k = 0;
    for (auto _ : state) {
        const std::vector<float>& block = blocks[k % blocks.size()];
        const auto run_adapter = [&] {
            const auto t0 = Clock::now();
            auto converted = resampler->process(block);
            benchmark::DoNotOptimize(converted);
            adapter += Clock::now() - t0;
        };
        const auto run_direct = [&] {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(raw.process(block));
            direct += Clock::now() - t0;
        };
        if (k % 2 == 0) {
            run_adapter();
            run_direct();
        } else {
            run_direct();
            run_adapter();
        }
        ++k;
    }
    const double blocks_run = static_cast<double>(state.iterations());
    const double adapter_ns = std::chrono::duration<double, std::nano>(adapter).count() / blocks_run;
    const double direct_ns = std::chrono::duration<double, std::nano>(direct).count() / blocks_run;
    state.counters["adapter_ns"] = adapter_ns;
    state.counters["soxr_ns"] = direct_ns;
    state.counters["adapter_over_soxr"] = adapter_ns / direct_ns;
    state.counters["rtf_adapter"] = adapter_ns / (kBlockSeconds * 1e9);
}
BENCHMARK(BM_ResamplerAgainstRawSoxr)->Arg(16000)->Arg(24000)->MinTime(2.0);

// Building a resampler for a rate pair seen before (the start-up probe result is cached).
void BM_ResamplerCreate(benchmark::State& state) {
    (void)Resampler::create(kInputRate, 16000, 1);
    for (auto _ : state) {
        auto resampler = Resampler::create(kInputRate, 16000, 1);
        benchmark::DoNotOptimize(resampler);
    }
}
BENCHMARK(BM_ResamplerCreate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
