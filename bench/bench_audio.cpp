// The audio engine's real-time paths: the output callback against a plain copy, the playback
// queue against a bare ring, and the capture pipeline's headroom over a long run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "orvane/audio/controller.hpp"
#include "orvane/audio/memory_backend.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/capture/spsc_ring.hpp"

namespace {

using namespace orvane;

constexpr std::size_t kPeriodFrames = 480;  // 10 ms at 48 kHz
constexpr std::size_t kQueueSamples = 5760000;

std::vector<float> tone(std::size_t n) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = 0.5f * static_cast<float>((i % 97) / 97.0 - 0.5);
    return v;
}

// One output callback of 480 stereo frames at 48 kHz, through the controller's real callback
// object, reading a PlaybackQueue at volume 80.
void BM_OutputCallbackFromQueue(benchmark::State& state) {
    const auto channels = static_cast<std::uint32_t>(state.range(0));
    auto audio = MemoryAudio::create();
    MemoryDevice device;
    device.id = "out";
    device.name = "Out";
    device.channels = channels;
    audio->set_devices(StreamDirection::Output, {device});
    auto controller = AudioController::spawn_with(audio->factory());
    auto queue = PlaybackQueue::create(kQueueSamples);
    auto handle = controller->open_output_stream_default(DeviceSelector::id("out"), queue);
    if (!handle) {
        state.SkipWithError(handle.error().display().c_str());
        return;
    }
    auto stream = audio->last_stream();
    queue->set_volume_percent(80);
    queue->set_fill_limit(0);
    // Refilled one second at a time, as a producer keeps it about a second deep.
    const std::vector<float> source = tone(48000);
    std::vector<float> out(kPeriodFrames * channels);
    for (auto _ : state) {
        if (queue->queued_samples() < kPeriodFrames) {
            state.PauseTiming();
            queue->push(source);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(stream->render(out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OutputCallbackFromQueue)->Arg(2)->Arg(6);

// The queue's read alone, without the callback around it.
void BM_QueueReadFrames(benchmark::State& state) {
    const auto channels = static_cast<std::size_t>(state.range(0));
    auto queue = PlaybackQueue::create(kQueueSamples);
    queue->configure_output(48000, static_cast<std::uint16_t>(channels));
    queue->set_volume_percent(80);
    queue->set_fill_limit(0);
    const std::vector<float> source = tone(48000);
    std::vector<float> out(kPeriodFrames * channels);
    for (auto _ : state) {
        if (queue->queued_samples() < kPeriodFrames) {
            state.PauseTiming();
            queue->push(source);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(queue->read_frames(out.data(), out.size(), channels));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QueueReadFrames)->Arg(2)->Arg(6);

// The floor: a plain copy of as many samples as the stereo callback writes.
void BM_MemcpyOfOnePeriod(benchmark::State& state) {
    const auto channels = static_cast<std::size_t>(state.range(0));
    const std::vector<float> source = tone(kPeriodFrames * channels);
    std::vector<float> out(kPeriodFrames * channels);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), out.size() * sizeof(float));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOfOnePeriod)->Arg(2)->Arg(6);

// Push a block and read it back, one thread, through the queue and through a bare ring of the
// same size.
void BM_PlaybackQueuePushPop(benchmark::State& state) {
    const auto block = static_cast<std::size_t>(state.range(0));
    auto queue = PlaybackQueue::create(kQueueSamples);
    queue->configure_output(48000, 1);
    queue->set_fill_limit(0);
    const std::vector<float> source = tone(block);
    std::vector<float> out(block);
    for (auto _ : state) {
        benchmark::DoNotOptimize(queue->push(source));
        benchmark::DoNotOptimize(queue->read_frames(out.data(), out.size(), 1));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * block));
}
BENCHMARK(BM_PlaybackQueuePushPop)->Arg(64)->Arg(480)->Arg(4800);

void BM_SpscRingPushPop(benchmark::State& state) {
    const auto block = static_cast<std::size_t>(state.range(0));
    SpscRing<float> ring(kQueueSamples);
    const std::vector<float> source = tone(block);
    std::vector<float> out(block);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ring.write(source));
        benchmark::DoNotOptimize(ring.read(out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * block));
}
BENCHMARK(BM_SpscRingPushPop)->Arg(64)->Arg(480)->Arg(4800);

// A capture stream fed by paced callbacks into the real pipeline and its worker thread.
// Arguments: channels, frames per callback, speed-up over real time, simulated seconds.
// Reports the delivered blocks, the lost frames and the ring's headroom (its fewest free
// slots right after a write, also in milliseconds of audio).
void BM_CapturePipelineRun(benchmark::State& state) {
    const auto channels = static_cast<std::uint16_t>(state.range(0));
    const auto frames = static_cast<std::size_t>(state.range(1));
    const auto speedup = static_cast<double>(state.range(2));
    const auto seconds = static_cast<double>(state.range(3));
    const std::size_t callbacks = static_cast<std::size_t>(seconds * 48000.0 / static_cast<double>(frames));
    const auto period = std::chrono::duration<double>(static_cast<double>(frames) / 48000.0 / speedup);
    const std::vector<float> input = tone(frames * channels);

    std::uint64_t blocks = 0, dropped = 0, discontinuities = 0;
    std::size_t min_free = kCaptureRingSlots;
    double write_ns = 0.0;
    for (auto _ : state) {
        std::atomic<std::uint64_t> delivered{0};
        auto worker = spawn_capture_worker(channels, 48000, [&](CaptureSink) { delivered.fetch_add(1); });
        auto writer = worker->take_writer();
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration writing{};
        for (std::size_t i = 0; i < callbacks; ++i) {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      period * static_cast<double>(i)));
            const auto t0 = std::chrono::steady_clock::now();
            writer->write(input.data(), input.size());
            writing += std::chrono::steady_clock::now() - t0;
            min_free = std::min(min_free, writer->free_slots());
        }
        // Let the worker drain what is left: until the count stops moving.
        for (std::uint64_t last = ~0ull; last != delivered.load();) {
            last = delivered.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        worker->stop();
        blocks = delivered.load();
        dropped = worker->stats()->dropped_frames.load();
        discontinuities = worker->stats()->discontinuities.load();
        write_ns = std::chrono::duration<double, std::nano>(writing).count() / static_cast<double>(callbacks);
    }
    const double frames_per_slot = static_cast<double>(CaptureRingSlot::kSamples / channels);
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["expected_blocks"] = static_cast<double>(callbacks * frames / 960);
    state.counters["dropped_frames"] = static_cast<double>(dropped);
    state.counters["discontinuities"] = static_cast<double>(discontinuities);
    state.counters["ring_ms"] = static_cast<double>(kCaptureRingSlots) * frames_per_slot / 48.0;
    state.counters["min_free_slots"] = static_cast<double>(min_free);
    state.counters["headroom_ms"] = static_cast<double>(min_free) * frames_per_slot / 48.0;
    state.counters["write_ns"] = write_ns;
}
BENCHMARK(BM_CapturePipelineRun)
    ->Args({2, 480, 1, 60})
    ->Args({2, 480, 20, 60})
    ->Args({2, 1200, 1, 5})
    ->Args({64, 480, 1, 5})
    ->Args({64, 1200, 1, 5})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
