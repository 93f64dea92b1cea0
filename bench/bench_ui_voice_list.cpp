// The voice pick list over 2000 voice labels: opened offscreen and scrolled from the top to the
// bottom one page per frame, against a plain ListView of 2000 Text delegates with the same
// labels scrolled the same way. The goal is at most 2 × the plain list (see the Ratio
// benchmark's counter).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

#include "anim_clock.hpp"
#include "shadow_image_provider.hpp"

// The module is linked statically without a plugin; this is its registration.
void qml_register_types_Orvane_Ui();

namespace {

using namespace orvane::ui;

// Both QML sources spell out 2000 themselves, so a new count must be changed there too. In the C++
// code it serves only the height check in open_and_scroll().
constexpr int kVoices = 2000;

// The list as the window shows it, over a stand-in for the window's voice-list properties.
constexpr char kVoiceList[] = R"(
import QtQuick
import Orvane.Ui
Item {
    width: 480
    height: 480
    readonly property real page: picker.list.height
    readonly property real content: picker.list.contentHeight
    function scroll_to(y) { host.voice_list_scroll = -y }
    QtObject {
        id: host
        property var voice_list_rows: RowList {
            Component.onCompleted: {
                const labels = []
                for (let i = 0; i < 2000; ++i)
                    labels.push("My voice · " + i + " · cloned from the meeting room microphone")
                values = labels
            }
        }
        property bool voice_list_in_settings: false
        property int voice_list_kind: 0
        property real voice_list_anchor: 3
        property int voice_list_highlight: 3
        property real voice_list_scroll: 0
        property bool voice_list_open: true
        property var voice_list_anchor_rect: ({x: 0, y: 0, width: 0, height: 0})
        function choose_voice_row(index) {}
    }
    VoicePickList {
        id: picker
        anchors.fill: parent
        window: host
    }
}
)";

// The root offers the same page, content and scroll_to as the voice list's root, which is all that
// open_and_scroll() relies on. With rows of 40 the content is 80000 high and a page is 406.
constexpr char kPlainList[] = R"(
import QtQuick
Item {
    width: 480
    height: 480
    readonly property real page: list.height
    readonly property real content: list.contentHeight
    function scroll_to(y) { list.contentY = y }
    ListView {
        id: list
        x: 27
        y: 37
        width: 426
        height: 406
        clip: true
        model: {
            const labels = []
            for (let i = 0; i < 2000; ++i)
                labels.push("My voice · " + i + " · cloned from the meeting room microphone")
            return labels
        }
        delegate: Text {
            required property var modelData
            width: 426
            height: 40
            text: String(modelData)
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
        }
    }
}
)";

struct Bench {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> voice_list;
    std::unique_ptr<QQmlComponent> plain;
};

// Compiles from memory; the URL only names the source in messages and resolves relative paths, so
// both lists can share it. A source that does not compile ends the process with its errors. The
// component keeps a pointer to the engine, which has to outlive it.
std::unique_ptr<QQmlComponent> compile(QQmlEngine& engine, const char* source) {
    auto component = std::make_unique<QQmlComponent>(&engine);
    component->setData(source, QUrl(QStringLiteral("qrc:/bench/list.qml")));
    if (!component->isReady()) {
        std::fprintf(stderr, "bench_ui_voice_list: %s\n", qPrintable(component->errorString()));
        std::abort();
    }
    return component;
}

Bench& bench() {
    static Bench* const instance = [] {
        // The registration has to come before the sources are compiled, because their import of
        // Orvane.Ui is resolved then.
        qml_register_types_Orvane_Ui();
        auto* made = new Bench();
        made->engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        install_ui_engine_extras(made->engine);
        // Nothing here unfreezes the clock, so it stays frozen for both lists and all runs.
        AnimClock::instance()->set_frozen(true);
        // This is the root size of both sources, so a grabbed frame holds the whole list.
        made->window.resize(480, 480);
        made->window.show();
        made->voice_list = compile(made->engine, kVoiceList);
        made->plain = compile(made->engine, kPlainList);
        return made;
    }();
    return *instance;
}

// The grab renders the scene and returns its pixels before coming back, so each call costs one
// full frame plus the copy. DoNotOptimize keeps the otherwise unused result alive.
void draw(QQuickWindow& window) {
    const QImage frame = window.grabWindow();
    benchmark::DoNotOptimize(frame.constBits());
}

// Opens the list in the window, draws it, scrolls it page by page to the end drawing each
// page, and removes it again.
void open_and_scroll(QQmlComponent& component, QQuickWindow& window) {
    std::unique_ptr<QObject> list(component.create());
    auto* item = qobject_cast<QQuickItem*>(list.get());
    // A failed creation gives a null object, and the cast passes null on, so this one check covers
    // that case as well as a root that is no Item.
    if (item == nullptr) std::abort();
    item->setParentItem(window.contentItem());
    draw(window);
    const double page = QQmlProperty::read(item, QStringLiteral("page")).toDouble();
    // The furthest scroll position that still fills the view: 80000 - 406 = 79594 for the plain
    // list.
    const double end = QQmlProperty::read(item, QStringLiteral("content")).toDouble() - page;
    // The limit is 2000 * 40 - 480 = 79520, so a list that lacks rows stops the program and cannot
    // pass as a fast one. A page of 0 would also keep the loop below from ever advancing.
    if (page <= 0 || end < kVoices * 40 - 480) std::abort();
    // The bound lies one page past the end so that the last, partial step is drawn too. In the
    // plain list y reaches 79576, then 79982, which is clamped to 79594, and the next value ends
    // the loop: 197 steps.
    for (double y = page; y < end + page; y += page) {
        // A QML function with an untyped parameter takes a QVariant, so the number has to be
        // wrapped for the call to match.
        QMetaObject::invokeMethod(item, "scroll_to", Q_ARG(QVariant, QVariant(std::min(y, end))));
        draw(window);
    }
    item->setParentItem(nullptr);
    list.reset();
    // Objects released through deleteLater() wait for this event. Sending it here charges their
    // destruction to the list that made them and keeps them from piling up over the iterations.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_VoiceListPickList(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) open_and_scroll(*b.voice_list, b.window);
}
BENCHMARK(BM_VoiceListPickList)->Unit(benchmark::kMillisecond);

void BM_VoiceListPlain(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) open_and_scroll(*b.plain, b.window);
}
BENCHMARK(BM_VoiceListPlain)->Unit(benchmark::kMillisecond);

// Both lists alternately in one loop; counters give ms per list and their ratio.
void BM_VoiceListRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Bench& b = bench();
    Clock::duration pick_list{};
    Clock::duration plain{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        open_and_scroll(*b.voice_list, b.window);
        // One reading closes the first span and opens the second, so no time between the two lists
        // goes uncounted.
        const auto t1 = Clock::now();
        open_and_scroll(*b.plain, b.window);
        const auto t2 = Clock::now();
        pick_list += t1 - t0;
        plain += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["pick_list_ms"] = ms(pick_list);
    state.counters["plain_ms"] = ms(plain);
    // Both values are already per iteration, so the ratio does not depend on how many iterations
    // ran; 90 ms against 60 ms gives 1.5.
    state.counters["ratio"] = ms(pick_list) / ms(plain);
}
BENCHMARK(BM_VoiceListRatio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A value set by the caller wins. Both variables must be in place before the application and
    // the window are created, as Qt reads them then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    (void)bench();
    // Qt has already taken its own options out of argc and argv; the benchmark library now takes
    // its flags from what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
