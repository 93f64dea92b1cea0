// The cable line test with real streams on a private sound server: the tone is played into
// each render end and measured on both capture ends.
#include <gtest/gtest.h>

#include <atomic>

#include "cables_test_support.hpp"
#include "orvane/cables/cable_line_test.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using fakes::CableSpec;

// These cases are refused before a stream opens, so the in-memory library is enough.
class LineTestRates : public test::CableLayerTest {};

TEST_F(LineTestRates, DifferingListenRatesFailBeforeAnyStreamOpens) {
    add_cables_to_tree();
    memory->set_devices(StreamDirection::Output, cable_outputs());
    auto inputs = cable_inputs();
    for (auto& input : inputs) {
        if (input.id == "OrvaneMeetingBus.capture") input.rate = 44100;
    }
    memory->set_devices(StreamDirection::Input, inputs);
    // Counts streams as the library creates them. A zero at the end shows that the rate check ran
    // on the device list and not on opened streams.
    std::atomic<int> streams{0};
    memory->on_stream_init([&] { ++streams; });

    auto result = run_cable_line_test(cable_routes());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kListenRatesMustMatchText);
    EXPECT_EQ(streams.load(), 0);
}

TEST_F(LineTestRates, AnUnconfiguredCableGivesTheRouteText) {
    add_cables_to_tree();
    memory->set_devices(StreamDirection::Output, cable_outputs());
    memory->set_devices(StreamDirection::Input, cable_inputs());
    auto routes = cable_routes();
    // The speak ids stay valid, so the text has to name the listen cable.
    routes.listen_render_id.clear();
    routes.listen_capture_id.clear();
    auto result = run_cable_line_test(routes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Windows Listen cable is not configured");
}

class PulseLineTest : public test::PulseLayerTest {
protected:
    // Returns void because ASSERT_TRUE needs it; a failure leaves this helper, not the calling
    // test.
    void add_both_cables() {
        ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
        ASSERT_TRUE(daemon->add_cable(CableSpec::listen()));
    }
    static WindowsAudioRoutes routes() {
        return {"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "OrvaneMeetingBus", "OrvaneMeetingBus.capture"};
    }
};

TEST_F(PulseLineTest, CleanCablesPass) {
    add_both_cables();
    // Taken before the call, on a clock that does not jump. Only a lower bound is checked, since
    // opening the streams adds to the time.
    const auto started = std::chrono::steady_clock::now();
    auto result = run_cable_line_test(routes());
    EXPECT_TRUE(result) << result.error();
    // The measurement itself takes 4.8 s.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4800));
}

// The loopback carries whatever comes out of the speak cable into the listen cable, so a tone
// played into the speak render end also arrives at the listen capture end. That crossing fails the
// test although both cables carry sound.
TEST_F(PulseLineTest, ALoopFromTheSpeakCaptureIntoTheListenCableIsALeak) {
    add_both_cables();
    ASSERT_TRUE(daemon->load_module("module-loopback", {"source=OrvaneVirtualMic.capture", "sink=OrvaneMeetingBus",
                                                        "latency_msec=20"}));
    auto result = run_cable_line_test(routes());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kCableSignalFailedText);
}

// Foreign sound already on the cable has its own text, distinct from a failed signal. The player
// is a separate process, so its start says nothing about when its stream reaches the sink; without
// the wait the test could measure an idle cable.
TEST_F(PulseLineTest, AMeetingStillPlayingIntoTheListenCableMakesItBusy) {
    add_both_cables();
    auto player = daemon->play_tone("OrvaneMeetingBus", 300, 30);
    ASSERT_TRUE(player) << player.error();
    // Wait until the player's stream is on the cable before measuring.
    ASSERT_TRUE(test::wait_until([&] { return !daemon->sink_inputs_of(player->pid()).empty(); }, 30s));
    auto result = run_cable_line_test(routes());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kCableBusyText);
}

}  // namespace
}  // namespace orvane
