// 2000 writes of the microphone level to the main window while the toolbar of a running
// meeting shows its live level bars, against the same writes driving a bare LevelMeter. A
// level write should re-evaluate the bars only, so the goal is at most 1.5 times the bare
// meter's time (the Ratio benchmark's counter).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <benchmark/benchmark.h>

#include "orvane/ui/main_window.hpp"
#include "shadow_image_provider.hpp"

namespace {

using namespace orvane::ui;

constexpr int kWrites = 2000;

constexpr char kBareMeter[] = R"(
import QtQuick
import Orvane.Ui
Item {
    property real level: 0
    width: 200; height: 40
    LevelMeter { active: true; level: parent.level }
}
)";

struct Pages {
    std::shared_ptr<MainWindow> window;
    QQmlEngine engine;
    std::unique_ptr<QObject> meter;
};

Pages& pages() {
    static Pages* const instance = [] {
        auto* made = new Pages();
        auto window = MainWindow::create();
        if (!window) {
            std::fprintf(stderr, "bench_ui_toolbar_level: %s\n", window.error().display().c_str());
            std::abort();
        }
        made->window = *window;
        // A running, connected meeting: the toolbar's input field shows live bars.
        made->window->set_windows_platform(true);
        made->window->set_signed_in(true);
        made->window->set_microphone_index(1);
        made->window->set_translating(true);
        made->window->set_session_started(true);
        made->window->set_status_text("会话已开始");
        QCoreApplication::processEvents();

        // The window registered the UI module; the bare meter's engine only needs its path.
        made->engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        install_ui_engine_extras(made->engine);
        QQmlComponent component(&made->engine);
        component.setData(kBareMeter, QUrl(QStringLiteral("qrc:/bench/meter.qml")));
        made->meter.reset(component.create());
        if (!made->meter) {
            std::fprintf(stderr, "bench_ui_toolbar_level: %s\n", qPrintable(component.errorString()));
            std::abort();
        }
        return made;
    }();
    return *instance;
}

double level_at(int i) { return (i % 20) / 19.0; }

void write_window(MainWindow& window) {
    for (int i = 0; i < kWrites; ++i) {
        window.set_microphone_level(static_cast<float>(level_at(i)));
        QCoreApplication::processEvents();
    }
}

void write_meter(QObject& meter) {
    for (int i = 0; i < kWrites; ++i) {
        meter.setProperty("level", level_at(i));
        QCoreApplication::processEvents();
    }
}

void BM_ToolbarLevelWrites(benchmark::State& state) {
    Pages& p = pages();
    for (auto _ : state) write_window(*p.window);
}
BENCHMARK(BM_ToolbarLevelWrites)->Unit(benchmark::kMillisecond);

void BM_BareMeterLevelWrites(benchmark::State& state) {
    Pages& p = pages();
    for (auto _ : state) write_meter(*p.meter);
}
BENCHMARK(BM_BareMeterLevelWrites)->Unit(benchmark::kMillisecond);

// Both in one loop; counters give ms per 2000 writes and their ratio.
void BM_ToolbarLevelRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Pages& p = pages();
    Clock::duration toolbar{};
    Clock::duration meter{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        write_window(*p.window);
        const auto t1 = Clock::now();
        write_meter(*p.meter);
        const auto t2 = Clock::now();
        toolbar += t1 - t0;
        meter += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["toolbar_ms"] = ms(toolbar);
    state.counters["meter_ms"] = ms(meter);
    state.counters["ratio"] = ms(toolbar) / ms(meter);
}
BENCHMARK(BM_ToolbarLevelRatio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    (void)pages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
