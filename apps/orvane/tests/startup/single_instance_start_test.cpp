// The start's claim of the instance lock over the in-memory layer, and what a later start's
// request does to the headless window.
#include "startup/single_instance_start.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvane/ui/ui_loop.hpp"

namespace orvane::startup {
namespace {

using platform::HandoverRequest;

struct InstanceCommandLine {
    explicit InstanceCommandLine(std::vector<std::string> arguments) : words(std::move(arguments)) {
        for (auto& word : words) pointers.push_back(word.data());
    }
    int argc() const { return static_cast<int>(pointers.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> words;
    std::vector<char*> pointers;
};

TEST(SingleInstanceStart, TheFirstStartHoldsTheLockAndALaterOneHandsOverAndEndsWithZero) {
    auto session = std::make_shared<platform::MemoryInstanceSession>(31337);
    platform::MemorySingleInstance first_layer(session);
    InstanceCommandLine plain({"orvane"});
    InstanceStart first = claim_instance(first_layer, plain.argc(), plain.argv());
    ASSERT_TRUE(first.guard);
    EXPECT_EQ(first.exit_status, std::nullopt);
    std::vector<HandoverRequest> taken;
    first.guard->serve([&](HandoverRequest request) { taken.push_back(request); }, {});

    struct Case {
        std::vector<std::string> arguments;
        HandoverRequest request;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"orvane"}, HandoverRequest::Show, "ORVANE_INSTANCE already running pid=31337: brought its window to the front\n"},
        {{"orvane", "--hifi-setup"}, HandoverRequest::OpenHifiSetup,
         "ORVANE_INSTANCE already running pid=31337: opened the Hi-Fi Cable guide in its window\n"},
        {{"orvane", "--hifi-setup-later"}, HandoverRequest::Show,
         "ORVANE_INSTANCE already running pid=31337: brought its window to the front\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        InstanceCommandLine line(c.arguments);
        EXPECT_EQ(handover_request(line.argc(), line.argv()), c.request);
        platform::MemorySingleInstance later_layer(session);
        ::testing::internal::CaptureStderr();
        InstanceStart later = claim_instance(later_layer, line.argc(), line.argv());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << "one line";
        EXPECT_FALSE(later.guard);
        EXPECT_EQ(later.exit_status, 0);
        ASSERT_FALSE(taken.empty());
        EXPECT_EQ(taken.back(), c.request);
    }

    // A holder that takes nothing: the start ends without running beside it.
    session->set_holder_unresponsive(true);
    platform::MemorySingleInstance stuck_layer(session);
    ::testing::internal::CaptureStderr();
    InstanceStart stuck = claim_instance(stuck_layer, plain.argc(), plain.argv());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ORVANE_INSTANCE the running instance did not answer; this start ends\n");
    EXPECT_EQ(stuck.exit_status, 1);
}

TEST(SingleInstanceStart, ARequestBringsTheWindowToTheFrontAndHifiSetupOpensTheGuide) {
    auto session = std::make_shared<platform::MemoryInstanceSession>();
    platform::MemorySingleInstance layer(session);
    auto claimed = layer.claim(HandoverRequest::Show);
    ASSERT_TRUE(claimed);
    auto guard = std::move(std::get<platform::FirstInstance>(*claimed).guard);

    auto loop = std::make_shared<ui::ManualUiLoop>();
    auto window = ui::MainWindow::create_headless();
    window->set_windows_platform(true);
    serve_later_starts(*guard, loop, ui::WeakWindow(window));
    window->minimize();
    EXPECT_TRUE(window->presence().minimized);

    // The request reaches the window through the UI loop.
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(session->deliver_raw(platform::encode_handover(HandoverRequest::Show)));
    EXPECT_TRUE(window->presence().minimized) << "not before the UI loop runs it";
    loop->run_pending();
    EXPECT_EQ(window->presence(), (ui::WindowPresence{true, false, true}));
    EXPECT_FALSE(window->get_hifi_cable_guide_open());

    window->minimize();
    ASSERT_TRUE(session->deliver_raw(platform::encode_handover(HandoverRequest::OpenHifiSetup)));
    loop->run_pending();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ORVANE_INSTANCE request=show\nORVANE_INSTANCE request=hifi-setup\n");
    EXPECT_EQ(window->presence(), (ui::WindowPresence{true, false, true}));
    EXPECT_TRUE(window->get_hifi_cable_guide_open());

    // Passed over with a line, the window untouched.
    window->minimize();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(session->deliver_raw("orvane-handover 1 hifi-setup"));
    ASSERT_TRUE(session->deliver_raw(platform::encode_handover(HandoverRequest::Show), false));
    loop->run_pending();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ORVANE_INSTANCE ignored hand-over: malformed message\n"
              "ORVANE_INSTANCE ignored hand-over: another user\n");
    EXPECT_TRUE(window->presence().minimized);
    loop->end();
}

}  // namespace
}  // namespace orvane::startup
