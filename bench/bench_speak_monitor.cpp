// The speak-monitor mix inside the output callback: what it adds to a 10 ms callback, as a share
// of the callback's period, and that it allocates nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "orvane/audio/controller.hpp"
#include "orvane/audio/memory_backend.hpp"
#include "orvane/audio/speak_monitor.hpp"
#include "orvane/test/counting_allocator.hpp"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

// Renders the same base signal through two in-memory output streams, one with a monitor attached
// and one without, and takes the difference in render time as the cost of the mix. Outputs builds
// both streams on one controller and keeps their queues stocked with constant samples. The
// benchmark loop tops the queues up outside the counted section, times one render of each stream
// per iteration, and turns the sums into per-callback averages at the end.
constexpr std::size_t kPeriodFrames = 480;  // 10 ms at 48 kHz
constexpr double kPeriodNs = 10e6;

// Members are destroyed in reverse order, so the stream handles go before the queues, the
// controller and the audio backend they were opened with. Keep the handles declared after those.
struct Outputs {
    std::shared_ptr<MemoryAudio> audio = MemoryAudio::create();
    std::optional<AudioController> controller;
    std::shared_ptr<PlaybackQueue> queue = PlaybackQueue::create(480000);
    std::shared_ptr<PlaybackQueue> plain_queue = PlaybackQueue::create(480000);
    std::shared_ptr<SpeakMonitor> monitor =
        SpeakMonitor::create(std::make_shared<std::atomic<std::uint64_t>>(0), true, 80);
    std::optional<StreamHandle> with_monitor;
    std::optional<StreamHandle> without_monitor;
    std::shared_ptr<MemoryStream> mixed;
    std::shared_ptr<MemoryStream> plain;
    float base = 0.0f;
    float voice = 0.0f;

    Outputs(std::uint32_t channels, float base_level, float voice_level) : base(base_level), voice(voice_level) {
        MemoryDevice a;
        a.id = "a";
        a.name = "A";
        a.channels = channels;
        MemoryDevice b = a;
        b.id = "b";
        b.name = "B";
        audio->set_devices(StreamDirection::Output, {a, b});
        controller.emplace(*AudioController::spawn_with(audio->factory()));
        with_monitor.emplace(*controller->open_output_stream_with(DeviceSelector::id("a"), queue, monitor));
        // Read before the second stream is opened, because last_stream() is asked again for plain
        // after that open.
        mixed = audio->last_stream();
        without_monitor.emplace(*controller->open_output_stream_default(DeviceSelector::id("b"), plain_queue));
        plain = audio->last_stream();
        queue->set_fill_limit(0);
        plain_queue->set_fill_limit(0);
        monitor->queue()->set_fill_limit(0);
        refill();
    }

    void refill() {
        // Both blocks are allocated on every call, even when no queue is short, so refill() must
        // stay out of the section that counts allocations.
        const std::vector<float> base_block(48000, base);
        const std::vector<float> voice_block(48000, voice);
        // Each queue is topped up on its own and only below 480 samples, so a push leaves at most
        // 479 + 48000 = 48479 queued, well under the capacity of 480000.
        if (queue->queued_samples() < kPeriodFrames) queue->push(base_block);
        if (plain_queue->queued_samples() < kPeriodFrames) plain_queue->push(base_block);
        if (monitor->queue()->queued_samples() < kPeriodFrames) monitor->queue()->push(voice_block);
    }
};

// Arguments: channels, and the queue and monitor levels in percent (70/60 drives the limiter
// above its knee on every frame; 20/30 stays below it).
void BM_MonitorMixPerCallback(benchmark::State& state) {
    const auto channels = static_cast<std::uint32_t>(state.range(0));
    Outputs outputs(channels, static_cast<float>(state.range(1)) / 100.0f, static_cast<float>(state.range(2)) / 100.0f);
    // Sized once before the loop, so it adds nothing to the count; 2 channels give 960 floats.
    // Both streams render into it, the second overwriting the first.
    std::vector<float> out(kPeriodFrames * channels);
    Clock::duration mixed{};
    Clock::duration plain{};
    std::size_t allocated = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        if (outputs.queue->queued_samples() < kPeriodFrames || outputs.monitor->queue()->queued_samples() < kPeriodFrames ||
            outputs.plain_queue->queued_samples() < kPeriodFrames) {
            state.PauseTiming();
            outputs.refill();
            state.ResumeTiming();
        }
        const std::size_t before = test::allocation_count();
        test::set_allocation_counting(true);
        const auto t0 = Clock::now();
        // The order swaps every iteration, so neither stream always gains from running second on
        // warm caches.
        if (k % 2 == 0) {
            outputs.mixed->render(out);
            const auto t1 = Clock::now();
            outputs.plain->render(out);
            const auto t2 = Clock::now();
            mixed += t1 - t0;
            plain += t2 - t1;
        } else {
            outputs.plain->render(out);
            const auto t1 = Clock::now();
            outputs.mixed->render(out);
            const auto t2 = Clock::now();
            plain += t1 - t0;
            mixed += t2 - t1;
        }
        test::set_allocation_counting(false);
        // Adds up over both renders and all iterations, so the counter is a total, not a
        // per-callback figure.
        allocated += test::allocation_count() - before;
        benchmark::ClobberMemory();
        ++k;
    }
    const double n = static_cast<double>(state.iterations());
    const double mixed_ns = std::chrono::duration<double, std::nano>(mixed).count() / n;
    const double plain_ns = std::chrono::duration<double, std::nano>(plain).count() / n;
    state.counters["callback_ns"] = mixed_ns;
    state.counters["without_monitor_ns"] = plain_ns;
    // With 3000 ns mixed and 1000 ns plain, the mix is 2000 ns, or 0.02 % of the period. Timing
    // noise can make a very small difference negative.
    state.counters["mix_ns"] = mixed_ns - plain_ns;
    state.counters["mix_pct_of_period"] = (mixed_ns - plain_ns) / kPeriodNs * 100.0;
    state.counters["callback_pct_of_period"] = mixed_ns / kPeriodNs * 100.0;
    state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(BM_MonitorMixPerCallback)
    ->Args({2, 20, 30})
    ->Args({2, 70, 60})
    ->Args({6, 70, 60})
    ->Args({64, 70, 60})
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
