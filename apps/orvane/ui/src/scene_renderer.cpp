/*
 * Decides whether Qt Quick keeps its graphics API or is switched to the software renderer, and
 * logs the outcome. choose_scene_renderer gathers the facts from the environment and, where
 * needed, from a throwaway OpenGL context; decide_scene_renderer turns them into a decision
 * without touching Qt, and format_renderer_choice writes both as one line. Qt accepts a change of
 * graphics API only before the first QQuickWindow is constructed, so the choice has to be made
 * before that.
 */
#include "orvane/ui/scene_renderer.hpp"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSurfaceFormat>

#include <algorithm>
#include <array>
#include <cctype>

#include "orvane/core/log.hpp"
#include "orvane/core/quoted_text.hpp"

namespace orvane::ui {
namespace {

// Lower-case parts of the renderer strings of software rasterizers. "llvmpipe", not "llvm":
// GPU drivers compiled with LLVM name it in their string too.
constexpr std::array<std::string_view, 6> kSoftwareRasterizers = {
    "llvmpipe", "softpipe", "swiftshader", "software rasterizer", "gdi generic", "microsoft basic render driver",
};

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: a byte above 127 passed as a negative char would be
    // undefined behaviour in std::tolower.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view reason_name(RendererReason reason) {
    switch (reason) {
        case RendererReason::user_choice: return "user_choice";
        case RendererReason::not_opengl: return "not_opengl";
        case RendererReason::hardware_opengl: return "hardware_opengl";
        case RendererReason::software_rasterizer: return "software_rasterizer";
        case RendererReason::no_opengl: return "no_opengl";
    }
    return "unknown";
}

// An unset variable and one set to nothing both come back empty, so neither counts as a choice by
// the user.
std::string environment_value(const char* name) { return qEnvironmentVariable(name).toStdString(); }

// The renderer string of an OpenGL context in the window's surface format, made current on an
// offscreen surface and dropped again; none when either cannot be made.
std::optional<std::string> probe_opengl_renderer() {
    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    if (!context.create()) return std::nullopt;
    QOffscreenSurface surface;
    // The surface takes the format the context really got, which may differ from the one asked
    // for; makeCurrent needs the two to be compatible.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::optional<std::string> renderer;
    // glGetString may return null, and its text belongs to the driver, so it is copied while the
    // context is still current.
    if (text != nullptr) renderer = std::string(text);
    context.doneCurrent();
    return renderer;
}

}  // namespace

bool is_software_rasterizer(std::string_view opengl_renderer) {
    const std::string lower = lower_ascii(opengl_renderer);
    return std::ranges::any_of(kSoftwareRasterizers,
                               [&](std::string_view part) { return lower.find(part) != std::string::npos; });
}

bool user_chose_renderer(const RendererFacts& facts) {
    return !facts.quick_backend.empty() || !facts.rhi_backend.empty();
}

RendererDecision decide_scene_renderer(const RendererFacts& facts) {
    // The order of the tests matters. After a user's choice choose_scene_renderer leaves the
    // OpenGL facts unfilled, and without OpenGL there is no probe, so a missing renderer string
    // means a failed probe only once both cases are ruled out.
    if (user_chose_renderer(facts)) return {.software = false, .reason = RendererReason::user_choice};
    if (!facts.draws_through_opengl) return {.software = false, .reason = RendererReason::not_opengl};
    // A context whose renderer string is empty cannot be told from a broken driver.
    if (!facts.opengl_renderer || facts.opengl_renderer->empty()) {
        return {.software = true, .reason = RendererReason::no_opengl};
    }
    if (is_software_rasterizer(*facts.opengl_renderer)) {
        return {.software = true, .reason = RendererReason::software_rasterizer};
    }
    return {.software = false, .reason = RendererReason::hardware_opengl};
}

std::string format_renderer_choice(const RendererFacts& facts, const RendererDecision& decision,
                                   std::chrono::microseconds probe_time) {
    if (decision.reason == RendererReason::user_choice) {
        return fmt::format("renderer=user reason=user_choice quick_backend={} rhi_backend={}",
                           quoted_text(facts.quick_backend), quoted_text(facts.rhi_backend));
    }
    // A failed probe that took 12340 microseconds gives "renderer=software reason=no_opengl
    // probe_ms=12.3": the opengl field is left out when there is no string, while the time is
    // written whenever OpenGL was to be used.
    std::string fields = fmt::format("renderer={} reason={}",
                                     decision.software ? "software"
                                     : facts.draws_through_opengl ? "opengl"
                                                                  : "default",
                                     reason_name(decision.reason));
    if (facts.draws_through_opengl) {
        if (facts.opengl_renderer) fields += " opengl=" + quoted_text(*facts.opengl_renderer);
        fields += fmt::format(" probe_ms={:.1f}", static_cast<double>(probe_time.count()) / 1000.0);
    }
    return fields;
}

RendererDecision choose_scene_renderer() {
    RendererFacts facts;
    facts.quick_backend = environment_value("QT_QUICK_BACKEND");
    // The second variable counts only when the first is empty; whichever is used appears as
    // quick_backend in the log line.
    if (facts.quick_backend.empty()) facts.quick_backend = environment_value("QMLSCENE_DEVICE");
    facts.rhi_backend = environment_value("QSG_RHI_BACKEND");
    std::chrono::microseconds probe_time{0};
    // Creating a context can be slow, so it is skipped when its result could not change the
    // decision.
    if (!user_chose_renderer(facts)) {
        facts.draws_through_opengl = QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL;
        if (facts.draws_through_opengl) {
            const auto start = std::chrono::steady_clock::now();
            facts.opengl_renderer = probe_opengl_renderer();
            probe_time = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        }
    }
    const RendererDecision decision = decide_scene_renderer(facts);
    // Only the software decision changes anything. In the other cases Qt's own selection stands,
    // including what the user's variables ask for.
    if (decision.software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    log_line(LogStream::Out, "ORVANE_WINDOW", format_renderer_choice(facts, decision, probe_time));
    return decision;
}

}  // namespace orvane::ui
