// The caption list's worst case: 200 TranscriptPanels (alternating own and other captions, half
// with a pending translation) created in a 760 px list and drawn once, against 200 plain
// two-Text delegates with the same strings. The goal is at most 3 × the plain list (see the
// Ratio benchmark's counter).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

#include "ui_bench_support.hpp"

namespace {

using namespace orvane::ui;

// Row i: own on even rows; the translation pending on rows 2 and 3 of every four.
constexpr char kPanelList[] = R"(
import QtQuick
import Orvane.Ui
Column {
    width: 760
    spacing: 12
    Repeater {
        model: 200
        TranscriptPanel {
            x: 32
            width: Math.min(760, 760) - 64
            is_own: index % 2 === 0
            source_text: (index % 2 === 0 ? "我们下周二下午三点开会讨论预算，可以吗？ " : "Could we move the budget review to Tuesday afternoon? ") + index
            translation_text: index % 4 >= 2 ? "" : (index % 2 === 0 ? "Shall we meet next Tuesday at 3 pm to discuss the budget? " : "我们能把预算评审改到周二下午吗？ ") + index
            meta_text: "10:24:" + (index % 60)
        }
    }
}
)";

constexpr char kPlainList[] = R"(
import QtQuick
Column {
    width: 760
    spacing: 12
    Repeater {
        model: 200
        Column {
            x: 32
            width: 696
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: (index % 2 === 0 ? "我们下周二下午三点开会讨论预算，可以吗？ " : "Could we move the budget review to Tuesday afternoon? ") + index
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                text: index % 4 >= 2 ? "Translating" : (index % 2 === 0 ? "Shall we meet next Tuesday at 3 pm to discuss the budget? " : "我们能把预算评审改到周二下午吗？ ") + index
            }
        }
    }
}
)";

struct Bench {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> panels;
    std::unique_ptr<QQmlComponent> plain;
};

Bench& bench() {
    static Bench* const instance = [] {
        auto* made = new Bench();
        orvane::ui_bench::prepare_scene_window(made->engine, made->window, 760, 880);
        made->panels = orvane::ui_bench::compile_scene(made->engine, kPanelList, "bench_ui_caption_rows");
        made->plain = orvane::ui_bench::compile_scene(made->engine, kPlainList, "bench_ui_caption_rows");
        return made;
    }();
    return *instance;
}

// Creates the list in the window, draws one frame, and removes it again.
void create_and_draw(QQmlComponent& component, QQuickWindow& window) {
    std::unique_ptr<QObject> list(component.create());
    auto* item = qobject_cast<QQuickItem*>(list.get());
    if (item == nullptr) std::abort();
    item->setParentItem(window.contentItem());
    const QImage frame = window.grabWindow();
    benchmark::DoNotOptimize(frame.constBits());
    item->setParentItem(nullptr);
    list.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_CaptionRowsPanels(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) create_and_draw(*b.panels, b.window);
}
BENCHMARK(BM_CaptionRowsPanels)->Unit(benchmark::kMillisecond);

void BM_CaptionRowsPlain(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) create_and_draw(*b.plain, b.window);
}
BENCHMARK(BM_CaptionRowsPlain)->Unit(benchmark::kMillisecond);

// Both lists alternately in one loop; counters give ms per list and their ratio.
void BM_CaptionRowsRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Bench& b = bench();
    Clock::duration panels{};
    Clock::duration plain{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        create_and_draw(*b.panels, b.window);
        const auto t1 = Clock::now();
        create_and_draw(*b.plain, b.window);
        const auto t2 = Clock::now();
        panels += t1 - t0;
        plain += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["panels_ms"] = ms(panels);
    state.counters["plain_ms"] = ms(plain);
    state.counters["ratio"] = ms(panels) / ms(plain);
}
BENCHMARK(BM_CaptionRowsRatio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return orvane::ui_bench::run_ui_benchmarks(argc, argv, [] { (void)bench(); });
}
