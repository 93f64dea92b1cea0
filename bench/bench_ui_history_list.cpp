// The history list's load: history_rows replaced by 2000 records (every tenth starting a day),
// then the record list scrolled from top to bottom in 40 px steps, for the history page
// against a ListView of the same rows whose delegates are two plain Texts (as tall as the
// page's rows, so both lists scroll the same distance). Every keystroke in the search field
// replaces the list, and the list has no limit. Goal: at most 2 × the plain list (see the
// Ratio benchmark's counters). SwapAfterScroll times the replacement alone after a scroll
// through the list, as a search cleared after its results were scrolled: the page's list then
// holds rows to hand on, which a new list does not take (they would keep the old list's texts).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

#include "orvane/ui/list_model.hpp"
#include "ui_bench_support.hpp"

namespace {

using namespace orvane::ui;

constexpr int kRows = 2000;
constexpr double kStep = 40;

// The page with the main-window values it reads; `list` is its record list.
constexpr char kPage[] = R"(
import QtQuick
import Orvane.Ui
Item {
    id: window
    width: 1028
    height: 827
    property var history_rows: null
    property string history_search_text: ""
    property string history_session_id: "r5"
    property string history_session_title: "Record 5"
    property string history_session_summary: "09:05 · 5 min · Doubao Interpreter"
    property bool history_session_english: false
    property var history_session_captions: null
    property bool delete_record_dialog_open: false
    readonly property var list: page.record_list
    function filter_history(text) {}
    function open_history_session(id) {}
    function export_history_session(id) {}
    function delete_history_session(id) {}
    HistoryPage {
        id: page
        anchors.fill: parent
        window: window
    }
}
)";

constexpr char kPlain[] = R"(
import QtQuick
Item {
    width: 1028
    height: 827
    property var history_rows: null
    readonly property var list: list
    ListView {
        id: list
        x: 8
        y: 63
        width: 283
        height: parent.height - 63
        clip: true
        model: parent.history_rows
        delegate: Column {
            required property var model
            width: 283
            height: model.first_of_date ? 95 : 61
            Text { text: model.title }
            Text { text: model.summary }
        }
    }
}
)";

std::shared_ptr<ListModel> records(int variant) {
    auto model = ListModel::make({QStringLiteral("date"), QStringLiteral("id"), QStringLiteral("summary"),
                                  QStringLiteral("title"), QStringLiteral("first_of_date")});
    std::vector<ListModel::Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        rows.push_back({QStringLiteral("Jun %1").arg(30 - i / 10), QStringLiteral("r%1").arg(i),
                        QStringLiteral("09:%1 · %2 min · Doubao Interpreter").arg(i % 60).arg(5 + variant),
                        QStringLiteral("Weekly planning sync %1 (%2)").arg(i).arg(variant), i % 10 == 0});
    }
    model->set_rows(std::move(rows));
    return model;
}

struct Scene {
    std::unique_ptr<QObject> root;
    QQuickItem* list = nullptr;
};

struct Bench {
    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<ListModel> models[2];
    Scene page;
    Scene plain;
};

Scene load(QQmlEngine& engine, QQuickWindow& window, const char* source) {
    QQmlComponent component(&engine);
    component.setData(source, QUrl(QStringLiteral("qrc:/bench/history.qml")));
    Scene scene;
    scene.root.reset(component.create());
    auto* item = qobject_cast<QQuickItem*>(scene.root.get());
    if (item == nullptr) {
        std::fprintf(stderr, "bench_ui_history_list: %s\n", qPrintable(component.errorString()));
        std::abort();
    }
    item->setParentItem(window.contentItem());
    item->setVisible(false);
    scene.list = qvariant_cast<QQuickItem*>(QQmlProperty::read(scene.root.get(), QStringLiteral("list")));
    if (scene.list == nullptr) std::abort();
    return scene;
}

Bench& bench() {
    static Bench* const instance = [] {
        auto* made = new Bench();
        orvane::ui_bench::prepare_scene_window(made->engine, made->window, 1028, 827);
        made->models[0] = records(0);
        made->models[1] = records(1);
        made->page = load(made->engine, made->window, kPage);
        made->plain = load(made->engine, made->window, kPlain);
        return made;
    }();
    return *instance;
}

// Gives the scene the next list and draws it.
void swap_model(Bench& b, Scene& scene, int& next) {
    QQmlProperty::write(scene.root.get(), QStringLiteral("history_rows"),
                        QVariant::fromValue(static_cast<QObject*>(b.models[next].get())));
    next = 1 - next;
    QCoreApplication::processEvents();
    orvane::ui_bench::draw_frame(b.window);
}

// Scrolls from the top to the end in 40 px steps, then draws; returns the number of steps.
int scroll_through(Bench& b, Scene& scene) {
    QQuickItem* list = scene.list;
    const double origin = list->property("originY").toDouble();
    list->setProperty("contentY", origin);
    int steps = 0;
    while (true) {
        const double end = list->property("originY").toDouble() + list->property("contentHeight").toDouble() -
                           list->height();
        const double y = list->property("contentY").toDouble();
        if (y >= end) break;
        list->setProperty("contentY", std::min(y + kStep, end));
        ++steps;
    }
    orvane::ui_bench::draw_frame(b.window);
    return steps;
}

void show_only(Bench& b, Scene& scene) {
    qobject_cast<QQuickItem*>(b.page.root.get())->setVisible(&scene == &b.page);
    qobject_cast<QQuickItem*>(b.plain.root.get())->setVisible(&scene == &b.plain);
}

void run_swaps(benchmark::State& state, bool page) {
    Bench& b = bench();
    Scene& scene = page ? b.page : b.plain;
    show_only(b, scene);
    int next = 0;
    for (auto _ : state) swap_model(b, scene, next);
}

void run_scrolls(benchmark::State& state, bool page) {
    Bench& b = bench();
    Scene& scene = page ? b.page : b.plain;
    show_only(b, scene);
    int next = 0;
    swap_model(b, scene, next);
    int steps = 0;
    for (auto _ : state) steps = scroll_through(b, scene);
    state.counters["steps"] = steps;
}

// The replacement timed alone, each after a scroll through the list before it.
void run_swaps_after_scroll(benchmark::State& state, bool page) {
    Bench& b = bench();
    Scene& scene = page ? b.page : b.plain;
    show_only(b, scene);
    int next = 0;
    swap_model(b, scene, next);
    for (auto _ : state) {
        state.PauseTiming();
        (void)scroll_through(b, scene);
        state.ResumeTiming();
        swap_model(b, scene, next);
    }
}

void BM_HistoryListSwapPage(benchmark::State& state) { run_swaps(state, true); }
BENCHMARK(BM_HistoryListSwapPage)->Unit(benchmark::kMillisecond);
void BM_HistoryListSwapPlain(benchmark::State& state) { run_swaps(state, false); }
BENCHMARK(BM_HistoryListSwapPlain)->Unit(benchmark::kMillisecond);
void BM_HistoryListSwapAfterScrollPage(benchmark::State& state) { run_swaps_after_scroll(state, true); }
// Each iteration first scrolls through the 2000 records, untimed (about 0.3 s): a fixed count.
BENCHMARK(BM_HistoryListSwapAfterScrollPage)->Unit(benchmark::kMillisecond)->Iterations(40);
void BM_HistoryListSwapAfterScrollPlain(benchmark::State& state) { run_swaps_after_scroll(state, false); }
BENCHMARK(BM_HistoryListSwapAfterScrollPlain)->Unit(benchmark::kMillisecond)->Iterations(40);
void BM_HistoryListScrollPage(benchmark::State& state) { run_scrolls(state, true); }
BENCHMARK(BM_HistoryListScrollPage)->Unit(benchmark::kMillisecond);
void BM_HistoryListScrollPlain(benchmark::State& state) { run_scrolls(state, false); }
BENCHMARK(BM_HistoryListScrollPlain)->Unit(benchmark::kMillisecond);

// Both lists alternately in one loop; counters give ms per swap and per step and the ratios.
void BM_HistoryListRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Bench& b = bench();
    Clock::duration swap_time[2]{};
    Clock::duration scroll_time[2]{};
    int steps[2]{};
    int next[2]{};
    for (auto _ : state) {
        for (int which = 0; which < 2; ++which) {
            Scene& scene = which == 0 ? b.page : b.plain;
            show_only(b, scene);
            const auto t0 = Clock::now();
            swap_model(b, scene, next[which]);
            const auto t1 = Clock::now();
            steps[which] = scroll_through(b, scene);
            const auto t2 = Clock::now();
            swap_time[which] += t1 - t0;
            scroll_time[which] += t2 - t1;
        }
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const double page_swap = ms(swap_time[0]) / n;
    const double plain_swap = ms(swap_time[1]) / n;
    const double page_step = ms(scroll_time[0]) / n / std::max(steps[0], 1);
    const double plain_step = ms(scroll_time[1]) / n / std::max(steps[1], 1);
    state.counters["page_swap_ms"] = page_swap;
    state.counters["plain_swap_ms"] = plain_swap;
    state.counters["swap_ratio"] = page_swap / plain_swap;
    state.counters["page_step_ms"] = page_step;
    state.counters["plain_step_ms"] = plain_step;
    state.counters["step_ratio"] = page_step / plain_step;
    state.counters["steps"] = steps[0];
}
BENCHMARK(BM_HistoryListRatio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return orvane::ui_bench::run_ui_benchmarks(argc, argv, [] { (void)bench(); });
}
