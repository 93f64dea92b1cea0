// How long the program takes to end once the user closes its window: from the title bar's close
// (the WM_DELETE_WINDOW message a desktop's window manager sends when the close button is
// clicked) to the end of the process, beside the same window's quit through the test control
// channel, in one run. The real program runs on a private X display (Xvfb), a private PulseAudio
// daemon with both cables, a microphone and a speaker, and the fake services, signed in, as the
// program tests run it; each close starts the program afresh, waits until its window is shown
// and its start-up has settled, and times one close (the time is the manual time of a
// repetition, so each close is a row of its own, followed by the median and the spread).
//
//   build/bench/bench_window_close [--program=PATH]... [--closes=N] [--settle-ms=MS]
//
// --program measures another build's orvane (the unmodified code's, say) in the same run, each
// row labelled by the program it ran; without it, this build's. The counter window_gone_ms is
// when the window left the screen, the rest of the time the program's way out after that.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "window_bench_support.hpp"

// Last: Xlib defines macros (Status, Success, None) that would rename what the headers above
// declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace window_bench;
using Clock = std::chrono::steady_clock;

World* g_world = nullptr;
// How long a window is up before it is closed.
std::chrono::milliseconds g_settle{2000};

// The program's top-level window on the display: the one of process `pid` that takes
// WM_DELETE_WINDOW, as a window manager finds the window whose close button was clicked.
class XDesktop {
public:
    explicit XDesktop(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~XDesktop() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    ::Display* get() const { return display_; }

    std::optional<Window> window_of(unsigned long pid) const {
        const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
        const Atom close = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return std::nullopt;
        std::optional<Window> found;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
                continue;
            }
            if (window_pid(children[i], pid_atom) != pid) continue;
            Atom* offered = nullptr;
            int offered_count = 0;
            if (XGetWMProtocols(display_, children[i], &offered, &offered_count) == 0) continue;
            if (std::find(offered, offered + offered_count, close) != offered + offered_count) found = children[i];
            XFree(offered);
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    // What a window manager sends when the title bar's close button is clicked.
    void send_delete_window(Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XSync(display_, False);
    }

private:
    unsigned long window_pid(Window window, Atom pid_atom) const {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        unsigned long pid = 0;
        if (XGetWindowProperty(display_, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left,
                               &data) == Success &&
            data != nullptr) {
            if (items == 1 && format == 32) pid = *reinterpret_cast<unsigned long*>(data);
            XFree(data);
        }
        return pid;
    }

    ::Display* display_;
};

// Watches, on a connection of its own, for the window leaving the screen (unmapped or
// destroyed) and notes when.
class WindowGone {
public:
    WindowGone(const std::string& display_name, Window window) : display_(XOpenDisplay(display_name.c_str())) {
        if (display_ == nullptr) return;
        XSelectInput(display_, window, StructureNotifyMask);
        XSync(display_, False);
        thread_ = std::thread([this, window] {
            for (;;) {
                XEvent event;
                XNextEvent(display_, &event);
                if ((event.type == UnmapNotify && event.xunmap.window == window) ||
                    (event.type == DestroyNotify && event.xdestroywindow.window == window)) {
                    gone_.store(Clock::now().time_since_epoch().count());
                    return;
                }
            }
        });
    }
    ~WindowGone() {
        if (thread_.joinable()) thread_.join();
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    WindowGone(const WindowGone&) = delete;
    WindowGone& operator=(const WindowGone&) = delete;

    // Once the program has ended (its windows are gone then).
    std::optional<Clock::time_point> when() {
        if (thread_.joinable()) thread_.join();
        const auto ticks = gone_.load();
        if (ticks == 0) return std::nullopt;
        return Clock::time_point(Clock::duration(ticks));
    }

private:
    ::Display* display_;
    std::atomic<Clock::rep> gone_{0};
    std::thread thread_;
};

enum class Ending { TitleBar, TitleBarWithControlChannel, ControlChannelQuit };

double milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

void BM_WindowClose(benchmark::State& state, const std::string& program, Ending ending) {
    World& world = *g_world;
    const std::string display_name = world.display->name();
    for (auto _ : state) {
        std::vector<std::string> environment = world.environment;
        const auto fifo = world.folder / "control";
        std::filesystem::remove(fifo);
        const bool channel = ending != Ending::TitleBar;
        if (channel) {
            if (fakes::run_command({"mkfifo", "-m", "600", fifo.string()}).status != 0) {
                state.SkipWithError("cannot make the control FIFO");
                return;
            }
            environment.push_back("ORVANE_TEST_CONTROL=" + fifo.string());
        }
        platform::ChildSpec spec;
        spec.program = program;
        spec.environment = environment;
        std::string problem;
        // Before the program: a program that never ends is killed as `run` goes, which takes its
        // window away, before the watcher is waited for.
        std::optional<WindowGone> gone;
        auto run = Child::start(spec, problem);
        if (!run) {
            state.SkipWithError(problem.c_str());
            return;
        }
        const auto give_up = [&](const std::string& why) {
            const std::string text = why + "; its standard error ends:\n" + test::error_tail(run->err.text());
            state.SkipWithError(text.c_str());
        };
        if (!run->out.wait_for("ORVANE_ENGINE loop=running\n", 2, 120s)) return give_up("the program did not start");
        const XDesktop display(display_name);
        std::optional<Window> window;
        const auto deadline = Clock::now() + 60s;
        while (display.get() != nullptr && !(window = display.window_of(run->process->pid())) && Clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        if (!window) return give_up("the program's window never showed");
        // A user closes a window that has been up for a moment: the first device lists, the
        // account's refresh and the first frames are done by then.
        std::this_thread::sleep_for(g_settle);
        gone.emplace(display_name, *window);

        const auto start = Clock::now();
        if (ending == Ending::ControlChannelQuit) {
            std::ofstream(fifo) << "quit\n" << std::flush;
        } else {
            display.send_delete_window(*window);
        }
        auto status = run->process->wait_for(60s);
        const auto end = Clock::now();
        if (!status || !*status) return give_up("the program did not end within 60 s of its close");
        if (!(**status).success()) return give_up("the program ended with " + (**status).display());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (const auto left = gone->when()) state.counters["window_gone_ms"] = milliseconds(*left - start);
    }
    state.SetLabel(program);
}

double smallest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double largest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

void register_closes(const std::string& program, int closes) {
    const struct {
        const char* name;
        Ending ending;
    } endings[] = {
        {"BM_TitleBarClose", Ending::TitleBar},
        {"BM_TitleBarCloseWithControlChannel", Ending::TitleBarWithControlChannel},
        {"BM_ControlChannelQuit", Ending::ControlChannelQuit},
    };
    for (const auto& ending : endings) {
        benchmark::RegisterBenchmark(ending.name, BM_WindowClose, program, ending.ending)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(closes)
            ->ComputeStatistics("min", smallest)
            ->ComputeStatistics("max", largest);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> programs;
    int closes = 11;
    std::chrono::milliseconds settle{2000};
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with("--program=")) {
            programs.emplace_back(argument.substr(10));
        } else if (argument.starts_with("--closes=")) {
            closes = std::max(1, std::atoi(argv[i] + 9));
        } else if (argument.starts_with("--settle-ms=")) {
            settle = std::chrono::milliseconds(std::max(0, std::atoi(argv[i] + 12)));
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (programs.empty()) programs.emplace_back(build_paths::orvane_program);
    int rest_count = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_count, rest.data());

    World world;
    g_settle = settle;
    if (const std::string problem = set_up(world, "close-bench", std::string(kSettledSettings)); !problem.empty()) {
        std::fprintf(stderr, "bench_window_close: %s\n", problem.c_str());
        return 1;
    }
    g_world = &world;
    for (const std::string& program : programs) register_closes(program, closes);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_world = nullptr;
    return 0;
}
