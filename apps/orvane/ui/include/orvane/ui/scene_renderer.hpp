// Which of Qt Quick's renderers draws the window. Where OpenGL is only a software rasterizer
// (a virtual machine or remote desktop without a GPU), Qt Quick's own software renderer draws
// the same window for a fraction of the CPU, as browsers composite in software rather than
// through an emulated GPU. With a hardware OpenGL the window keeps it, and a renderer the user
// names in the environment always wins.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::ui {

// What start-up learns before the window's scene is made.
struct RendererFacts {
    // QT_QUICK_BACKEND (Qt's older name QMLSCENE_DEVICE where it is unset) and QSG_RHI_BACKEND,
    // empty when unset: the user's own choice of renderer.
    std::string quick_backend;
    std::string rhi_backend;
    // Whether Qt Quick would draw this window through OpenGL (its default graphics API on this
    // platform); the probe is only asked where it would.
    bool draws_through_opengl = true;
    // The renderer string (GL_RENDERER) of the OpenGL context the window would get; none when
    // no OpenGL context can be made current.
    std::optional<std::string> opengl_renderer;
};

enum class RendererReason {
    user_choice,          // QT_QUICK_BACKEND or QSG_RHI_BACKEND names a renderer: Qt's own choice
    not_opengl,           // the platform's default graphics API is not OpenGL: left as it is
    hardware_opengl,      // an OpenGL on a GPU: kept
    software_rasterizer,  // OpenGL is a software rasterizer: Qt Quick's software renderer
    no_opengl,            // no OpenGL at all: Qt Quick's software renderer
};

struct RendererDecision {
    bool software = false;  // the window draws with Qt Quick's software renderer
    RendererReason reason = RendererReason::hardware_opengl;
};

// Whether an OpenGL renderer string names a software rasterizer (Mesa's llvmpipe and softpipe,
// Google's SwiftShader, the older Mesa "Software Rasterizer", Windows' "GDI Generic" and its
// "Microsoft Basic Render Driver"). Case is ignored; a GPU driver built with LLVM ("AMD Radeon
// ... LLVM 15", "SVGA3D; build: RELEASE; LLVM;") is not one.
bool is_software_rasterizer(std::string_view opengl_renderer);

// The renderer for these facts. The user's choice is looked at first, so `opengl_renderer` is
// not read when the user chose.
RendererDecision decide_scene_renderer(const RendererFacts& facts);

// True when the environment names a renderer (the two fields above are not both empty).
bool user_chose_renderer(const RendererFacts& facts);

// "renderer=software reason=software_rasterizer opengl=\"llvmpipe (LLVM 15.0.6, 256 bits)\"
// probe_ms=9": the fields of the one log line that tells the choice.
std::string format_renderer_choice(const RendererFacts& facts, const RendererDecision& decision,
                                   std::chrono::microseconds probe_time);

// Once at start-up, after the GUI application exists and before the window is created: reads the
// environment, probes the OpenGL the window would use (a context made current on an offscreen
// surface, then dropped; skipped when the user chose), applies the decision to Qt Quick and writes
// "ORVANE_WINDOW renderer=..." to standard output. UI thread.
RendererDecision choose_scene_renderer();

}  // namespace orvane::ui
