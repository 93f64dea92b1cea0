// The API usage view's records: the Account page opened on its API usage tab with 100 records
// (three lines of details each), then history_records replaced ten times, each time drawn,
// against a plain Column of 100 rectangles holding the same four Texts. The application
// rebuilds the model on every history refresh and every row is re-created. Goal: at most 3 ×
// the plain column (see the Ratio benchmark's counters).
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
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

#include "orvane/ui/list_model.hpp"
#include "ui_bench_support.hpp"

namespace {

using namespace orvane::ui;

// Both scenes take their row count from the model, so this one constant sizes the page and the
// plain column alike.
constexpr int kRecords = 100;
// One run draws eleven frames: the first list and then ten replacements.
constexpr int kReplacements = 10;

// The page with the main-window values it reads.
constexpr char kPage[] = R"(
import QtQuick
import Orvane.Ui
Item {
    id: window
    width: 578
    height: 522
    property int settings_tab: 4
    property bool settings_open: true
    property bool signed_in: true
    property bool managed_access: true
    property bool google_sign_in_busy: false
    property bool google_binding_busy: false
    property bool sms_busy: false
    property bool translating: false
    property bool venue_running: false
    property string account_name: ""
    property string account_id: ""
    property bool google_linked: false
    property bool phone_linked: false
    property string sign_in_methods_text: ""
    property string balance_text: ""
    property string balance_breakdown_text: ""
    property bool balance_insufficient: false
    property string account_status_text: ""
    property string recharge_url: ""
    property var history_records: null
    AccountPage {
        anchors.fill: parent
        window: window
    }
}
)";

// The root has the page's size and the same history_records property, so open_and_replace() drives
// both scenes alike. The delegate reads its texts by role name, which ties it to the names given
// in records(). The detail Text is hidden, yet it is still created with its binding for every row.
constexpr char kPlain[] = R"(
import QtQuick
Item {
    width: 578
    height: 522
    property var history_records: null
    Column {
        x: 28
        width: 522
        spacing: 10
        Repeater {
            model: history_records
            delegate: Rectangle {
                required property var model
                width: 522
                height: 88
                border.width: 1
                Text { x: 14; y: 14; text: model.when }
                Text { x: 300; y: 14; text: model.tokens }
                Text { x: 14; y: 45; text: model.title }
                Text { x: 14; y: 80; visible: false; text: model.detail }
            }
        }
    }
}
)";

// The variant alters the tokens and the title but leaves detail and when alone. Row 0 reads "40000
// Token" in variant 0 and "40001 Token" in variant 1, so a replacement brings new text to each
// row.
std::shared_ptr<ListModel> records(int variant) {
    // The values pushed for each row below follow this order of roles; a change here needs the
    // same change there.
    auto model = ListModel::make({QStringLiteral("tokens"), QStringLiteral("detail"), QStringLiteral("when"),
                                  QStringLiteral("title")});
    std::vector<ListModel::Row> rows;
    rows.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        rows.push_back({QStringLiteral("%1 Token").arg(40000 + i * 7 + variant),
                        QStringLiteral("qwen3-livetranslate-flash · %1.25 minutes · Provider confirmed · 2 connections\n"
                                       "Input: 30110 · Output: 18100\n"
                                       "Input audio: 29800 / text: 310 · Output audio: 17600 / text: 500")
                            .arg(i % 30),
                        QStringLiteral("2026-12-%1 09:%2:12 · %3").arg(1 + i % 28).arg(i % 60).arg(i % 2 ? "Listen" : "Speak"),
                        QStringLiteral("Qwen · %1.25 minutes · Provider confirmed").arg(i % 30 + variant)});
    }
    model->set_rows(std::move(rows));
    return model;
}

// The lists are owned here for the life of the process, since a scene is handed only a plain
// pointer to one.
struct Bench {
    QQmlEngine engine;
    QQuickWindow window;
    std::shared_ptr<ListModel> models[2];
    std::unique_ptr<QQmlComponent> page;
    std::unique_ptr<QQmlComponent> plain;
};

// The first call builds everything and later calls return the same object. It is never deleted, so
// no engine or window is torn down during static destruction.
Bench& bench() {
    static Bench* const instance = [] {
        auto* made = new Bench();
        orvane::ui_bench::prepare_scene_window(made->engine, made->window, 578, 522);
        made->models[0] = records(0);
        made->models[1] = records(1);
        made->page = orvane::ui_bench::compile_scene(made->engine, kPage, "bench_ui_usage_records");
        made->plain = orvane::ui_bench::compile_scene(made->engine, kPlain, "bench_ui_usage_records");
        return made;
    }();
    return *instance;
}

// Events already queued run first, so work posted by a new list falls into the same timed step as
// its frame.
void draw(QQuickWindow& window) {
    QCoreApplication::processEvents();
    orvane::ui_bench::draw_frame(window);
}

// The variant carries only a QObject pointer and takes no share in the model, which must therefore
// outlive the scene.
void set_records(QObject& root, ListModel& model) {
    QQmlProperty::write(&root, QStringLiteral("history_records"), QVariant::fromValue(static_cast<QObject*>(&model)));
}

// Opens the scene with the first list, then replaces it ten times, drawing after each step.
void open_and_replace(Bench& b, QQmlComponent& component) {
    // Creation is split in two so that the list is in place before the bindings are first
    // evaluated. With a plain create() the scene would first be built on a null model.
    std::unique_ptr<QObject> root(component.beginCreate(b.engine.rootContext()));
    if (!root) std::abort();
    set_records(*root, *b.models[0]);
    component.completeCreate();
    auto* item = qobject_cast<QQuickItem*>(root.get());
    // This sets the visual parent only; the unique_ptr still owns the scene.
    item->setParentItem(b.window.contentItem());
    draw(b.window);
    for (int i = 1; i <= kReplacements; ++i) {
        // Starting at 1 gives lists 1, 0, 1 and so on, ending with 0. Each write thus differs from
        // the one before; writing the same pointer again would signal no change and rebuild
        // nothing.
        set_records(*root, *b.models[i % 2]);
        draw(b.window);
    }
    // The scene leaves the window before root deletes it on return, so the next scene is drawn
    // alone. That deletion is part of the measured time.
    item->setParentItem(nullptr);
}

void BM_UsageRecordsPage(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) open_and_replace(b, *b.page);
}
BENCHMARK(BM_UsageRecordsPage)->Unit(benchmark::kMillisecond);

void BM_UsageRecordsPlain(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) open_and_replace(b, *b.plain);
}
BENCHMARK(BM_UsageRecordsPlain)->Unit(benchmark::kMillisecond);

// Both scenes alternately in one loop; counters give ms per run and the ratio.
void BM_UsageRecordsRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Bench& b = bench();
    Clock::duration time[2]{};
    for (auto _ : state) {
        // Taking turns within each iteration lets a drift in the machine's speed fall on both
        // scenes about equally.
        for (int which = 0; which < 2; ++which) {
            const auto t0 = Clock::now();
            open_and_replace(b, which == 0 ? *b.page : *b.plain);
            time[which] += Clock::now() - t0;
        }
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    state.counters["page_ms"] = ms(time[0]) / n;
    state.counters["plain_ms"] = ms(time[1]) / n;
    // The iteration count cancels out here. With 1200 ms and 600 ms summed over 4 iterations, the
    // counters are 300, 150 and a ratio of 2.
    state.counters["ratio"] = ms(time[0]) / ms(time[1]);
}
BENCHMARK(BM_UsageRecordsRatio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The set-up is passed as a callback because a QQuickWindow needs an application object, which
    // does not exist yet at this point.
    return orvane::ui_bench::run_ui_benchmarks(argc, argv, [] { (void)bench(); });
}
