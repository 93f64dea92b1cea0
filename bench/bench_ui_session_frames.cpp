// Frame time of the session page while a meeting runs and its level meter moves: one microphone
// level write and one drawn frame per iteration, in the window as the program makes it (line
// glyphs drawn into 4-sample layers, so that they are smooth under OpenGL), beside the same
// window drawing its glyphs directly, beside the software renderer's frame. All three come from
// one run: Qt Quick picks one renderer per process, so the software renderer's window lives in a
// second copy of this program (started with --software-frames) that draws a frame whenever it is
// asked and answers with the frame's time.
//
// The first two windows use the renderer the environment gives; without one, the program's own
// renderer (OpenGL through xcb) where an X display is set, else the software renderer offscreen
// (which never uses the 4-sample layers, so its first two rows are equal):
//   xvfb-run -a build/bench/bench_ui_session_frames
// The label names the renderer; the Ratio benchmark draws a frame of each of the first two windows
// in turn and gives both frame times and the multisampled glyphs' cost as a ratio as its counters.
// Under OpenGL a frame includes reading the whole window back (the grab that makes it).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

#include "anim_clock.hpp"
#include "orvane/ui/main_window.hpp"
#include "ui_bench_support.hpp"
#include "window_access.hpp"

namespace {

using namespace orvane::ui;
using Clock = std::chrono::steady_clock;

constexpr char kSoftwareFramesFlag[] = "--software-frames";

struct SessionWindow {
    std::shared_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    int frames = 0;
};

SessionWindow make_session_window(bool multisampled_glyphs) {
    auto created = MainWindow::create();
    if (!created) {
        std::fprintf(stderr, "bench_ui_session_frames: %s\n", created.error().display().c_str());
        std::abort();
    }
    SessionWindow made;
    made.window = *created;
    made.quick = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(*made.window));
    if (made.quick == nullptr) std::abort();
    auto* platform = WindowAccess::ui_root(*made.window)->property("platform_global").value<QObject*>();
    if (platform == nullptr) std::abort();
    platform->setProperty("multisampled_glyphs", multisampled_glyphs);
    // A running, connected meeting: the toolbar's input field shows live level bars.
    made.window->set_windows_platform(true);
    made.window->set_signed_in(true);
    made.window->set_microphone_index(1);
    made.window->set_translating(true);
    made.window->set_session_started(true);
    made.window->set_status_text("会话已开始");
    made.quick->resize(1280, 880);
    made.quick->show();
    while (!made.quick->isExposed()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return made;
}

struct Windows {
    SessionWindow multisampled;
    SessionWindow single_sample;
};

Windows& windows() {
    static Windows* const instance = [] {
        AnimClock::instance()->set_frozen(true);
        auto* made = new Windows{make_session_window(true), make_session_window(false)};
        QCoreApplication::processEvents();
        return made;
    }();
    return *instance;
}

// One level write and the frame that shows it.
void draw_frame(SessionWindow& session) {
    session.window->set_microphone_level(static_cast<float>((session.frames++ % 20) / 19.0));
    QCoreApplication::processEvents();
    const QImage frame = session.quick->grabWindow();
    benchmark::DoNotOptimize(frame.constBits());
}

void label(benchmark::State& state, SessionWindow& session) { state.SetLabel(orvane::ui_bench::renderer_name(*session.quick)); }

// The software renderer's copy of this program, started on first use: it shows the session
// window offscreen, says "ready", then draws one frame for each line "frame" on its standard
// input and answers "ns N" with the frame's time. It ends when its input closes.
class SoftwareFrames {
public:
    SoftwareFrames() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kSoftwareFramesFlag)});
        if (!process_.waitForStarted(30000)) fail("did not start");
        while (answer() != "ready") {
        }
    }
    ~SoftwareFrames() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(30000)) process_.kill();
    }
    SoftwareFrames(const SoftwareFrames&) = delete;
    SoftwareFrames& operator=(const SoftwareFrames&) = delete;

    // One frame of the software renderer's window, and how long it took.
    Clock::duration frame() {
        process_.write("frame\n");
        if (!process_.waitForBytesWritten(30000)) fail("took no request");
        for (;;) {
            const std::string line = answer();
            if (!line.starts_with("ns ")) continue;
            long long nanoseconds = 0;
            const char* first = line.data() + 3;
            const char* last = line.data() + line.size();
            if (std::from_chars(first, last, nanoseconds).ptr != last) fail("gave a malformed answer");
            return std::chrono::nanoseconds(nanoseconds);
        }
    }

private:
    std::string answer() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(60000)) fail("gave no answer");
        }
        return process_.readLine().trimmed().toStdString();
    }
    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "bench_ui_session_frames: the software renderer's copy %s\n", what);
        std::abort();
    }

    QProcess process_;
};

std::unique_ptr<SoftwareFrames>& software_frames_slot() {
    static std::unique_ptr<SoftwareFrames> slot;
    return slot;
}

SoftwareFrames& software_frames() {
    auto& slot = software_frames_slot();
    if (!slot) slot = std::make_unique<SoftwareFrames>();
    return *slot;
}

// The copy's side: the same session window, one frame per request.
int serve_software_frames(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    AnimClock::instance()->set_frozen(true);
    SessionWindow session = make_session_window(false);
    QCoreApplication::processEvents();
    std::printf("ready\n");
    std::fflush(stdout);
    char request[64];
    while (std::fgets(request, sizeof request, stdin) != nullptr) {
        const auto start = Clock::now();
        draw_frame(session);
        const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
        std::printf("ns %lld\n", static_cast<long long>(took.count()));
        std::fflush(stdout);
    }
    return 0;
}

void BM_SessionFrameMultisampled(benchmark::State& state) {
    SessionWindow& session = windows().multisampled;
    for (auto _ : state) draw_frame(session);
    label(state, session);
}
BENCHMARK(BM_SessionFrameMultisampled)->Unit(benchmark::kMillisecond);

void BM_SessionFrameSingleSample(benchmark::State& state) {
    SessionWindow& session = windows().single_sample;
    for (auto _ : state) draw_frame(session);
    label(state, session);
}
BENCHMARK(BM_SessionFrameSingleSample)->Unit(benchmark::kMillisecond);

// The software renderer's frame, timed inside its copy (the request and answer are not counted).
void BM_SessionFrameSoftware(benchmark::State& state) {
    SoftwareFrames& software = software_frames();
    for (auto _ : state) {
        state.SetIterationTime(std::chrono::duration<double>(software.frame()).count());
    }
    state.SetLabel("software");
}
BENCHMARK(BM_SessionFrameSoftware)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both windows of this renderer in one loop, a frame of each per iteration, so that both meet
// the same load of the machine; the order alternates, since a frame drawn right after the other
// window's may wait for that window's own frame. Counters give ms per frame and the
// multisampled window's cost relative to the single-sample one.
void BM_SessionFrameRatio(benchmark::State& state) {
    Windows& w = windows();
    Clock::duration multi{};
    Clock::duration single{};
    bool multisampled_first = true;
    for (auto _ : state) {
        SessionWindow& first = multisampled_first ? w.multisampled : w.single_sample;
        SessionWindow& second = multisampled_first ? w.single_sample : w.multisampled;
        const auto t0 = Clock::now();
        draw_frame(first);
        const auto t1 = Clock::now();
        draw_frame(second);
        const auto t2 = Clock::now();
        (multisampled_first ? multi : single) += t1 - t0;
        (multisampled_first ? single : multi) += t2 - t1;
        multisampled_first = !multisampled_first;
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["multisampled_ms"] = ms(multi);
    state.counters["single_sample_ms"] = ms(single);
    state.counters["ratio"] = ms(multi) / ms(single);
    label(state, w.multisampled);
}
BENCHMARK(BM_SessionFrameRatio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kSoftwareFramesFlag) == 0) return serve_software_frames(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    }
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qgetenv("QT_QPA_PLATFORM") != "xcb") {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    (void)windows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    software_frames_slot().reset();
    return 0;
}
