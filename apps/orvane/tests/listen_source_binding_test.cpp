// The listen source picker and the Hi-Fi Cable shortcut on the headless window.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bindings/meeting/listen_source.hpp"
#include "meeting_test_support.hpp"

namespace orvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives the listen source picker and the Hi-Fi Cable control through invoke calls and reads the
// outcome from the command channel, the requests recorded for the source worker, the window
// properties and the stored settings. SetUp stores the initial settings before it installs the
// bindings, and a test that replaces a callback in h.bindings installs again afterwards. The
// device list starts with two entries, off at 0 and system at 1, so a meeting bus entry added by a
// test lands at 2. Draining the channel empties it, so each check sees just the commands sent
// since the last drain.
class ListenSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.window.store_initial();
        h.install();
    }
    ui::MainWindow& window() { return *h.window.window; }

    test::MeetingHarness h;
};

TEST_F(ListenSourceTest, PickingOffWhileTranslatingStopsListenAndEndsTheSessionWhenSpeakIsNotReady) {
    // With the microphone not ready and no speak start pending, nothing is left to carry the
    // session once listen goes off, so translating must fall to false as well.
    h.devices()->microphone_ready = false;
    window().set_translating(true);
    h.window.invoke("select_listen_source 0");
    EXPECT_THAT(h.channel.drain(), ElementsAre("Stop Listen 1"));
    EXPECT_FALSE(h.bindings.pending->listen);
    EXPECT_THAT(h.source_requests, ElementsAre("off"));
    EXPECT_EQ(h.window.print("listen_source_ready"), "false");
    EXPECT_EQ(h.window.print("translating"), "false");
    EXPECT_THAT(h.window.file_text(), HasSubstr("listen_source = \"off\""));
}

TEST_F(ListenSourceTest, APendingSpeakStartKeepsTheSessionWhenListenGoesOff) {
    h.devices()->microphone_ready = false;
    // Speak is as unready as in the test above, but a start is on its way. Ending the session
    // therefore has to look at the pending start too, not at readiness alone.
    h.bindings.pending->speak = 4;
    window().set_translating(true);
    h.window.invoke("select_listen_source 0");
    EXPECT_EQ(h.window.print("translating"), "true");
}

TEST_F(ListenSourceTest, PickingASourceWhileTranslatingLeavesAPendingStart) {
    window().set_translating(true);
    h.window.invoke("select_listen_source 1");
    EXPECT_THAT(h.channel.drain(), ElementsAre("Stop Listen 1"));
    // The pending value is the number carried by the stop just sent: "Stop Listen 1" leaves 1
    // here. Listen stays not ready and the status line says it is connecting until the worker
    // delivers the source.
    EXPECT_EQ(h.bindings.pending->listen, std::optional<std::uint64_t>(1));
    EXPECT_THAT(h.source_requests, ElementsAre("system"));
    EXPECT_EQ(h.window.print("listen_source_ready"), "false");
    EXPECT_EQ(h.window.print("status_text"), "正在连接对方音频来源");
}

TEST_F(ListenSourceTest, PickingWhileIdleStopsListenAndHandsTheWorkerTheSourceOff) {
    // Only the list gains the bus entry; the harness's meeting_bus_ready is left as it was. The
    // second case therefore expects the bus to be stored and shown as the route, yet not ready.
    h.devices()->listen_sources.push_back(AudioSource{audio_sources::MeetingBusSource{}});
    const struct {
        int index;
        std::string stored;
        bool ready;
        bool via_meeting_bus;
    } cases[] = {{1, "system", true, false}, {2, "meeting-bus", false, true}, {0, "off", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Requests pile up across picks, so they are cleared for each case. The route labels are
        // left to collect, which lets the count after the loop show one label per pick.
        h.source_requests.clear();
        h.window.invoke("select_listen_source " + std::to_string(c.index));
        EXPECT_EQ(h.channel.drain().size(), 1u);
        // Outside a session the worker is told "off" whichever row was picked, so choosing a
        // source does not start capture. The choice itself is kept in the settings.
        EXPECT_THAT(h.source_requests, ElementsAre("off"));
        EXPECT_EQ(h.window.print("listen_source_ready"), c.ready ? "true" : "false");
        EXPECT_EQ(h.window.print("listen_via_meeting_bus"), c.via_meeting_bus ? "true" : "false");
        const Settings stored = h.window.shared();
        EXPECT_EQ(stored.listen_source, c.stored);
        EXPECT_TRUE(stored.listen_source_user_selected);
        EXPECT_TRUE(stored.windows_hifi_default_applied);
        EXPECT_TRUE(stored.windows_meeting_speaker_default_applied);
    }
    EXPECT_EQ(h.route_labels.size(), 3u);
}

TEST_F(ListenSourceTest, AnIndexPastTheEndChangesNothingNotEvenAStop) {
    // With two entries, 1 is the last valid index and 2 the first one past the end. The negative
    // index must be refused too, not converted into a large unsigned one. Both have to be turned
    // away before the stop is sent and before anything is saved.
    h.window.invoke("select_listen_source 2");
    h.window.invoke("select_listen_source -1");
    EXPECT_THAT(h.channel.drain(), IsEmpty());
    EXPECT_THAT(h.source_requests, IsEmpty());
    EXPECT_EQ(h.window.save_attempts, 0);
}

TEST_F(ListenSourceTest, AWorkerErrorDropsThePendingStartButKeepsTheChoice) {
    h.source_error = "source control worker closed";
    window().set_translating(true);
    h.window.invoke("select_listen_source 1");
    // The worker refused the request, so no source will arrive to complete this start. The stored
    // choice survives, because the failure concerns the connection and not the pick.
    EXPECT_FALSE(h.bindings.pending->listen);
    EXPECT_EQ(h.window.print("notice_text"), "source control worker closed");
    EXPECT_EQ(h.window.shared().listen_source, "system");
}

TEST_F(ListenSourceTest, WithoutTheSourceWorkerThePickIsStoredButNothingCapturesOrRestarts) {
    h.bindings.request_listen_source = nullptr;
    h.install();
    const struct {
        bool translating;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translating ? "translating" : "idle");
        // Both texts are emptied for each case, so the second cannot pass on the notice left by
        // the first, and an empty status proves that no connecting message was shown.
        window().set_notice_text("");
        window().set_status_text("");
        window().set_translating(c.translating);
        h.window.invoke("select_listen_source 1");
        // The stop goes out even without a worker, in both cases, although the second case picks
        // the index that is already selected.
        EXPECT_EQ(h.channel.drain().size(), 1u);
        EXPECT_FALSE(h.bindings.pending->listen);
        EXPECT_EQ(h.window.print("notice_text"), "对方来源工作线程不可用");
        EXPECT_EQ(h.window.print("status_text"), "");
        EXPECT_EQ(h.window.print("listen_source_ready"), "false");
        EXPECT_EQ(h.window.shared().listen_source, "system");
        EXPECT_EQ(h.devices()->listen_source_index, 1u);
    }
}

TEST_F(ListenSourceTest, APickDuringAudioSetUpPutsTheListBackAndChangesNothing) {
    h.window.set("audio_setup_busy", "true");
    // Moves the window's list to row 0 while the device state still says 1, as a click would. The
    // refused pick must then put the row back from the device state.
    window().set_listen_source_index(0);
    h.window.invoke("select_listen_source 0");
    EXPECT_EQ(h.window.print("listen_source_index"), "1");
    EXPECT_THAT(h.channel.drain(), IsEmpty());
    EXPECT_THAT(h.source_requests, IsEmpty());
    EXPECT_EQ(h.window.save_attempts, 0);
    EXPECT_EQ(h.devices()->listen_source_index, 1u);
}

TEST_F(ListenSourceTest, AFailedSaveIsLoggedAndThePickStillHolds) {
    h.window.fail_saves = true;
    ::testing::internal::CaptureStderr();
    h.window.invoke("select_listen_source 0");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("ORVANE_SETTINGS save failed: "));
    // A failed save does not roll the pick back: the shared settings hold "off" and the user gets
    // no notice, only the log line.
    EXPECT_EQ(h.window.shared().listen_source, "off");
    EXPECT_EQ(h.window.print("notice_text"), "");
}

TEST_F(ListenSourceTest, HifiCableWithoutAMeetingBusEntryAppendsOneAndSelectsIt) {
    window().set_hifi_cable_ready(true);
    int checks = 0;
    h.bindings.check_hifi_cable_ready = [&](Settings& settings) -> Status<std::string> {
        ++checks;
        // The check receives the settings by reference and fills in the render device itself, so a
        // successful check can change what is stored along with the source.
        settings.windows_audio.listen_render_id = "OrvaneMeetingBus";
        return {};
    };
    h.install();
    h.window.invoke("use_hifi_cable");
    EXPECT_EQ(checks, 1);
    // The list grows from two entries to three and the new one is selected at index 2. The window
    // row and the device state must agree on that index, and the device list is pushed once.
    ASSERT_EQ(h.devices()->listen_sources.size(), 3u);
    EXPECT_EQ(listen_source_kind(h.devices()->listen_sources[2]), ListenSourceKind::MeetingBus);
    EXPECT_TRUE(h.devices()->meeting_bus_ready);
    EXPECT_EQ(h.device_list_pushes, 1);
    EXPECT_EQ(h.window.print("listen_source_index"), "2");
    EXPECT_EQ(h.devices()->listen_source_index, 2u);
    EXPECT_EQ(h.window.print("listen_source_ready"), "true");
    EXPECT_EQ(h.window.shared().listen_source, "meeting-bus");
}

TEST_F(ListenSourceTest, AFailedHifiCableCheckShowsItsTextTwiceAndChangesNothing) {
    window().set_hifi_cable_ready(true);
    // The check fails before any other step, so no stop is sent and no bus entry is appended.
    h.bindings.check_hifi_cable_ready = [](Settings&) -> Status<std::string> { return fail(std::string(kHifiCableNotReady)); };
    h.install();
    h.window.invoke("use_hifi_cable");
    EXPECT_EQ(h.window.print("hifi_cable_test_result_text"), kHifiCableNotReady);
    EXPECT_EQ(h.window.print("notice_text"), kHifiCableNotReady);
    EXPECT_THAT(h.channel.drain(), IsEmpty());
    EXPECT_EQ(h.devices()->listen_sources.size(), 2u);
}

TEST_F(ListenSourceTest, HifiCableIsIgnoredWhileBusyOrNotReady) {
    int checks = 0;
    h.bindings.check_hifi_cable_ready = [&](Settings&) -> Status<std::string> {
        ++checks;
        return {};
    };
    h.install();
    // This call comes before the ready flag is set, so it covers the not-ready case by itself.
    // From then on the flag stays true, and the loop's busy flags are the only reason left to
    // refuse.
    h.window.invoke("use_hifi_cable");  // not ready
    window().set_hifi_cable_ready(true);
    for (const char* flag : {"translating", "venue_running", "audio_setup_busy"}) {
        h.window.set(flag, "true");
        h.window.invoke("use_hifi_cable");
        // Put back to false so that each round has exactly one busy flag set and proves that flag
        // blocks the control on its own.
        h.window.set(flag, "false");
    }
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(h.window.print("notice_text"), "");
}

}  // namespace
}  // namespace orvane
