// The window's renderer from what the machine offers: Qt Quick's software renderer where OpenGL
// is only a software rasterizer or missing, the OpenGL of a GPU kept, the user's choice first.
#include <gtest/gtest.h>

#include "orvane/ui/scene_renderer.hpp"

namespace orvane::ui {
namespace {

// Feeds plain fact values to the functions that pick, recognise and describe the window's
// renderer, so none of these tests opens a window or an OpenGL context. The first test runs a
// table through decide_scene_renderer and checks the software flag and the reason of each row. The
// second checks which facts count as a choice by the user. The third hands format_renderer_choice
// the same facts the decision was made from, with a fixed probe time, and compares the whole log
// line. user_asked builds on with_renderer, so both leave the remaining fields at their defaults.
struct RendererCase {
    const char* name;
    RendererFacts facts;
    // False does not mean that a GPU was found: hardware_opengl, user_choice and not_opengl rows
    // all expect it, even where the user asked for "software". The reason is what tells these
    // apart.
    bool software;
    RendererReason reason;
};

// std::nullopt and an empty string are different inputs here, yet the table expects no_opengl for
// both.
RendererFacts with_renderer(std::optional<std::string> renderer) {
    RendererFacts facts;
    facts.opengl_renderer = std::move(renderer);
    return facts;
}

// An empty backend string stands for a variable the user did not set. Without a renderer argument
// the facts hold no OpenGL string, which would give no_opengl if the user's choice did not come
// first.
RendererFacts user_asked(std::string quick_backend, std::string rhi_backend,
                         std::optional<std::string> renderer = std::nullopt) {
    RendererFacts facts = with_renderer(std::move(renderer));
    facts.quick_backend = std::move(quick_backend);
    facts.rhi_backend = std::move(rhi_backend);
    return facts;
}

TEST(SceneRenderer, TheRendererFollowsWhatTheMachineOffers) {
    // These facts also lack a renderer string, so only draws_through_opengl separates them from
    // the NoContext row. Expecting not_opengl shows that this flag has to be looked at before the
    // missing string.
    RendererFacts direct3d = with_renderer(std::nullopt);
    direct3d.draws_through_opengl = false;
    // Several rows come in pairs that forbid a simpler match. "LLVM" alone cannot mean software,
    // since the Radeon and SVGA3D strings contain it, and neither can "D3D12", which stands before
    // both the Basic Render Driver and a GeForce. "LLVMPIPE" requires the match to ignore case.
    const RendererCase cases[] = {
        // Software rasterizers.
        {"Llvmpipe", with_renderer("llvmpipe (LLVM 15.0.6, 256 bits)"), true, RendererReason::software_rasterizer},
        {"LlvmpipeThroughZink", with_renderer("zink (llvmpipe (LLVM 15.0.6, 256 bits))"), true,
         RendererReason::software_rasterizer},
        {"Softpipe", with_renderer("softpipe"), true, RendererReason::software_rasterizer},
        {"SwiftShader", with_renderer("Google SwiftShader"), true, RendererReason::software_rasterizer},
        {"SwiftShaderThroughAngle", with_renderer("ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)"),
         true, RendererReason::software_rasterizer},
        {"OlderMesaSoftwareRasterizer", with_renderer("Software Rasterizer"), true, RendererReason::software_rasterizer},
        {"WindowsGdiGeneric", with_renderer("GDI Generic"), true, RendererReason::software_rasterizer},
        {"WindowsBasicRenderDriver", with_renderer("D3D12 (Microsoft Basic Render Driver)"), true,
         RendererReason::software_rasterizer},
        {"UpperCase", with_renderer("LLVMPIPE"), true, RendererReason::software_rasterizer},
        // No OpenGL at all.
        {"NoContext", with_renderer(std::nullopt), true, RendererReason::no_opengl},
        {"EmptyRendererString", with_renderer(""), true, RendererReason::no_opengl},
        // Hardware OpenGL stays, drivers built with LLVM among them.
        {"Nvidia", with_renderer("NVIDIA GeForce RTX 3060/PCIe/SSE2"), false, RendererReason::hardware_opengl},
        {"RadeonWithLlvm", with_renderer("AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"), false,
         RendererReason::hardware_opengl},
        {"IntelMesa", with_renderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), false, RendererReason::hardware_opengl},
        {"AppleSilicon", with_renderer("Apple M1"), false, RendererReason::hardware_opengl},
        {"VmwareHostGpu", with_renderer("SVGA3D; build: RELEASE; LLVM;"), false, RendererReason::hardware_opengl},
        {"VirtioHostGpu", with_renderer("virgl (AMD Radeon RX 6800)"), false, RendererReason::hardware_opengl},
        {"WslHostGpu", with_renderer("D3D12 (NVIDIA GeForce RTX 3060)"), false, RendererReason::hardware_opengl},
        {"Adreno", with_renderer("Adreno (TM) 690"), false, RendererReason::hardware_opengl},
        // The user's choice wins whatever the probe would say.
        {"QuickBackendNamed", user_asked("rhi", "", "llvmpipe (LLVM 15.0.6, 256 bits)"), false, RendererReason::user_choice},
        {"RhiBackendNamed", user_asked("", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)"), false, RendererReason::user_choice},
        {"SoftwareAskedOnAGpu", user_asked("software", "", "NVIDIA GeForce RTX 3060/PCIe/SSE2"), false, RendererReason::user_choice},
        {"RhiAskedWithoutOpenGl", user_asked("", "vulkan"), false, RendererReason::user_choice},
        // A platform whose window does not draw through OpenGL is left alone.
        {"DefaultIsNotOpenGl", direct3d, false, RendererReason::not_opengl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RendererDecision decision = decide_scene_renderer(c.facts);
        EXPECT_EQ(decision.software, c.software);
        EXPECT_EQ(decision.reason, c.reason);
    }
}

// Any value the user sets, "software" too, is Qt's to apply.
TEST(SceneRenderer, OnlyANonEmptyVariableIsTheUsersChoice) {
    // Default facts must count as no choice, then each variable is set alone, so either one is
    // enough without the other.
    EXPECT_FALSE(user_chose_renderer(RendererFacts{}));
    EXPECT_TRUE(user_chose_renderer(user_asked("software", "")));
    EXPECT_TRUE(user_chose_renderer(user_asked("", "opengl")));
}

TEST(SceneRenderer, TheLogLineTellsTheChoiceAndWhatItRestsOn) {
    // 2345 microseconds are 2.345 ms, which the log line shows with one decimal as probe_ms=2.3.
    const auto probe = std::chrono::microseconds(2345);
    const RendererFacts llvmpipe = with_renderer("llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(format_renderer_choice(llvmpipe, decide_scene_renderer(llvmpipe), probe),
              "renderer=software reason=software_rasterizer opengl=\"llvmpipe (LLVM 15.0.6, 256 bits)\" probe_ms=2.3");
    const RendererFacts gpu = with_renderer("NVIDIA GeForce RTX 3060/PCIe/SSE2");
    EXPECT_EQ(format_renderer_choice(gpu, decide_scene_renderer(gpu), probe),
              "renderer=opengl reason=hardware_opengl opengl=\"NVIDIA GeForce RTX 3060/PCIe/SSE2\" probe_ms=2.3");
    // Without a renderer string the opengl field is left out altogether rather than printed empty,
    // while the probe time stays.
    const RendererFacts none = with_renderer(std::nullopt);
    EXPECT_EQ(format_renderer_choice(none, decide_scene_renderer(none), probe),
              "renderer=software reason=no_opengl probe_ms=2.3");
    // With a user's choice the line names the two variables instead, and the probe time is dropped
    // although the call passes one.
    const RendererFacts chosen = user_asked("rhi", "opengl");
    EXPECT_EQ(format_renderer_choice(chosen, decide_scene_renderer(chosen), probe),
              "renderer=user reason=user_choice quick_backend=\"rhi\" rhi_backend=\"opengl\"");
    RendererFacts direct3d;
    direct3d.draws_through_opengl = false;
    EXPECT_EQ(format_renderer_choice(direct3d, decide_scene_renderer(direct3d), probe),
              "renderer=default reason=not_opengl");
}

}  // namespace
}  // namespace orvane::ui
