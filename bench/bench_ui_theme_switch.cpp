// A theme switch on a page of 300 Buttons, 300 BodyTexts and 100 Icons, against the same page
// built from plain Rectangle and Text items whose colours are bound to one bool. The goal is a
// switch at most twice as slow as the plain page (see the Ratio benchmark's counter).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <benchmark/benchmark.h>

#include "ui_bench_support.hpp"

namespace {

using namespace orvane::ui;

constexpr char kWidgetPage[] = R"(
import QtQuick
import Orvane.Ui
Item {
    readonly property QtObject theme: Theme
    width: 1280; height: 880
    Flow {
        anchors.fill: parent
        Repeater { model: 300; Button { width: 80; height: 30; text: "按钮 " + index; kind: ["primary", "secondary", "ghost", "dark", "link"][index % 5] } }
        Repeater { model: 300; BodyText { width: 80; text: "正文 " + index; color: Theme.text_color } }
        Repeater { model: 100; Icon { name: ["mic", "speaker", "key", "card"][index % 4] } }
    }
}
)";

constexpr char kPlainPage[] = R"(
import QtQuick
Item {
    property bool dark: false
    width: 1280; height: 880
    Flow {
        anchors.fill: parent
        Repeater { model: 300; Rectangle { width: 80; height: 30; radius: 8; color: dark ? "#5A8CF0" : "#2F6FEB"
            Text { anchors.centerIn: parent; text: "按钮 " + index; color: dark ? "#0E1A33" : "#FFFFFF" } } }
        Repeater { model: 300; Text { width: 80; text: "正文 " + index; color: dark ? "#ECECEC" : "#111111" } }
        Repeater { model: 100; Rectangle { width: 18; height: 18; color: "transparent"; border.color: dark ? "#A1A1A1" : "#6B6B6B" } }
    }
}
)";

// Both pages, built once in one engine that has the UI module.
struct Pages {
    QQmlEngine engine;
    std::unique_ptr<QObject> widgets;
    std::unique_ptr<QObject> plain;
    QObject* theme = nullptr;
};

std::unique_ptr<QObject> build(QQmlEngine& engine, const char* source) {
    QQmlComponent component(&engine);
    component.setData(source, QUrl(QStringLiteral("qrc:/bench/page.qml")));
    std::unique_ptr<QObject> page(component.create());
    if (!page) {
        std::fprintf(stderr, "bench_ui_theme_switch: %s\n", qPrintable(component.errorString()));
        std::abort();
    }
    return page;
}

Pages& pages() {
    static Pages* const instance = [] {
        auto* made = new Pages();
        orvane::ui_bench::prepare_ui_engine(made->engine);
        made->widgets = build(made->engine, kWidgetPage);
        made->plain = build(made->engine, kPlainPage);
        made->theme = made->widgets->property("theme").value<QObject*>();
        if (made->theme == nullptr) std::abort();
        return made;
    }();
    return *instance;
}

// One switch: flip the flag and let every binding that reads it settle.
void flip(QObject& owner, const char* name, bool& dark) {
    dark = !dark;
    owner.setProperty(name, dark);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void BM_ThemeSwitchWidgets(benchmark::State& state) {
    Pages& p = pages();
    bool dark = false;
    for (auto _ : state) flip(*p.theme, "dark", dark);
    p.theme->setProperty("dark", false);
}
BENCHMARK(BM_ThemeSwitchWidgets)->Unit(benchmark::kMillisecond);

void BM_ThemeSwitchPlain(benchmark::State& state) {
    Pages& p = pages();
    bool dark = false;
    for (auto _ : state) flip(*p.plain, "dark", dark);
    p.plain->setProperty("dark", false);
}
BENCHMARK(BM_ThemeSwitchPlain)->Unit(benchmark::kMillisecond);

// Both pages switched alternately in one loop; counters give ms per switch and their ratio.
void BM_ThemeSwitchRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Pages& p = pages();
    bool theme_dark = false;
    bool plain_dark = false;
    Clock::duration widgets{};
    Clock::duration plain{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        flip(*p.theme, "dark", theme_dark);
        const auto t1 = Clock::now();
        flip(*p.plain, "dark", plain_dark);
        const auto t2 = Clock::now();
        widgets += t1 - t0;
        plain += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["widgets_ms"] = ms(widgets);
    state.counters["plain_ms"] = ms(plain);
    state.counters["ratio"] = ms(widgets) / ms(plain);
    p.theme->setProperty("dark", false);
    p.plain->setProperty("dark", false);
}
BENCHMARK(BM_ThemeSwitchRatio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return orvane::ui_bench::run_ui_benchmarks(argc, argv, [] { (void)pages(); });
}
