// A running session's caption updates: 200 caption rows shown in the session page's caption
// list, then 100 updates, each a new rows model whose last translation grew by a word (as the
// application publishes one after every caption change). Measured per update, a frame drawn
// each time: the list kept with its stable row model against a list re-created for every new
// model. The goal is at most 0.1 × the re-created list (the Ratio benchmark's counter).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

#include "orvane/ui/list_model.hpp"
#include "ui_bench_support.hpp"

namespace {

using namespace orvane::ui;

constexpr int kRows = 200;
constexpr int kUpdates = 100;

constexpr char kList[] = R"(
import QtQuick
import Orvane.Ui
CaptionList {
    width: 1000
    height: 880
    // A running meeting, so the view follows the newest caption as it grows.
    window: QtObject {
        property int active_mode: 0
        property bool session_busy: true
        property string status_text: "会话已开始"
        property int direction_index: 0
        property string active_service_name: "Qwen Live"
        property string meeting_source_label: "ZH"
        property string meeting_target_label: "EN"
        property string venue_session_source_language: ""
        property string venue_session_languages: ""
        property string active_caption_text: "10:24"
        property var active_caption_lines: null
        function near(value, target) { return Math.abs(value - target) < 0.000001 }
    }
}
)";

// The rows after `words` updates: the last translation has grown by that many words.
std::shared_ptr<ListModel> rows_after(int words) {
    auto model = ListModel::make({QStringLiteral("original"), QStringLiteral("translation"), QStringLiteral("time"),
                                  QStringLiteral("mine")});
    std::vector<ListModel::Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const bool mine = i % 2 == 0;
        QString translation = mine ? QStringLiteral("Shall we meet next Tuesday at 3 pm to discuss the budget? %1").arg(i)
                                   : QStringLiteral("我们能把预算评审改到周二下午吗？ %1").arg(i);
        if (i == kRows - 1) {
            for (int w = 0; w < words; ++w) translation += QStringLiteral(" word");
        }
        rows.push_back({mine ? QStringLiteral("我们下周二下午三点开会讨论预算，可以吗？ %1").arg(i)
                             : QStringLiteral("Could we move the budget review to Tuesday afternoon? %1").arg(i),
                        translation, QStringLiteral("10:24:%1").arg(i % 60), mine});
    }
    model->set_rows(std::move(rows));
    return model;
}

struct Bench {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> list;
    std::vector<std::shared_ptr<ListModel>> updates;
};

Bench& bench() {
    static Bench* const instance = [] {
        auto* made = new Bench();
        orvane::ui_bench::prepare_scene_window(made->engine, made->window, 1000, 880);
        made->list = std::make_unique<QQmlComponent>(&made->engine);
        made->list->setData(kList, QUrl(QStringLiteral("qrc:/bench/caption_list.qml")));
        if (!made->list->isReady()) {
            std::fprintf(stderr, "bench_ui_caption_update: %s\n", qPrintable(made->list->errorString()));
            std::abort();
        }
        for (int i = 0; i <= kUpdates; ++i) made->updates.push_back(rows_after(i));
        return made;
    }();
    return *instance;
}

std::unique_ptr<QObject> make_list(Bench& b, const std::shared_ptr<ListModel>& rows) {
    std::unique_ptr<QObject> list(b.list->beginCreate(b.engine.rootContext()));
    list->setProperty("source_rows", QVariant::fromValue<QObject*>(rows.get()));
    b.list->completeCreate();
    auto* item = qobject_cast<QQuickItem*>(list.get());
    if (item == nullptr) std::abort();
    item->setParentItem(b.window.contentItem());
    return list;
}

void drop(std::unique_ptr<QObject>& list) {
    if (!list) return;
    qobject_cast<QQuickItem*>(list.get())->setParentItem(nullptr);
    list.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// 100 updates with the list kept: each new model goes to the list's stable row model.
std::chrono::steady_clock::duration run_stable(Bench& b) {
    auto list = make_list(b, b.updates[0]);
    orvane::ui_bench::draw_frame(b.window);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kUpdates; ++i) {
        list->setProperty("source_rows", QVariant::fromValue<QObject*>(b.updates[static_cast<size_t>(i)].get()));
        orvane::ui_bench::draw_frame(b.window);
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    drop(list);
    return spent;
}

// 100 updates with the list dropped and built anew for every new model.
std::chrono::steady_clock::duration run_recreated(Bench& b) {
    auto list = make_list(b, b.updates[0]);
    orvane::ui_bench::draw_frame(b.window);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kUpdates; ++i) {
        drop(list);
        list = make_list(b, b.updates[static_cast<size_t>(i)]);
        orvane::ui_bench::draw_frame(b.window);
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    drop(list);
    return spent;
}

double ms_per_update(std::chrono::steady_clock::duration spent, double runs) {
    return std::chrono::duration<double, std::milli>(spent).count() / (runs * kUpdates);
}

void BM_CaptionUpdateStable(benchmark::State& state) {
    Bench& b = bench();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) spent += run_stable(b);
    state.counters["ms_per_update"] = ms_per_update(spent, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CaptionUpdateStable)->Unit(benchmark::kMillisecond);

void BM_CaptionUpdateRecreated(benchmark::State& state) {
    Bench& b = bench();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) spent += run_recreated(b);
    state.counters["ms_per_update"] = ms_per_update(spent, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CaptionUpdateRecreated)->Unit(benchmark::kMillisecond);

// Both side by side in one loop; counters give ms per update and their ratio.
void BM_CaptionUpdateRatio(benchmark::State& state) {
    Bench& b = bench();
    std::chrono::steady_clock::duration stable{};
    std::chrono::steady_clock::duration recreated{};
    for (auto _ : state) {
        stable += run_stable(b);
        recreated += run_recreated(b);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["stable_ms"] = ms_per_update(stable, runs);
    state.counters["recreated_ms"] = ms_per_update(recreated, runs);
    state.counters["ratio"] = ms_per_update(stable, runs) / ms_per_update(recreated, runs);
}
BENCHMARK(BM_CaptionUpdateRatio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return orvane::ui_bench::run_ui_benchmarks(argc, argv, [] { (void)bench(); });
}
