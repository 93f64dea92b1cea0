// Holes in played speech on a busy machine: replies played through our output stream into one
// null sink, and a plain player's tone (paplay) into another of the same private sound server,
// both recorded from their monitors at the same moments while busy loops keep every processor
// occupied. A hole is a run of silence of at least kMinHole samples inside the sound; the ratio
// compares our holes with the plain player's in the same run.
//
//   bench_playback_holes [--benchmark_filter=...]
//   ORVANE_BENCH_BUSY_LOOPS  busy loops beside the run (24); ORVANE_BENCH_SECONDS  length of
//   each run (60).
// The benchmark's two runs differ only in the controller's callback-thread boost: "ordinary" asks
// for nothing (the callback thread stays in the ordinary scheduling class), "realtime" is the
// platform's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orvane/audio/controller.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace {

using namespace orvane;
using namespace std::chrono_literals;

constexpr std::uint32_t kRate = 48000;
// Shorter silences are no hole (a tone crosses zero in one sample); longer ones, from 200 ms,
// are the pauses between replies.
constexpr std::size_t kMinHole = 16;
constexpr std::size_t kPause = kRate / 5;
constexpr float kSilent = 1e-5f;

fakes::PulseDaemon* g_daemon = nullptr;

int env_number(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::max(0, std::atoi(text));
}

struct Holes {
    std::size_t count = 0;
    std::size_t longest = 0;     // samples
    std::size_t sounding = 0;    // samples of sound, pauses left out
};

// Runs of silence between kMinHole and kPause samples with sound on both sides.
Holes find_holes(const std::vector<float>& samples) {
    Holes holes;
    std::size_t i = 0;
    const std::size_t n = samples.size();
    while (i < n && std::fabs(samples[i]) <= kSilent) ++i;  // before the first sound
    while (i < n) {
        std::size_t start = i;
        while (i < n && std::fabs(samples[i]) > kSilent) ++i;
        holes.sounding += i - start;
        start = i;
        while (i < n && std::fabs(samples[i]) <= kSilent) ++i;
        const std::size_t run = i - start;
        if (i == n) break;  // after the last sound
        if (run >= kMinHole && run < kPause) {
            ++holes.count;
            holes.longest = std::max(holes.longest, run);
            holes.sounding += run;
        }
    }
    return holes;
}

std::vector<float> reply_tone(double seconds) {
    std::vector<float> tone(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 330.0 * static_cast<double>(i) / kRate));
    }
    return tone;
}

void BM_HolesBesideBusyLoops(benchmark::State& state) {
    const bool realtime = state.range(0) != 0;
    const int busy_loops = env_number("ORVANE_BENCH_BUSY_LOOPS", 24);
    const int seconds = std::max(5, env_number("ORVANE_BENCH_SECONDS", 60));
    fakes::PulseDaemon& daemon = *g_daemon;

    std::atomic<int> granted{0};
    CallbackThreadBoost boost;
    if (realtime) {
        boost = [&granted, platform = realtime_callback_threads()](std::uint64_t thread) {
            const bool ok = platform(thread);
            if (ok) granted.fetch_add(1);
            return ok;
        };
    }
    for (auto _ : state) {
        auto controller = AudioController::spawn_with(cubeb_backend_factory(), {}, "pulse", boost);
        if (!controller) {
            state.SkipWithError(controller.error().text.c_str());
            return;
        }
        auto queue = PlaybackQueue::create(5760000);
        auto stream = controller->open_output_stream_default(DeviceSelector::id("OrvaneVirtualMic"), queue);
        if (!stream) {
            state.SkipWithError(stream.error().text.c_str());
            return;
        }
        const auto tag = std::string(realtime ? "realtime" : "ordinary");
        auto ours = daemon.record("OrvaneVirtualMic.monitor", daemon.folder() / ("ours-" + tag + ".f32"));
        auto plain = daemon.record("OrvaneMeetingBus.monitor", daemon.folder() / ("plain-" + tag + ".f32"));
        if (!ours || !plain) {
            state.SkipWithError("cannot record the monitors");
            return;
        }
        auto player = daemon.play_tone("OrvaneMeetingBus", 330.0, seconds + 3.0);
        if (!player) {
            state.SkipWithError(player.error().c_str());
            return;
        }
        std::vector<fakes::ChildProcess> loops;
        for (int i = 0; i < busy_loops; ++i) {
            auto loop = fakes::ChildProcess::spawn({"sh", "-c", "while :; do :; done"});
            if (loop) loops.push_back(std::move(*loop));
        }

        // Replies as a service sends them: each one whole, then a pause once it has played.
        const std::vector<float> reply = reply_tone(2.0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int replies = 0;
        while (std::chrono::steady_clock::now() < end) {
            queue->push(reply);
            ++replies;
            while (!queue->is_drained()) std::this_thread::sleep_for(5ms);
            std::this_thread::sleep_for(300ms);
        }
        loops.clear();
        player->stop();
        std::this_thread::sleep_for(200ms);
        ours->stop();
        plain->stop();
        stream->close();

        const Holes our_holes = find_holes(fakes::read_f32_file(daemon.folder() / ("ours-" + tag + ".f32")));
        const Holes plain_holes = find_holes(fakes::read_f32_file(daemon.folder() / ("plain-" + tag + ".f32")));
        const double our_minutes = static_cast<double>(our_holes.sounding) / kRate / 60.0;
        const double plain_minutes = static_cast<double>(plain_holes.sounding) / kRate / 60.0;
        state.counters["replies"] = replies;
        state.counters["busy_loops"] = busy_loops;
        state.counters["realtime_granted"] = granted.load();
        state.counters["ours_holes"] = static_cast<double>(our_holes.count);
        state.counters["plain_holes"] = static_cast<double>(plain_holes.count);
        state.counters["ours_per_min"] = our_minutes > 0 ? static_cast<double>(our_holes.count) / our_minutes : 0;
        state.counters["plain_per_min"] =
            plain_minutes > 0 ? static_cast<double>(plain_holes.count) / plain_minutes : 0;
        // Against at least one plain hole, so a clean plain player still gives a number.
        state.counters["ratio"] = (our_minutes > 0 ? static_cast<double>(our_holes.count) / our_minutes : 0) /
                                  std::max(plain_minutes > 0 ? static_cast<double>(plain_holes.count) / plain_minutes : 0,
                                           plain_minutes > 0 ? 1.0 / plain_minutes : 1.0);
        state.counters["ours_longest_ms"] = static_cast<double>(our_holes.longest) * 1000.0 / kRate;
        state.counters["plain_longest_ms"] = static_cast<double>(plain_holes.longest) * 1000.0 / kRate;
        state.counters["queue_underrun_frames"] = static_cast<double>(queue->underrun_frames());
        std::fprintf(stderr, "%s: ours %zu holes (longest %zu samples) in %.1f s of sound, plain %zu holes (longest %zu) in %.1f s\n",
                     tag.c_str(), our_holes.count, our_holes.longest, our_minutes * 60, plain_holes.count,
                     plain_holes.longest, plain_minutes * 60);
    }
}
BENCHMARK(BM_HolesBesideBusyLoops)->ArgName("realtime")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    auto daemon = fakes::PulseDaemon::start();
    if (!daemon) {
        std::fprintf(stderr, "bench_playback_holes: %s\n", daemon.error().c_str());
        return 1;
    }
    if (!(*daemon)->add_cable(fakes::CableSpec::speak()) || !(*daemon)->add_cable(fakes::CableSpec::listen())) {
        std::fprintf(stderr, "bench_playback_holes: cannot load the cables\n");
        return 1;
    }
    g_daemon = daemon->get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
