// What the real window costs where OpenGL is only a software rasterizer, side by side in one run:
// the program on a private X display (Xvfb, whose OpenGL is Mesa's llvmpipe) once with Qt Quick's
// OpenGL renderer (asked for through the environment) and once with the renderer it picks itself
// (Qt Quick's software renderer there), each beside the same private PulseAudio daemon and the
// fake services, signed in. Each window is started afresh and timed to its first drawn frame,
// left idle for a while, and then runs a meeting in both directions (a tone into the microphone
// and one into the meeting bus, which the fake Doubao answers with a caption for every second it
// hears) until the fake has sent a fixed number of captions, and then the venue page with four
// outputs for as many captions. Each row gives the window's and the sound server's CPU (per cent
// of one core, every thread of the process, from /proc) while idle, in the meeting and in the
// venue, and the window's against the sound server's; the summary after the rows gives the
// program's pick against OpenGL.
//
// Each of the three is measured twice, one after the other: first with nothing on the sound
// server but the window and the tones (as on a user's machine: the "user" figures), then with
// the low-latency readers the test kit keeps on the monitors of the cables, the microphone and
// the speaker (the "readers" figures: they cost the sound server about as much CPU again, and
// so halve the window's share of it), as the tests run the window.
//
//   build/bench/bench_window_renderers [--captions=N] [--idle-s=S] [--rounds=N] [--minutes=M]
//
// --rounds starts both windows N times, alternately (OpenGL first); --minutes=M adds a meeting of
// M minutes with the program's own pick, one row a minute (the window ÷ the sound server), the
// minutes without the readers and with them by turns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "window_bench_support.hpp"

namespace {

using namespace window_bench;
using Clock = std::chrono::steady_clock;

// /proc counts a process's CPU time in USER_HZ ticks, 100 a second on every Linux architecture.
constexpr double kTicksPerSecond = 100.0;

enum class Renderer { opengl, picked };

const char* renderer_name(Renderer renderer) { return renderer == Renderer::opengl ? "opengl" : "picked"; }

// The CPU time of every thread of `pid` so far, in seconds; none once it has gone.
std::optional<double> cpu_seconds(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // "pid (comm) state ppid ...": utime and stime are the 12th and 13th fields after the state.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double utime = 0;
    double stime = 0;
    for (int i = 0; i < 13 && fields >> field; ++i) {
        if (i == 11) utime = std::stod(field);
        if (i == 12) stime = std::stod(field);
    }
    return (utime + stime) / kTicksPerSecond;
}

// The CPU of the window and the sound server from a starting point on.
class CpuSpan {
public:
    CpuSpan(long window, long server) : window_(window), server_(server) { restart(); }
    void restart() {
        start_ = Clock::now();
        window_start_ = cpu_seconds(window_).value_or(0);
        server_start_ = cpu_seconds(server_).value_or(0);
    }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    // Per cent of one core since the start.
    double window_percent() const { return percent(cpu_seconds(window_).value_or(0) - window_start_); }
    double server_percent() const { return percent(cpu_seconds(server_).value_or(0) - server_start_); }

private:
    double percent(double cpu) const { return 100.0 * cpu / std::max(seconds(), 1e-9); }
    long window_;
    long server_;
    Clock::time_point start_;
    double window_start_ = 0;
    double server_start_ = 0;
};

struct Options {
    int captions = 120;
    std::chrono::seconds idle{15};
    int minutes = 0;
};

// What the sound server has beside the window while a span is measured.
enum Readers : std::size_t { kUser = 0, kWithReaders = 1 };
constexpr std::array<Readers, 2> kBothWays = {kUser, kWithReaders};
const char* readers_name(Readers readers) { return readers == kUser ? "user" : "readers"; }

// One span's CPU.
struct Span {
    double window = 0;
    double server = 0;
    double seconds = 0;
};

struct Measured {
    double first_frame_ms = 0;
    std::array<Span, 2> idle;  // by Readers
    std::array<Span, 2> meeting;
    std::array<Span, 2> venue;
};

World* g_world = nullptr;
Options g_options;
std::map<Renderer, std::vector<Measured>> g_measured;

// The fake services' caption count so far.
std::size_t replies(const World& world) {
    const std::string text = world.services->out.text();
    std::size_t count = 0;
    for (auto at = text.find("FAKE doubao reply "); at != std::string::npos; at = text.find("FAKE doubao reply ", at + 1)) {
        ++count;
    }
    return count;
}

// A tone into `sink` for as long as the meeting lasts: played again whenever it ends.
class EndlessTone {
public:
    EndlessTone(fakes::PulseDaemon& daemon, std::string sink, double frequency)
        : daemon_(daemon), sink_(std::move(sink)), frequency_(frequency) {}
    // Starts the tone again where it has ended; false when paplay cannot start.
    bool keep_playing() {
        if (player_ && player_->running()) return true;
        auto started = daemon_.play_tone(sink_, frequency_, 60.0);
        if (!started) return false;
        player_.emplace(std::move(*started));
        return true;
    }

private:
    fakes::PulseDaemon& daemon_;
    std::string sink_;
    double frequency_;
    std::optional<fakes::ChildProcess> player_;
};

// One run of the window: its own program, control channel and meeting.
class WindowRun {
public:
    WindowRun(World& world, Renderer renderer) : world_(world), renderer_(renderer) {}

    // What went wrong; empty when the run measured everything.
    std::string run(Measured& measured) {
        const auto fifo = world_.folder / "control";
        std::filesystem::remove(fifo);
        if (fakes::run_command({"mkfifo", "-m", "600", fifo.string()}).status != 0) return "cannot make the control FIFO";
        fifo_ = fifo;
        platform::ChildSpec spec;
        spec.program = build_paths::orvane_program;
        std::vector<std::string> environment = world_.environment;
        environment.push_back("ORVANE_TEST_CONTROL=" + fifo.string());
        if (renderer_ == Renderer::opengl) {
            environment.emplace_back("QT_QUICK_BACKEND=rhi");
            environment.emplace_back("QSG_RHI_BACKEND=opengl");
        }
        spec.environment = std::move(environment);
        std::string problem;
        const auto started = Clock::now();
        program_ = Child::start(spec, problem);
        if (!program_) return problem;
        if (!program_->out.wait_for("ORVANE_ENGINE loop=running\n", 2, 120s)) return said("the program did not start");
        // The control channel answers a dump once the window has drawn a frame.
        const auto dump = world_.folder / ("first-frame-" + std::to_string(++dumps_));
        send("dump " + dump.string() + "\n");
        if (!program_->out.wait_for("ORVANE_TEST dump=" + dump.string() + "\n", 1, 120s)) {
            return said("the window drew no frame");
        }
        measured.first_frame_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        const std::string out = program_->out.text();
        renderer_line_ = out.substr(out.find("ORVANE_WINDOW renderer="));
        renderer_line_ = renderer_line_.substr(0, renderer_line_.find('\n'));

        // Idle: signed in, on the meeting page, nothing playing. The first device lists and the
        // account's refresh are done once the window says it is ready to start.
        send("wait signed_in true 30000\nwait audio_ready true 30000\nwait service_access_ready true 30000\n"
             "print service_access_ready\n");
        if (!program_->out.wait_for("ORVANE_TEST service_access_ready=true\n", 1, 120s)) {
            return said("the window never became ready to start");
        }
        const long window = program_->process->pid();
        const long server = world_.daemon->server_pid();
        for (const Readers readers : kBothWays) {
            if (const std::string problem = read_monitors(readers); !problem.empty()) return problem;
            CpuSpan idle(window, server);
            std::this_thread::sleep_for(g_options.idle);
            measured.idle[readers] = taken(idle);
        }
        if (const std::string problem = read_monitors(kUser); !problem.empty()) return problem;

        // The meeting, both directions, from the first caption on.
        const std::size_t before = replies(world_);
        send("press Start\n");
        EndlessTone microphone(*world_.daemon, "BenchMic", 440.0);
        EndlessTone meeting(*world_.daemon, "OrvaneMeetingBus", 550.0);
        const auto keep_playing = [&] { return microphone.keep_playing() && meeting.keep_playing(); };
        if (!keep_playing()) return said("paplay did not start");
        if (!wait_for_replies(before + 1, 120s, keep_playing)) return said("no caption came");
        const auto limit = std::chrono::seconds(60 + 2 * g_options.captions);
        // The asked captions measured both ways, as a user has it and with the kit's readers;
        // the user's way again afterwards.
        const auto captions_both_ways = [&](std::array<Span, 2>& into, const auto& keep, const char* stopped) {
            for (const Readers readers : kBothWays) {
                if (std::string problem = read_monitors(readers); !problem.empty()) return problem;
                CpuSpan cpu(window, server);
                const std::size_t first = replies(world_);
                if (!wait_for_replies(first + static_cast<std::size_t>(g_options.captions), limit, keep)) {
                    return said(stopped);
                }
                into[readers] = taken(cpu);
            }
            return read_monitors(kUser);
        };
        if (const std::string problem = captions_both_ways(measured.meeting, keep_playing, "the captions stopped coming");
            !problem.empty()) {
            return problem;
        }
        if (g_options.minutes > 0 && renderer_ == Renderer::picked && !long_meeting_done_) {
            long_meeting_done_ = true;
            long_meeting(window, server, keep_playing);
        }
        send("press Stop\nwait status_text 已停止 30000\nprint status_text\n");
        if (!program_->out.wait_for("ORVANE_TEST status_text=已停止\n", 1, 60s)) return said("the meeting did not stop");

        // The venue page with its four outputs, the microphone's tone its input.
        send("press Venue interpretation\nwait active_mode 2 10000\nwait venue_can_start true 30000\n"
             "press Start interpretation\nwait venue_state 2 30000\nprint venue_state\n");
        if (!program_->out.wait_for("ORVANE_TEST venue_state=2\n", 1, 120s)) return said("the venue did not start");
        const auto keep_speaking = [&] { return microphone.keep_playing(); };
        if (!wait_for_replies(replies(world_) + 1, 120s, keep_speaking)) return said("no venue caption came");
        if (const std::string problem =
                captions_both_ways(measured.venue, keep_speaking, "the venue's captions stopped coming");
            !problem.empty()) {
            return problem;
        }
        send("press Stop\nwait venue_can_start true 30000\nquit\n");
        auto status = program_->process->wait_for(60s);
        if (!status || !*status) return said("the program did not end within 60 s of its quit");
        if (!(**status).success()) return said("the program ended with " + (**status).display());
        return {};
    }

    const std::string& renderer_line() const { return renderer_line_; }

    static bool long_meeting_done_;

private:
    void send(const std::string& commands) { std::ofstream(fifo_) << commands << std::flush; }

    // The test kit's readers on the monitors, for kWithReaders only; empty once it is so.
    std::string read_monitors(Readers readers) {
        const auto set = world_.daemon->keep_monitor_readers(readers == kWithReaders);
        return set ? std::string() : "the monitors' readers: " + set.error();
    }

    static Span taken(const CpuSpan& span) { return {span.window_percent(), span.server_percent(), span.seconds()}; }

    std::string said(const std::string& why) const {
        return why + "; its standard error ends:\n" + test::error_tail(program_->err.text());
    }

    template <class KeepPlaying>
    bool wait_for_replies(std::size_t count, std::chrono::seconds limit, KeepPlaying keep_playing) {
        const auto deadline = Clock::now() + limit;
        while (replies(world_) < count) {
            if (Clock::now() > deadline || !keep_playing()) return false;
            world_.services->out.wait_for("FAKE doubao reply ", replies(world_) + 1, 500ms);
        }
        return true;
    }

    // The meeting goes on for the asked minutes; a row a minute.
    template <class KeepPlaying>
    void long_meeting(long window, long server, KeepPlaying keep_playing) {
        std::printf("\nA meeting of %d minutes in both directions, the program's own pick (%s)\n", g_options.minutes,
                    renderer_line_.c_str());
        std::printf("%6s %8s %10s %14s %14s %18s\n", "minute", "server", "captions", "window %", "sound server %",
                    "window/server");
        for (int minute = 1; minute <= g_options.minutes; ++minute) {
            const Readers readers = minute % 2 == 1 ? kUser : kWithReaders;
            if (!read_monitors(readers).empty()) return;
            CpuSpan span(window, server);
            const std::size_t start = replies(world_);
            while (span.seconds() < 60.0) {
                if (!keep_playing()) return;
                std::this_thread::sleep_for(200ms);
            }
            const double window_percent = span.window_percent();
            const double server_percent = span.server_percent();
            std::printf("%6d %8s %10zu %14.1f %14.1f %18.2f\n", minute, readers_name(readers), replies(world_) - start,
                        window_percent, server_percent, window_percent / std::max(server_percent, 1e-9));
            std::fflush(stdout);
        }
        (void)read_monitors(kUser);
    }

    World& world_;
    Renderer renderer_;
    std::filesystem::path fifo_;
    std::unique_ptr<Child> program_;
    std::string renderer_line_;
    int dumps_ = 0;
};

bool WindowRun::long_meeting_done_ = false;

double ratio(double a, double b) { return a / std::max(b, 1e-9); }

void BM_Window(benchmark::State& state, Renderer renderer) {
    for (auto _ : state) {
        WindowRun run(*g_world, renderer);
        Measured measured;
        if (const std::string problem = run.run(measured); !problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
        state.SetIterationTime(measured.meeting[kUser].seconds);
        state.counters["first_frame_ms"] = measured.first_frame_ms;
        // The user's figures under the names they always had; the readers' with "_readers".
        for (const Readers readers : kBothWays) {
            const std::string suffix = readers == kUser ? "" : "_readers";
            for (const auto& [name, span] : {std::pair{"idle", measured.idle[readers]},
                                             std::pair{"meeting", measured.meeting[readers]},
                                             std::pair{"venue", measured.venue[readers]}}) {
                state.counters[std::string(name) + "_window_pct" + suffix] = span.window;
                state.counters[std::string(name) + "_server_pct" + suffix] = span.server;
                state.counters[std::string(name) + "_per_server" + suffix] = ratio(span.window, span.server);
            }
        }
        state.counters["captions"] = g_options.captions;
        state.SetLabel(run.renderer_line());
        g_measured[renderer].push_back(measured);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template <class Field>
double median_of(Renderer renderer, Field field) {
    std::vector<double> values;
    for (const Measured& measured : g_measured[renderer]) values.push_back(field(measured));
    return median(values);
}

void print_summary() {
    if (g_measured[Renderer::opengl].empty() || g_measured[Renderer::picked].empty()) return;
    const auto row = [](const char* what, auto field) {
        const double opengl = median_of(Renderer::opengl, field);
        const double picked = median_of(Renderer::picked, field);
        std::printf("%-44s %12.2f %14.2f %10.2f\n", what, opengl, picked, ratio(picked, opengl));
    };
    std::printf("\n%-44s %12s %14s %10s\n", "median over the rounds", "OpenGL", "program's pick", "pick/GL");
    row("first frame (ms)", [](const Measured& m) { return m.first_frame_ms; });
    using Phase = std::array<Span, 2> Measured::*;
    const std::pair<const char*, Phase> phases[] = {
        {"idle", &Measured::idle}, {"meeting", &Measured::meeting}, {"venue", &Measured::venue}};
    const auto label = [](const char* phase, Readers readers, const char* what) {
        static std::string text;
        text = std::string(phase) + (readers == kUser ? ", user: " : ", readers: ") + what;
        return text.c_str();
    };
    for (const auto& [phase, member] : phases) {
        for (const Readers readers : kBothWays) {
            const Phase field = member;
            row(label(phase, readers, "window (% of a core)"), [=](const Measured& m) { return (m.*field)[readers].window; });
            row(label(phase, readers, "sound server (%)"), [=](const Measured& m) { return (m.*field)[readers].server; });
            row(label(phase, readers, "window / sound server"),
                [=](const Measured& m) { return ratio((m.*field)[readers].window, (m.*field)[readers].server); });
            if (member != &Measured::idle) {
                row(label(phase, readers, "seconds"), [=](const Measured& m) { return (m.*field)[readers].seconds; });
            }
        }
    }
    // What a user's machine has beside the window, and what the tests' kit adds, side by side.
    std::printf("\n%-21s %20s %24s\n", "window / sound server", "user (no readers)", "with the kit's readers");
    for (const Renderer renderer : {Renderer::opengl, Renderer::picked}) {
        for (const auto& [phase, member] : phases) {
            const Phase field = member;
            const auto ratio_of = [&](Readers readers) {
                return median_of(renderer, [=](const Measured& m) {
                    return ratio((m.*field)[readers].window, (m.*field)[readers].server);
                });
            };
            std::printf("%-6s %-14s %20.2f %24.2f\n", renderer_name(renderer), phase, ratio_of(kUser),
                        ratio_of(kWithReaders));
        }
    }
}

// A personal Doubao key, both directions: the microphone into the virtual microphone, the
// meeting bus into the speakers.
constexpr std::string_view kMeetingSettings =
    "provider = \"doubao\"\n"
    "access_mode = \"personal_key\"\n"
    "access_mode_user_selected = true\n"
    "direction = \"zh-en\"\n"
    "mic_source = \"uid:BenchMic.capture\"\n"
    "listen_source = \"meeting-bus\"\n";

// The venue: the microphone translated into four speakers.
constexpr std::string_view kVenueSettings =
    "[venue]\n"
    "input = \"uid:BenchMic.capture\"\n"
    "output = \"uid:Speakers\"\n"
    "provider = \"doubao\"\n"
    "source_language = \"zh\"\n"
    "target_language = \"en\"\n"
    "multi_output = true\n"
    "[[venue.additional_outputs]]\n"
    "output = \"uid:HallB\"\n"
    "target_language = \"en\"\n"
    "[[venue.additional_outputs]]\n"
    "output = \"uid:HallC\"\n"
    "target_language = \"en\"\n"
    "[[venue.additional_outputs]]\n"
    "output = \"uid:HallD\"\n"
    "target_language = \"en\"\n";

}  // namespace

int main(int argc, char** argv) {
    int rounds = 1;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with("--captions=")) {
            g_options.captions = std::max(1, std::atoi(argv[i] + 11));
        } else if (argument.starts_with("--idle-s=")) {
            g_options.idle = std::chrono::seconds(std::max(1, std::atoi(argv[i] + 9)));
        } else if (argument.starts_with("--rounds=")) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else if (argument.starts_with("--minutes=")) {
            g_options.minutes = std::max(0, std::atoi(argv[i] + 10));
        } else {
            rest.push_back(argv[i]);
        }
    }
    int rest_count = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_count, rest.data());

    World world;
    const std::string settings =
        std::string(kMeetingSettings) + std::string(kSettledSettings) + std::string(kVenueSettings);
    std::string problem = set_up(world, "renderer-bench", settings);
    // The venue's other speakers, which have no readers of the kit's even in the readers'
    // figures: those stay as they were measured before the user's were.
    for (const char* hall : {"HallB", "HallC", "HallD"}) {
        if (problem.empty() &&
            !world.daemon->load_module("module-null-sink", {"sink_name=" + std::string(hall), "rate=48000", "channels=2",
                                                            "sink_properties=device.description=" + std::string(hall)})) {
            problem = std::string("cannot add the speaker ") + hall;
        }
    }
    // Until a span measures with them, the sound server has no reader of the kit's.
    if (problem.empty()) {
        if (const auto off = world.daemon->keep_monitor_readers(false); !off) problem = off.error();
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "bench_window_renderers: %s\n", problem.c_str());
        return 1;
    }
    g_world = &world;
    for (int round = 0; round < rounds; ++round) {
        for (const Renderer renderer : {Renderer::opengl, Renderer::picked}) {
            benchmark::RegisterBenchmark((std::string("BM_Window/") + renderer_name(renderer)).c_str(), BM_Window, renderer)
                ->UseManualTime()
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    print_summary();
    benchmark::Shutdown();
    g_world = nullptr;
    return 0;
}
