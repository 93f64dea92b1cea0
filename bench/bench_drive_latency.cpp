// Local latency of the "I speak" path around the drive loop, without the service's own pacing:
//   capture -> socket writer: a 20 ms block of 48 kHz stereo entering CaptureSender until the
//     frame it completes is handed to the session's writer (send_audio);
//   service -> output: an audio event arriving on the session's event channel until its samples
//     are readable in the PlaybackQueue that the output callback reads.
// Each path is measured one block at a time on an idle engine thread (10 000 samples), and the
// median and 99th percentile are reported as counters in microseconds. A third benchmark gives
// the machine's floor: an empty round trip to the engine thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <boost/asio/post.hpp>

#include "drive_bench_support.hpp"

namespace {

using namespace orvane;
using namespace orvane::bench;

void BM_CaptureToSocketWriter(benchmark::State& state) {
    const auto kind = static_cast<ProviderKind>(state.range(0));
    std::vector<double> micros;
    for (auto _ : state) {
        SpeakPath path(kind);
        std::size_t index = 0;
        // The resampler's first blocks and the first allocations stay out of the numbers.
        for (std::size_t i = 0; i < kWarmUpFrames; ++i) (void)path.capture_to_writer(index);
        micros.reserve(kSamples);
        for (std::size_t i = 0; i < kSamples; ++i) micros.push_back(path.capture_to_writer(index));
    }
    report(state, std::move(micros));
}
BENCHMARK(BM_CaptureToSocketWriter)
    ->Arg(static_cast<int>(ProviderKind::QwenLiveTranslate))
    ->Arg(static_cast<int>(ProviderKind::OpenAiTranslate))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_AudioEventToOutputQueue(benchmark::State& state) {
    std::vector<double> micros;
    for (auto _ : state) {
        SpeakPath path(ProviderKind::OpenAiTranslate);
        for (std::size_t i = 0; i < kWarmUpFrames; ++i) (void)path.event_to_output();
        micros.reserve(kSamples);
        for (std::size_t i = 0; i < kSamples; ++i) micros.push_back(path.event_to_output());
    }
    report(state, std::move(micros));
}
BENCHMARK(BM_AudioEventToOutputQueue)->Iterations(1)->Unit(benchmark::kMillisecond);

// Where the first translated sample lands, in stream time rather than processing time: a
// tone's onset from the capture to the frames the service receives, and from the service's
// first audio event to the playback queue, each on a fresh drive. What the two conversions
// add to every "I speak" and "I hear" direction.
void BM_FirstTranslatedSampleDelay(benchmark::State& state) {
    const auto kind = static_cast<ProviderKind>(state.range(0));
    double to_service = 0.0;
    double to_queue = 0.0;
    for (auto _ : state) {
        {
            SpeakPath path(kind);
            to_service = path.capture_onset_delay_ms();
        }
        SpeakPath path(kind);
        to_queue = path.output_onset_delay_ms();
    }
    state.counters["capture_to_service_ms"] = to_service;
    state.counters["service_to_queue_ms"] = to_queue;
    state.counters["total_ms"] = to_service + to_queue;
}
BENCHMARK(BM_FirstTranslatedSampleDelay)
    ->Arg(static_cast<int>(ProviderKind::QwenLiveTranslate))
    ->Arg(static_cast<int>(ProviderKind::OpenAiTranslate))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The conversion alone on the calling thread (downmix, resampling, PCM and framing of one
// 20 ms block): the part of the capture path that is the drive's own work.
void BM_ConvertOneBlock(benchmark::State& state) {
    const auto kind = static_cast<ProviderKind>(state.range(0));
    std::vector<double> micros;
    for (auto _ : state) {
        ProviderStream stream(kind, false);
        micros.reserve(kSamples);
        for (std::size_t i = 0; i < kWarmUpFrames + kSamples; ++i) {
            CaptureChunk chunk;
            chunk.samples = stereo_block(i);
            chunk.channels = 2;
            chunk.sample_rate = kCaptureRate;
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(stream.accept_chunk(std::move(chunk)));
            const auto t1 = Clock::now();
            if (i >= kWarmUpFrames) micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    report(state, std::move(micros));
}
BENCHMARK(BM_ConvertOneBlock)
    ->Arg(static_cast<int>(ProviderKind::QwenLiveTranslate))
    ->Arg(static_cast<int>(ProviderKind::OpenAiTranslate))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The floor under both paths: a no-op handed to an idle engine thread and seen done by a
// spinning waiter. On a loaded machine the tail of all three numbers is this scheduling noise.
void BM_EngineThreadRoundTrip(benchmark::State& state) {
    std::vector<double> micros;
    for (auto _ : state) {
        IoThread engine("orvane-bench-engine");
        std::atomic<std::uint64_t> done{0};
        micros.reserve(kSamples);
        for (std::size_t i = 0; i < kWarmUpFrames + kSamples; ++i) {
            const auto t0 = Clock::now();
            boost::asio::post(engine.executor(), [&done] { done.fetch_add(1, std::memory_order_release); });
            while (done.load(std::memory_order_acquire) == i) {
            }
            const auto t1 = Clock::now();
            if (i >= kWarmUpFrames) micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    report(state, std::move(micros));
}
BENCHMARK(BM_EngineThreadRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
