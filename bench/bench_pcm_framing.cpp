// Throughput of cutting 20 ms capture blocks (16-bit mono at 16 kHz, 640 bytes) into service frames.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

#include "orvane/api/pcm_framing.hpp"

namespace {

constexpr std::size_t kBlockBytes = 16000 / 50 * 2;  // 20 ms of 16-bit mono at 16 kHz
constexpr std::size_t kBlocksPerIteration = 500;      // 10 s of audio

void BM_PcmFraming(benchmark::State& state) {
    const auto frame_size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> block(kBlockBytes);
    std::iota(block.begin(), block.end(), std::uint8_t{0});
    orvane::PcmFrameChunker chunker(frame_size);
    std::size_t frames = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kBlocksPerIteration; ++i) {
            auto cut = chunker.push(block);
            frames += cut.size();
            benchmark::DoNotOptimize(cut.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlocksPerIteration * kBlockBytes));
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PcmFraming)->Arg(3200)->Arg(9600);

}  // namespace

BENCHMARK_MAIN();
