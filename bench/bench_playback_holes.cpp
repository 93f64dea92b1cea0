// Holes in played speech on a busy machine. Replies go through our output stream (the
// controller, a playback queue, cubeb) into one null sink; at the same moments a plain player
// (paplay) plays a tone into two others of the same private sound server, once with a buffer
// close to our stream's (20 ms) and once with the server's default one. All three are recorded
// from their monitors while busy loops keep every processor occupied. A hole is a run of silence
// of at least kMinHole samples inside the sound. Counters: holes and holes per minute of each,
// the ratio of ours to the 20 ms player's (against at least one hole of it), the longest time the
// stream's callbacks did not run while a reply was queued, and the queue's underrun frames (0:
// the queue never ran dry, the holes are made between the callback and the speaker).
//
//   bench_playback_holes [--benchmark_filter=...]
//   ORVANE_BENCH_BUSY_LOOPS  busy loops beside the run (24); ORVANE_BENCH_SECONDS  length of
//   each run (60).
// BM_HolesBesideBusyLoops's two runs play from this process (root) and differ only in the
// controller's callback-thread boost: "ordinary" asks for nothing (the callback thread stays in
// the ordinary scheduling class, as before the boost), "realtime" is the platform's.
// BM_HolesOfAnOrdinaryUser plays with the platform's boost from a process of an ordinary desktop
// user: this program again, run as nobody without RLIMIT_RTPRIO, so the kernel refuses and only
// RealtimeKit can grant. It asks the real rtkit-daemon on a private system bus, whose stand-in
// polkit authority grants ("authority_grants:1") or refuses ("authority_grants:0").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "orvane/audio/controller.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/fakes/system_bus.hpp"
#include "orvane/platform/this_process.hpp"
#include "orvane/platform/thread_priority.hpp"

namespace {

using namespace orvane;
using namespace std::chrono_literals;

constexpr std::uint32_t kRate = 48000;
// Shorter silences are no hole: a tone crosses zero in one sample.
constexpr std::size_t kMinHole = 16;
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

// Runs of silence of at least kMinHole samples with sound on both sides.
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
        if (run >= kMinHole) {
            ++holes.count;
            holes.longest = std::max(holes.longest, run);
            holes.sounding += run;
        }
    }
    return holes;
}

// A mono 16-bit WAV file of a tone, for the player with the default buffer.
void write_tone_file(const std::filesystem::path& file, double seconds) {
    const auto samples = static_cast<std::uint32_t>(seconds * kRate);
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    put(36 + samples * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double v = 0.5 * std::sin(2.0 * std::numbers::pi * 330.0 * i / kRate);
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))), 2);
    }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Watches the output stream's callbacks from a real-time thread of its own (where granted, so
// the watch is not starved like what it watches): the longest time, once playing and while a
// reply is queued, in which the stream asked for no frames.
class CallbackWatch {
public:
    CallbackWatch(std::shared_ptr<StreamStatus> status, std::shared_ptr<PlaybackQueue> queue)
        : status_(std::move(status)), queue_(std::move(queue)), thread_([this] { run(); }) {}
    ~CallbackWatch() {
        stop_.store(true);
        thread_.join();
    }
    double longest_gap_ms() const { return static_cast<double>(longest_us_.load()) / 1000.0; }
    // When the longest gap ended, in seconds since the watch began.
    double longest_gap_at_s() const { return static_cast<double>(longest_at_ms_.load()) / 1000.0; }

private:
    void run() {
        (void)platform::request_realtime_scheduling(platform::current_system_thread(), 3);
        std::uint64_t frames = status_->requested_frames.load();
        const auto began = std::chrono::steady_clock::now();
        auto changed = began;
        while (!stop_.load()) {
            std::this_thread::sleep_for(1ms);
            const auto now = std::chrono::steady_clock::now();
            const std::uint64_t seen = status_->requested_frames.load();
            // Counted from the first reply's first frame played, as the holes are.
            if (seen != frames || queue_->is_drained() || status_->played_frames.load() == 0) {
                frames = seen;
                changed = now;
                continue;
            }
            const auto us = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(now - changed).count());
            if (us > longest_us_.load()) {
                longest_us_.store(us);
                longest_at_ms_.store(static_cast<std::uint64_t>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - began).count()));
            }
        }
    }
    std::shared_ptr<StreamStatus> status_;
    std::shared_ptr<PlaybackQueue> queue_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> longest_us_{0};
    std::atomic<std::uint64_t> longest_at_ms_{0};
    std::thread thread_;
};

std::vector<float> reply_tone(double seconds) {
    std::vector<float> tone(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 330.0 * static_cast<double>(i) / kRate));
    }
    return tone;
}

// What our output stream did: the replies queued, the callback threads granted real-time
// scheduling, the longest callback gap (see CallbackWatch) and the queue's underrun frames.
struct PlayReport {
    int replies = 0;
    int granted = 0;
    double longest_gap_ms = 0;
    double longest_gap_at_s = 0;
    double underrun_frames = 0;
    std::string error;  // empty when it played
};

// Plays replies through our output stream into OrvaneVirtualMic for `seconds`, with the
// platform's callback-thread boost when `realtime`, on the sound server of PULSE_SERVER.
PlayReport play_replies(int seconds, bool realtime) {
    PlayReport report;
    std::atomic<int> granted{0};
    CallbackThreadBoost boost;
    if (realtime) {
        boost = [&granted, platform = realtime_callback_threads()](std::uint64_t thread) {
            const bool ok = platform(thread);
            if (ok) granted.fetch_add(1);
            return ok;
        };
    }
    auto controller = AudioController::spawn_with(cubeb_backend_factory(), {}, "pulse", boost);
    if (!controller) {
        report.error = controller.error().text;
        return report;
    }
    auto queue = PlaybackQueue::create(5760000);
    auto stream = controller->open_output_stream_default(DeviceSelector::id("OrvaneVirtualMic"), queue);
    if (!stream) {
        report.error = stream.error().text;
        return report;
    }
    std::optional<CallbackWatch> watch(std::in_place, stream->status(), queue);
    // Replies as a service sends them, each one whole, one after another: the next one arrives
    // while a second of the last is still queued, so the recording is one unbroken tone (whole
    // cycles, no seam) and any silence in it is a hole, however long.
    const std::vector<float> reply = reply_tone(2.0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (queue->queued_ms().value_or(0) < 1000) {
            queue->push(reply);
            ++report.replies;
        }
        std::this_thread::sleep_for(10ms);
    }
    report.longest_gap_ms = watch->longest_gap_ms();
    report.longest_gap_at_s = watch->longest_gap_at_s();
    watch.reset();
    stream->close();
    report.granted = granted.load();
    report.underrun_frames = static_cast<double>(queue->underrun_frames());
    return report;
}

constexpr const char* kPlayerMode = "--ordinary-user-player";

// The player as another program prints its report: one line of "key=value" words.
void print_report(const PlayReport& report) {
    std::printf("replies=%d granted=%d gap_ms=%.3f gap_at_s=%.3f underrun_frames=%.0f error=%s\n", report.replies,
                report.granted, report.longest_gap_ms, report.longest_gap_at_s, report.underrun_frames,
                report.error.empty() ? "none" : report.error.c_str());
}

PlayReport read_report(const std::filesystem::path& file) {
    PlayReport report;
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) {
        report.error = "the ordinary user's player printed no report";
        return report;
    }
    char error[200] = {};
    if (std::sscanf(line.c_str(), "replies=%d granted=%d gap_ms=%lf gap_at_s=%lf underrun_frames=%lf error=%199s",
                    &report.replies, &report.granted, &report.longest_gap_ms, &report.longest_gap_at_s,
                    &report.underrun_frames, error) != 6) {
        report.error = "the ordinary user's player printed " + line;
    } else if (std::string_view(error) != "none") {
        report.error = std::string("the ordinary user's player: ") + error;
    }
    return report;
}

// Who plays: this process (root), or an ordinary user's process that RealtimeKit serves.
enum class Player : std::uint8_t { Ordinary, Realtime, OrdinaryUserGranted, OrdinaryUserRefused };

// The ordinary user's player: this program again, as nobody without RLIMIT_RTPRIO (so the kernel
// refuses it real-time scheduling and only RealtimeKit can grant it), on a private system bus with
// the real rtkit-daemon and an authority that grants or refuses it.
PlayReport play_as_ordinary_user(fakes::PulseDaemon& daemon, fakes::SystemBus& bus, int seconds) {
    std::error_code error;
    const auto program = platform::running_program_path(error);
    if (program.empty()) return PlayReport{.error = "cannot find this program: " + error.message()};
    const auto report_file = daemon.folder() / "ordinary-user-report.txt";
    // 65534: Debian's nobody and nogroup.
    auto player = fakes::ChildProcess::spawn(
        {"env", "PULSE_SERVER=" + daemon.server(), "DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(), "prlimit",
         "--rtprio=0:0", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program.string(), kPlayerMode,
         std::to_string(seconds)},
        report_file);
    if (!player) return PlayReport{.error = player.error()};
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 60);
    while (player->running() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(50ms);
    player->stop();
    return read_report(report_file);
}

void run_holes(benchmark::State& state, Player who) {
    const int busy_loops = env_number("ORVANE_BENCH_BUSY_LOOPS", 24);
    const int seconds = std::max(5, env_number("ORVANE_BENCH_SECONDS", 60));
    fakes::PulseDaemon& daemon = *g_daemon;
    const bool ordinary_user = who == Player::OrdinaryUserGranted || who == Player::OrdinaryUserRefused;

    for (auto _ : state) {
        std::unique_ptr<fakes::SystemBus> bus;
        if (ordinary_user) {
            auto started = fakes::SystemBus::start();
            if (!started) {
                state.SkipWithError(("cannot start a private system bus: " + started.error()).c_str());
                return;
            }
            bus = std::move(*started);
            auto authority = bus->start_authority(who == Player::OrdinaryUserGranted ? fakes::AuthorityAnswer::Grant
                                                                                     : fakes::AuthorityAnswer::Refuse);
            auto service = authority ? bus->start_realtime_kit() : authority;
            if (!service) {
                state.SkipWithError(service.error().c_str());
                return;
            }
        }
        static const char* const kTags[] = {"ordinary", "realtime", "ordinary-user-granted", "ordinary-user-refused"};
        const auto tag = std::string(kTags[static_cast<int>(who)]);
        auto ours = daemon.record("OrvaneVirtualMic.monitor", daemon.folder() / ("ours-" + tag + ".f32"));
        auto plain = daemon.record("OrvaneMeetingBus.monitor", daemon.folder() / ("plain-" + tag + ".f32"));
        auto roomy = daemon.record("PlainDefault.monitor", daemon.folder() / ("roomy-" + tag + ".f32"));
        if (!ours || !plain || !roomy) {
            state.SkipWithError("cannot record the monitors");
            return;
        }
        // The same player twice: with a buffer close to our stream's, and with the server's
        // default one (two seconds). Long enough for an ordinary user's player to start; they
        // stop when ours has played.
        auto player = daemon.play_tone("OrvaneMeetingBus", 330.0, seconds + 10.0);
        const auto roomy_file = daemon.folder() / "roomy.wav";
        write_tone_file(roomy_file, seconds + 10.0);
        auto roomy_player =
            fakes::ChildProcess::spawn({"paplay", "-s", daemon.server(), "-d", "PlainDefault", roomy_file.string()});
        if (!player || !roomy_player) {
            state.SkipWithError("cannot start the plain players");
            return;
        }
        std::vector<fakes::ChildProcess> loops;
        for (int i = 0; i < busy_loops; ++i) {
            auto loop = fakes::ChildProcess::spawn({"sh", "-c", "while :; do :; done"});
            if (loop) loops.push_back(std::move(*loop));
        }
        const PlayReport played = ordinary_user ? play_as_ordinary_user(daemon, *bus, seconds)
                                                : play_replies(seconds, who == Player::Realtime);
        loops.clear();
        player->stop();
        roomy_player->stop();
        std::this_thread::sleep_for(200ms);
        ours->stop();
        plain->stop();
        roomy->stop();
        if (!played.error.empty()) {
            state.SkipWithError(played.error.c_str());
            return;
        }

        const Holes our_holes = find_holes(fakes::read_f32_file(daemon.folder() / ("ours-" + tag + ".f32")));
        const Holes plain_holes = find_holes(fakes::read_f32_file(daemon.folder() / ("plain-" + tag + ".f32")));
        const Holes roomy_holes = find_holes(fakes::read_f32_file(daemon.folder() / ("roomy-" + tag + ".f32")));
        const double our_minutes = static_cast<double>(our_holes.sounding) / kRate / 60.0;
        const double plain_minutes = static_cast<double>(plain_holes.sounding) / kRate / 60.0;
        const double roomy_minutes = static_cast<double>(roomy_holes.sounding) / kRate / 60.0;
        const auto per_minute = [](const Holes& holes, double minutes) {
            return minutes > 0 ? static_cast<double>(holes.count) / minutes : 0;
        };
        state.counters["replies"] = played.replies;
        state.counters["busy_loops"] = busy_loops;
        state.counters["realtime_granted"] = played.granted;
        state.counters["ours_holes"] = static_cast<double>(our_holes.count);
        state.counters["plain_holes"] = static_cast<double>(plain_holes.count);
        state.counters["ours_per_min"] = per_minute(our_holes, our_minutes);
        state.counters["plain_per_min"] = per_minute(plain_holes, plain_minutes);
        state.counters["roomy_per_min"] = per_minute(roomy_holes, roomy_minutes);
        // Against at least one plain hole, so a clean plain player still gives a number.
        state.counters["ratio"] = per_minute(our_holes, our_minutes) /
                                  std::max(per_minute(plain_holes, plain_minutes),
                                           plain_minutes > 0 ? 1.0 / plain_minutes : 1.0);
        state.counters["ours_longest_ms"] = static_cast<double>(our_holes.longest) * 1000.0 / kRate;
        state.counters["plain_longest_ms"] = static_cast<double>(plain_holes.longest) * 1000.0 / kRate;
        state.counters["roomy_holes"] = static_cast<double>(roomy_holes.count);
        state.counters["callback_gap_max_ms"] = played.longest_gap_ms;
        state.counters["queue_underrun_frames"] = played.underrun_frames;
        std::fprintf(stderr,
                     "%s: ours %zu holes (longest %zu samples) in %.1f s of sound, %d callback threads granted, "
                     "longest callback gap %.1f ms (at %.1f s); plain 20 ms %zu holes (longest %zu) in %.1f s; "
                     "plain default buffer %zu holes in %.1f s\n",
                     tag.c_str(), our_holes.count, our_holes.longest, our_minutes * 60, played.granted,
                     played.longest_gap_ms, played.longest_gap_at_s, plain_holes.count, plain_holes.longest,
                     plain_minutes * 60, roomy_holes.count, roomy_minutes * 60);
    }
}

void BM_HolesBesideBusyLoops(benchmark::State& state) {
    run_holes(state, state.range(0) != 0 ? Player::Realtime : Player::Ordinary);
}
BENCHMARK(BM_HolesBesideBusyLoops)->ArgName("realtime")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_HolesOfAnOrdinaryUser(benchmark::State& state) {
    run_holes(state, state.range(0) != 0 ? Player::OrdinaryUserGranted : Player::OrdinaryUserRefused);
}
BENCHMARK(BM_HolesOfAnOrdinaryUser)->ArgName("authority_grants")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The ordinary user's player, started by BM_HolesOfAnOrdinaryUser.
    if (argc == 3 && std::string_view(argv[1]) == kPlayerMode) {
        print_report(play_replies(std::max(1, std::atoi(argv[2])), true));
        return 0;
    }
    auto daemon = fakes::PulseDaemon::start();
    if (!daemon) {
        std::fprintf(stderr, "bench_playback_holes: %s\n", daemon.error().c_str());
        return 1;
    }
    if (!(*daemon)->add_cable(fakes::CableSpec::speak()) || !(*daemon)->add_cable(fakes::CableSpec::listen())) {
        std::fprintf(stderr, "bench_playback_holes: cannot load the cables\n");
        return 1;
    }
    if (!(*daemon)->add_sink("PlainDefault", "Plain player")) {
        std::fprintf(stderr, "bench_playback_holes: cannot load the plain player's sink\n");
        return 1;
    }
    // The ordinary user's player reaches the server's socket (it takes anonymous clients).
    std::error_code ignored;
    for (const auto& folder : {(*daemon)->folder(), (*daemon)->folder() / "runtime"}) {
        std::filesystem::permissions(folder, std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                     std::filesystem::perm_options::add, ignored);
    }
    g_daemon = daemon->get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
