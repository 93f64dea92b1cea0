// The venue capture path per 10 ms chunk of 48 kHz stereo (the capture task's level, live-sink
// and gate checks, then the runner's copy into n outputs) next to n bare copies of the same
// samples, each with its allocations per chunk (the copies' own and nothing else); and the
// driver's health tick over 32 output streams and the capture stream.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvane/audio/controller.hpp"
#include "orvane/audio/memory_backend.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/engine/venue_runner.hpp"
#include "orvane/test/counting_allocator.hpp"
#include "venue/controller.hpp"
#include "venue/session_tasks.hpp"

namespace {

using namespace orvane;
using namespace orvane::venue;

constexpr std::size_t kChunkSamples = 960;  // 10 ms, 48 kHz, two channels

// Counts the calling thread's allocations from its creation to its end, reported per iteration.
class AllocationsPerChunk {
public:
    // Create it after the setup and directly before the loop, or the setup's allocations are
    // counted too. The count so far is kept in before_, so allocations counted by earlier
    // benchmarks drop out of the difference.
    explicit AllocationsPerChunk(benchmark::State& state) : state_(state), before_(test::allocation_count()) {
        test::set_allocation_counting(true);
    }
    // Counting stops first, because adding the counter to the state can itself allocate. The
    // difference is then spread over the iterations: 32000 allocations in 1000 iterations are
    // reported as 32.
    ~AllocationsPerChunk() {
        test::set_allocation_counting(false);
        state_.counters["allocations_per_chunk"] = static_cast<double>(test::allocation_count() - before_) /
                                                   static_cast<double>(state_.iterations());
    }
    // A copy would switch the counting off at its own end and write the counter a second time.
    AllocationsPerChunk(const AllocationsPerChunk&) = delete;
    AllocationsPerChunk& operator=(const AllocationsPerChunk&) = delete;

private:
    benchmark::State& state_;
    const std::size_t before_;
};

CaptureSink make_block() {
    CaptureSink block;
    block.samples.resize(kChunkSamples);
    // A ramp that repeats every 200 samples, from 0 up to 199 / 400 = 0.4975, so the level is
    // computed over a signal and not over silence.
    for (std::size_t i = 0; i < kChunkSamples; ++i) block.samples[i] = static_cast<float>(i % 200) / 400.0f;
    block.captured_at = CaptureClock::now();
    block.sample_rate = 48000;
    block.channels = 2;
    block.target.live = std::make_shared<std::atomic<bool>>(true);
    return block;
}

void BM_VenueCapturePath(benchmark::State& state) {
    const auto outputs = static_cast<std::size_t>(state.range(0));
    const CaptureSink block = make_block();
    auto shared = VenueShared::create(system_engine_clock());
    const std::uint64_t generation = 0;
    CaptureStartedAt started = std::make_shared<Guarded<std::optional<std::chrono::steady_clock::time_point>>>();
    **started->lock() = block.captured_at;
    VenueInputGate gate(1);
    // The gate and the start time both get the block's own capture time. The start check uses >=,
    // so a block captured at exactly the start moment passes.
    gate.mark_ready(0, block.captured_at);
    AllocationsPerChunk allocations(state);
    for (auto _ : state) {
        // The capture task's checks.
        bool pass = block.is_live() && shared.current_generation() == generation;
        const float level = venue_input_level(block.samples);
        // The level plays no part in pass, so without this the compiler could drop its
        // computation.
        benchmark::DoNotOptimize(level);
        {
            auto at = started->lock();
            // The has_value() test is needed: an empty std::optional compares less than any time,
            // so the >= alone would let a block through before a start time is set. The lock is
            // held for this check only and is released before the copies.
            pass = pass && (*at)->has_value() && block.captured_at >= **at;
        }
        pass = pass && gate.is_open_at(block.captured_at);
        benchmark::DoNotOptimize(pass);
        // The runner's copies, one per output.
        for (std::size_t i = 0; i < outputs; ++i) {
            // Made whatever the value of pass, so the cost of the copies does not depend on the
            // checks. Each copy holds 960 floats, 3840 bytes, and is freed before the next one is
            // made.
            VenueAudioChunk copy{block.samples, block.sample_rate, block.channels};
            benchmark::DoNotOptimize(copy.samples.data());
        }
    }
}
BENCHMARK(BM_VenueCapturePath)->Arg(1)->Arg(2)->Arg(32);

// Uses the same block and the same output counts as BM_VenueCapturePath, so the difference between
// two rows with equal arguments is the cost of the checks.
void BM_BareCopies(benchmark::State& state) {
    const auto outputs = static_cast<std::size_t>(state.range(0));
    const CaptureSink block = make_block();
    AllocationsPerChunk allocations(state);
    for (auto _ : state) {
        for (std::size_t i = 0; i < outputs; ++i) {
            std::vector<float> copy(block.samples);
            benchmark::DoNotOptimize(copy.data());
        }
    }
}
BENCHMARK(BM_BareCopies)->Arg(1)->Arg(2)->Arg(32);

void BM_VenueHealthTick32(benchmark::State& state) {
    auto audio = MemoryAudio::create();
    std::vector<MemoryDevice> speakers;
    for (int i = 0; i < 32; ++i) {
        MemoryDevice device;
        device.id = "spk" + std::to_string(i);
        device.name = device.id;
        speakers.push_back(device);
    }
    MemoryDevice input;
    input.id = "venue_in";
    input.name = "venue_in";
    audio->set_devices(StreamDirection::Output, speakers);
    audio->set_devices(StreamDirection::Input, {input});
    auto controller = AudioController::spawn_with(audio->factory());
    if (!controller) {
        state.SkipWithError("no controller");
        return;
    }
    std::vector<StreamHandle> outputs;
    for (const auto& speaker : speakers) {
        auto stream = controller->open_output_stream_default(DeviceSelector::id(*speaker.id), PlaybackQueue::create(48000));
        if (!stream) {
            state.SkipWithError("no stream");
            return;
        }
        // The handles are kept until the function ends, so the 32 streams are still held while the
        // tick is timed.
        outputs.push_back(std::move(*stream));
    }
    auto capture = controller->open_capture_stream(DeviceSelector::id("venue_in"), [](CaptureSink) {});
    if (!capture) {
        state.SkipWithError("no capture");
        return;
    }
    auto shared = VenueShared::create(system_engine_clock());
    for (auto _ : state) {
        shared.record_played_frames(0, outputs);
        bool ended = capture->has_ended();
        // The || stops asking once a stream has ended. With all of them running, a tick queries
        // the capture and all 32 outputs, which is the full cost.
        for (const auto& stream : outputs) ended = ended || stream.has_ended();
        benchmark::DoNotOptimize(ended);
    }
}
BENCHMARK(BM_VenueHealthTick32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
