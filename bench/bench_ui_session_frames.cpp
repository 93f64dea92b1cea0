// Frame time of the session page while a meeting runs and its level meter moves: one microphone
// level write and one drawn frame per iteration, in the window as the program makes it (line
// glyphs drawn into 4-sample layers, so that they are smooth under OpenGL) beside the same
// window drawing its glyphs directly. Both windows live in one run, measured in turn.
//
// The renderer comes from the environment: by default offscreen with the software renderer
// (which never uses the layers), or the program's OpenGL renderer on an X server:
//   QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=rhi DISPLAY=:N build/bench/bench_ui_session_frames
// The label names the renderer; the Ratio benchmark's counters give both frame times and the
// multisampled glyphs' cost as a ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <benchmark/benchmark.h>

#include "anim_clock.hpp"
#include "orvane/ui/main_window.hpp"
#include "window_access.hpp"

namespace {

using namespace orvane::ui;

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

std::string renderer_name(QQuickWindow& window) {
    QSGRendererInterface* renderer = window.rendererInterface();
    if (renderer == nullptr) return "unknown";
    switch (renderer->graphicsApi()) {
        case QSGRendererInterface::Software:
            return "software";
        case QSGRendererInterface::OpenGL:
            return "opengl";
        default:
            return "other";
    }
}

// One level write and the frame that shows it.
void draw_frame(SessionWindow& session) {
    session.window->set_microphone_level(static_cast<float>((session.frames++ % 20) / 19.0));
    QCoreApplication::processEvents();
    const QImage frame = session.quick->grabWindow();
    benchmark::DoNotOptimize(frame.constBits());
}

void label(benchmark::State& state, SessionWindow& session) { state.SetLabel(renderer_name(*session.quick)); }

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

// Both windows in one loop, a frame of each per iteration; counters give ms per frame and the
// multisampled window's cost relative to the single-sample one.
void BM_SessionFrameRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Windows& w = windows();
    Clock::duration multi{};
    Clock::duration single{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        draw_frame(w.multisampled);
        const auto t1 = Clock::now();
        draw_frame(w.single_sample);
        const auto t2 = Clock::now();
        multi += t1 - t0;
        single += t2 - t1;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    (void)windows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
