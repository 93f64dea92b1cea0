// What the UI benchmark programs share: an engine that loads the statically linked Orvane.Ui
// module as the application does, and a main that draws offscreen with the software renderer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>
#include <QUrl>
#include <benchmark/benchmark.h>

#include "anim_clock.hpp"
#include "shadow_image_provider.hpp"

// The module is linked statically without a plugin; this is its registration.
void qml_register_types_Orvane_Ui();

namespace orvane::ui_bench {

// Registers the module (once per program) and gives `engine` its import path and extras.
inline void prepare_ui_engine(QQmlEngine& engine) {
    static const bool registered = (qml_register_types_Orvane_Ui(), true);
    (void)registered;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    ui::install_ui_engine_extras(engine);
}

// The engine prepared and the window shown at `width` x `height`, with the animation clock
// frozen, so a frame is drawn only when a benchmark asks for one.
inline void prepare_scene_window(QQmlEngine& engine, QQuickWindow& window, int width, int height) {
    prepare_ui_engine(engine);
    ui::AnimClock::instance()->set_frozen(true);
    window.resize(width, height);
    window.show();
}

// Compiles a scene's source; one that does not compile ends the program with its errors,
// named after `program`.
inline std::unique_ptr<QQmlComponent> compile_scene(QQmlEngine& engine, const char* source, const char* program) {
    auto component = std::make_unique<QQmlComponent>(&engine);
    component->setData(source, QUrl(QStringLiteral("qrc:/bench/scene.qml")));
    if (!component->isReady()) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(component->errorString()));
        std::abort();
    }
    return component;
}

// The renderer that draws `window`, as a benchmark's label names it.
inline std::string renderer_name(QQuickWindow& window) {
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

// Draws one frame of `window` (the software renderer draws on grabbing).
inline void draw_frame(QQuickWindow& window) {
    const QImage frame = window.grabWindow();
    benchmark::DoNotOptimize(frame.constBits());
}

// The body of main: offscreen and software rendering unless the environment chooses, one
// application, `build_scenes` before anything is timed, then the benchmarks.
template <class BuildScenes>
int run_ui_benchmarks(int argc, char** argv, BuildScenes build_scenes) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    build_scenes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace orvane::ui_bench
