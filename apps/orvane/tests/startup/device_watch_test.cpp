// The UI timers on the headless window with a manual clock: route watch, device refresh, the
// session clock, the account timers and the counters.
#include "startup/device_watch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "binding_test_support.hpp"
#include "bindings/history/history.hpp"
#include "bindings/history/unsaved_records.hpp"
#include "cables_test_support.hpp"
#include "engine_test_support.hpp"
#include "startup/engine_start.hpp"
#include "startup/listen_audio.hpp"
#include "startup/status_texts.hpp"
#include "startup_test_support.hpp"
#include "windows_audio_setup/setup_state.hpp"

namespace orvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ui::MainWindow;

// Builds a selector for one named device. The key derived from it carries the uid behind a prefix,
// so device("m1", "Mic 1") is the choice that settings and follower statuses write as "uid:m1".
CaptureSourceSelector device(std::string uid, std::string name) {
    return CaptureSourceSelector{CaptureSourceSelector::Device{std::move(uid), std::move(name)}};
}


// The device threads as records the test changes; every status read and request is counted.
struct FakeThreads {
    // The status records start out default-constructed and are plain data: a test assigns new
    // values and raises the revision by hand when a change is to be noticed, since nothing here
    // counts revisions up by itself.
    OutputFollowerStatus output;
    VirtualMicStatus virtual_mic;
    SourceControlStatus source;
    MicrophoneFollowerStatus microphone;
    std::vector<std::optional<std::string>> microphone_requests;
    std::vector<std::string> output_requests;
    std::vector<std::string> source_requests;
    int reads = 0;

    // The callbacks capture this object, so it has to outlive each DeviceThreads built from it.
    // The status callbacks return copies taken at the moment of the call, so an edit to a record
    // shows on the next read without building the callbacks again.
    DeviceThreads threads() {
        DeviceThreads t;
        t.output_status = [this] { ++reads; return output; };
        // The request is only recorded and answered with an empty Status, which means success. The
        // output record stays as it was: a test that wants the follower to have moved writes that
        // status itself.
        t.set_output_preference = [this](std::string preference) -> Status<std::string> {
            output_requests.push_back(std::move(preference));
            return {};
        };
        t.virtual_mic_status = [this] { ++reads; return virtual_mic; };
        t.microphone_status = [this] { ++reads; return microphone; };
        // An empty optional is the request for no microphone, and it is recorded like any other,
        // so a test can tell "switched off" (one nullopt entry) from "never asked" (an empty
        // list).
        t.select_microphone = [this](std::optional<std::string> key) -> Status<std::string> {
            microphone_requests.push_back(std::move(key));
            return {};
        };
        t.source_status = [this] { ++reads; return source; };
        // Answers with the number after the current selection, as if the request had been
        // accepted, but leaves the source record alone. The recorded text is the setting's form of
        // the choice, for example "off" for a default AudioSource.
        t.select_source = [this](AudioSource choice) -> Result<std::uint64_t, std::string> {
            source_requests.push_back(choice.setting_value());
            return source.selection + 1;
        };
        return t;
    }
};

// Fixture for one tick of the route watch at a time. The constructor sets up choices and device
// statuses that agree with each other, so a test changes only the one status it is about, calls
// tick() and looks at the window, the command channel and the pending markers.
class RouteWatchTest : public ::testing::Test {
protected:
    RouteWatchTest() {
        // The chosen entries are microphone 1 (m1), listen source 2 (system sound) and output 1
        // (the named device "uid:phones", not the default). The tests rely on these positions:
        // listen source 1, for instance, is the meeting bus.
        AudioDeviceChoices initial;
        initial.microphones = {CaptureSourceSelector{}, device("m1", "Mic 1")};
        initial.microphone_index = 1;
        initial.listen_sources = {AudioSource{}, AudioSource{audio_sources::MeetingBusSource{}}, AudioSource{audio_sources::SystemSource{}}};
        initial.listen_source_index = 2;
        initial.meeting_bus_listed = true;
        initial.translation_outputs = {OutputDeviceChoice{"default", "系统默认 · Phones"}, OutputDeviceChoice{"uid:phones", "Phones"}};
        initial.translation_output_index = 1;
        state.choices = std::make_shared<UiCell<AudioDeviceChoices>>(std::move(initial));
        // Each marker holds the number of the Stop after which a Start of that direction is still
        // owed. An empty marker means that nothing is waiting.
        state.pending = std::make_shared<RestartMarkers>();
        state.commands = channel.ends.commands;
        // The provider is held as an index. 3 is the one that a Start command carries as
        // ProviderKind::QwenLiveTranslate, which a test below checks.
        state.provider = std::make_shared<Guarded<int>>(3);
        state.languages = std::make_shared<Guarded<LanguagePair>>(LanguagePair::en_to_zh());
        // The follower's key and the worker's source have to match the chosen microphone and
        // listen source. A status for another device does not count as readiness of the chosen
        // one, so without these two lines the ready cases below would fail for the wrong reason.
        fake.microphone.selection_key = "uid:m1";
        fake.source.source = AudioSource{audio_sources::SystemSource{}};
        state.threads = fake.threads();
        // Comes after the threads are set and before any test edits a status, so the starting
        // records are the baseline and a test's revision 1 is a change against it.
        state.take_current_revisions();
        // Stands in for the session's stop handler. It counts the calls and, separately, the calls
        // made while the device choices are borrowed. The second count has to stay 0, because a
        // real handler that borrows the choices again would collide with the tick.
        window->on_stop_translation([this] {
            ++stops;
            // The handler may use the device choices: the tick must not hold them.
            if (state.choices->borrowed()) ++stops_inside_borrow;
        });
    }

    void tick() { watch_audio_routes(*window, state); }
    // Keeps the borrow in a member, because the returned reference is valid only while the borrow
    // lives. Call release() before the next tick(), which needs the choices itself.
    AudioDeviceChoices& choices() { return *borrowed.emplace(state.choices->borrow()); }
    void release() { borrowed.reset(); }

    std::shared_ptr<MainWindow> window = MainWindow::create_headless();
    test::CommandChannel channel;
    FakeThreads fake;
    RouteWatchState state;
    int stops = 0;
    int stops_inside_borrow = 0;
    // Declared after state, so it is destroyed first: a borrow left open by a test ends before the
    // cell it points into goes away.
    std::optional<UiCell<AudioDeviceChoices>::Borrow> borrowed;
};

TEST_F(RouteWatchTest, PendingStartGoesOnceBothDevicesOfTheDirectionAreReady) {
    // send_stop returns the number the command got, here 1, and that number becomes the marker.
    // The Start that follows is sent by the tick and not by the test.
    state.pending->speak = channel.ends.commands.send_stop(Direction::Speak);
    tick();
    EXPECT_THAT(channel.drain(), ElementsAre("Stop Speak 1"));
    EXPECT_TRUE(state.pending->speak.has_value()) << "the virtual microphone is not open yet";

    // Speak needs the microphone and the virtual microphone. The microphone was ready from the
    // fixture, so this status is the last missing part, and the same tick that reads it sends the
    // Start with the next number, 2.
    fake.virtual_mic = VirtualMicStatus{.revision = 1, .reopen_count = 0, .ready = true, .error = {}};
    tick();
    EXPECT_THAT(channel.drain(), ElementsAre("Start Speak 2"));
    EXPECT_FALSE(state.pending->speak.has_value());
    EXPECT_TRUE(window->get_microphone_ready());
    EXPECT_FALSE(window->get_virtual_devices_missing());
    EXPECT_TRUE(test::flag_of(*window, "any_direction_ready"));
}

TEST_F(RouteWatchTest, StartWithTheProviderAndLanguagesOfTheirCells) {
    // The virtual microphone is ready before the first tick, so the Start goes out at once and the
    // queue holds two commands: the Stop sent by the test, then the Start.
    fake.virtual_mic = VirtualMicStatus{.revision = 1, .reopen_count = 0, .ready = true, .error = {}};
    state.pending->speak = channel.ends.commands.send_stop(Direction::Speak);
    tick();
    (void)channel.ends.receiver.try_receive();
    // The first receive takes the Stop out of the way, so this one is the Start. The ASSERT guards
    // the std::get below, which would otherwise work on an empty optional.
    const auto start = channel.ends.receiver.try_receive();
    ASSERT_TRUE(start.has_value());
    const auto& command = std::get<SessionCommand::Start>(start->command.value);
    EXPECT_EQ(command.provider, ProviderKind::QwenLiveTranslate);
    EXPECT_EQ(command.languages, LanguagePair::en_to_zh());
}

// The channel holds 32 commands, and numbers run separately for each direction. One Speak stop and
// 31 Listen stops fill it, yet the next Speak number is 2 and not 33.
TEST_F(RouteWatchTest, FullChannelRetriesNextTickAndAStopInBetweenCancels) {
    fake.virtual_mic = VirtualMicStatus{.revision = 1, .reopen_count = 0, .ready = true, .error = {}};
    state.pending->speak = channel.ends.commands.send_stop(Direction::Speak);  // 1
    for (int i = 0; i < 31; ++i) (void)channel.ends.commands.send_stop(Direction::Listen);
    // The tick's Start finds no room. The attempt has used up number 2 all the same, so the marker
    // has to move from 1 to 2. Left at 1, it would look outdated on the next tick and the start
    // would be dropped as cancelled.
    tick();
    EXPECT_EQ(state.pending->speak, std::optional<std::uint64_t>(2)) << "kept with the advanced number";
    EXPECT_EQ(channel.drain().size(), 32U);
    // The drain has made room. The marker 2 still is the latest Speak number, so the start is
    // tried again and goes out as 3.
    tick();
    EXPECT_THAT(channel.drain(), ElementsAre("Start Speak 3"));

    // Full again, then the user stops before the next tick.
    state.pending->speak = channel.ends.commands.send_stop(Direction::Speak);  // 4
    for (int i = 0; i < 31; ++i) (void)channel.ends.commands.send_stop(Direction::Listen);
    tick();
    EXPECT_EQ(state.pending->speak, std::optional<std::uint64_t>(5));
    EXPECT_EQ(channel.drain().size(), 32U);
    (void)channel.ends.commands.send_stop(Direction::Speak);  // 6
    // The refused attempt left the marker at 5, but the user's Stop took number 6. A marker that
    // is no longer the latest number means that someone stopped the direction since, so the owed
    // start is dropped and only that Stop is in the channel.
    tick();
    EXPECT_FALSE(state.pending->speak.has_value());
    EXPECT_THAT(channel.drain(), ElementsAre("Stop Speak 6"));
}

// With the receiving end closed, a retry can never succeed. Unlike the full channel above, this
// one therefore ends the session: the marker goes, the stop handler runs once and the notice says
// that the control thread is gone.
TEST_F(RouteWatchTest, ClosedChannelStopsTranslation) {
    fake.virtual_mic = VirtualMicStatus{.revision = 1, .reopen_count = 0, .ready = true, .error = {}};
    window->set_translating(true);
    // While translating, the microphone counts as ready only when the follower runs. Without this
    // the direction would not be ready, no Start would be tried and the closed channel would go
    // unnoticed.
    fake.microphone.running = true;
    state.pending->speak = channel.ends.commands.send_stop(Direction::Speak);
    channel.ends.receiver.close();
    tick();
    EXPECT_FALSE(state.pending->speak.has_value());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(stops_inside_borrow, 0);
    EXPECT_FALSE(window->get_translating());
    EXPECT_EQ(test::text_of(*window, "notice_text"), "音频会话控制线程已关闭");
}

// The chosen source is system sound, which has no reconnection of its own to wait for in this
// test: an error during a session stops it, drops an owed Listen start and shows one of the
// window's fixed texts instead of the raw error.
TEST_F(RouteWatchTest, SourceErrorDuringTranslationStopsTheSession) {
    struct Case {
        std::string error;
        std::string notice;
    };
    // This exact sentence has its own notice about the two cables. The third case cuts it off
    // before its last words, to show that a text which merely begins like it falls through to the
    // general wording.
    const std::string two_cable = "Windows virtual audio requires two cables";
    const Case cases[] = {
        {"capture device vanished", "对方音频来源不可用：设备未连接"},
        {two_cable, "对方音频来源不可用：请配置两条独立的 Windows 虚拟线缆"},
        // 29 bytes: too short for the fixed text; the system's words are the log's.
        {"Windows virtual audio require", "对方音频来源不可用：设备无法使用"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        window->set_translating(true);
        // An arbitrary owed start, never sent to the channel. It is here to show that stopping the
        // session clears it, so that no Start follows once the source works again.
        state.pending->listen = 7;
        // Each case raises the revision, giving 1, 2 and 3 in turn. An error under an unchanged
        // revision would not be a new event, and the second and third cases would stop nothing.
        fake.source.revision += 1;
        fake.source.error = c.error;
        stops = 0;
        tick();
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(stops_inside_borrow, 0);
        EXPECT_FALSE(window->get_translating());
        EXPECT_FALSE(state.pending->listen.has_value());
        EXPECT_EQ(test::text_of(*window, "notice_text"), c.notice);
    }
}

// The counterpart of the test above: for the meeting bus an error only marks the source as not
// ready and shows the notice. The session stays up, so the stop count remains 0 and the window
// keeps translating.
TEST_F(RouteWatchTest, MeetingBusErrorOnlyShowsTheNotice) {
    // Entry 1 of the fixture's list is the meeting bus. The borrow is released before the tick,
    // and the worker's source is changed along with the choice so that the status still belongs to
    // the chosen source.
    choices().listen_source_index = 1;
    release();
    fake.source.source = AudioSource{audio_sources::MeetingBusSource{}};
    window->set_translating(true);
    fake.source.revision = 1;
    fake.source.error = "meeting bus endpoint lost; reconnecting";
    tick();
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(window->get_translating());
    EXPECT_EQ(test::text_of(*window, "notice_text"), "对方音频来源不可用：设备未连接");
    EXPECT_FALSE(window->get_listen_source_ready());
}

TEST_F(RouteWatchTest, MeetingAudioRecoveryAndListenReadiness) {
    window->set_translating(true);
    // Ready with the interruption count still at 0 is an ordinary start and not a recovery, so the
    // status text stays at its ready wording.
    fake.source.revision = 1;
    fake.source.ready = true;
    tick();
    EXPECT_TRUE(window->get_listen_source_ready());
    EXPECT_EQ(window->get_status_text(), "准备就绪");

    // The stream is ready and the interruption count has gone from 0 to 1: it was lost and came
    // back between two ticks. The count is the only trace of that, since ready was true on both.
    fake.source.revision = 2;
    fake.source.interruptions = 1;
    tick();
    EXPECT_EQ(window->get_status_text(), "会议音频已恢复");

    // The worker taps another source than the chosen one.
    fake.source.revision = 3;
    // The worker still reports ready, but for the meeting bus while system sound is chosen.
    // Readiness has to compare the source as well as the flag, or a direction would start on audio
    // from the previous choice.
    fake.source.source = AudioSource{audio_sources::MeetingBusSource{}};
    tick();
    EXPECT_FALSE(window->get_listen_source_ready());
}

TEST_F(RouteWatchTest, VirtualMicrophoneRecoveryShowsNoErrorThatTick) {
    window->set_notice_text("");
    // Ready, with one reopen more than before and an error text still in the record. The recovery
    // wins: the status line reports it and the stale error is not turned into a notice.
    fake.virtual_mic = VirtualMicStatus{.revision = 1, .reopen_count = 1, .ready = true, .error = std::string("old")};
    tick();
    EXPECT_EQ(window->get_status_text(), "虚拟麦克风已恢复");
    EXPECT_EQ(test::text_of(*window, "notice_text"), "");

    // The reopen count is unchanged and the stream is not ready, so this is a plain loss. The
    // unknown text "gone" gets the general wording, and the devices count as missing.
    fake.virtual_mic = VirtualMicStatus{.revision = 2, .reopen_count = 1, .ready = false, .error = std::string("gone")};
    tick();
    EXPECT_EQ(test::text_of(*window, "notice_text"), "虚拟麦克风不可用：设备无法使用");
    EXPECT_TRUE(window->get_virtual_devices_missing());
}

// A sound server that is away for a while: the loss, failed reopens with the device's own
// text, then the stream back several statuses later.
TEST_F(RouteWatchTest, VirtualMicrophoneBackAfterSeveralFailedReopensIsRecovered) {
    window->set_translating(true);
    window->set_status_text("会话已开始");
    // The reopen count goes to 1 here, with the loss, and is still 1 when the stream is back at
    // revision 3. Comparing counts on that last tick would show no difference, so the watch has to
    // remember across ticks that a recovery is owed.
    fake.virtual_mic = VirtualMicStatus{.revision = 1, .reopen_count = 1, .ready = false,
                                        .error = std::string("configured Output endpoint OrvaneVirtualMic is unavailable")};
    tick();
    // The device layer's words are the log's; the window says the device is not connected.
    EXPECT_EQ(test::text_of(*window, "notice_text"), "虚拟麦克风不可用：设备未连接");
    EXPECT_TRUE(window->get_virtual_devices_missing());
    // A second failure before the stream returns, with another text and the same reopen count. It
    // must neither count as the recovery nor make the watch forget the loss.
    fake.virtual_mic.revision = 2;
    fake.virtual_mic.error = std::string("audio controller exited during operation");
    tick();
    fake.virtual_mic = VirtualMicStatus{.revision = 3, .reopen_count = 1, .ready = true, .error = {}};
    tick();
    EXPECT_EQ(window->get_status_text(), "虚拟麦克风已恢复");
    EXPECT_EQ(test::text_of(*window, "notice_text"), "");
    EXPECT_FALSE(window->get_virtual_devices_missing());
    // Recovered once: a later change of the ready stream is no new recovery.
    window->set_status_text("会话已开始");
    // The status text was put back by hand, so a second recovery message would show. Only the
    // revision moves, on a stream that was already ready, and the text has to stay.
    fake.virtual_mic.revision = 4;
    tick();
    EXPECT_EQ(window->get_status_text(), "会话已开始");
}

// Each route takes its own failure notice down when it works again, and leaves any newer notice.
TEST_F(RouteWatchTest, ARouteThatWorksAgainTakesDownItsOwnNotice) {
    struct Case {
        const char* route;
        // Writes the route's whole status, working or failed, under the given revision. The
        // records are filled by position: revision comes first in each, and the virtual microphone
        // has its reopen count before the ready flag.
        std::function<void(FakeThreads&, bool working, std::uint64_t revision)> set;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"output",
         [](FakeThreads& f, bool working, std::uint64_t revision) {
             f.output = working ? OutputFollowerStatus{revision, true, "phones", "Phones", {}}
                                : OutputFollowerStatus{revision, false, "", "未找到", std::string("no physical output available")};
         },
         "译语输出不可用：设备未连接"},
        {"virtual microphone",
         [](FakeThreads& f, bool working, std::uint64_t revision) {
             // The reopen count stays 0 both ways, so the notice has to go because the stream is
             // ready and not because a reopen was counted.
             f.virtual_mic = working ? VirtualMicStatus{revision, 0, true, {}}
                                     : VirtualMicStatus{revision, 0, false, std::string("unavailable")};
         },
         "虚拟麦克风不可用：设备未连接"},
        {"microphone",
         [](FakeThreads& f, bool working, std::uint64_t revision) {
             f.microphone = working ? MicrophoneFollowerStatus{revision, true, std::string("uid:m1"), {}}
                                    : MicrophoneFollowerStatus{revision, false, std::string("uid:m1"),
                                                               std::string("selected microphone interrupted; reconnecting")};
         },
         "所选麦克风不可用，正在重试：设备未连接"},
    };
    window->set_translating(true);
    // One counter serves all routes. A route sees gaps, but each of its statuses carries a higher
    // revision than its last, which is enough for the change to be noticed.
    std::uint64_t revision = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        c.set(fake, false, ++revision);
        tick();
        EXPECT_EQ(test::text_of(*window, "notice_text"), c.notice);
        c.set(fake, true, ++revision);
        tick();
        EXPECT_EQ(test::text_of(*window, "notice_text"), "");

    }
    // Another route's notice shown since stays when the first route comes back.
    cases[2].set(fake, false, ++revision);
    tick();
    cases[0].set(fake, false, ++revision);
    tick();
    cases[2].set(fake, true, ++revision);
    tick();
    EXPECT_EQ(test::text_of(*window, "notice_text"), cases[0].notice);
    // The output returns at revision 10 and the line goes empty. The microphone's notice was
    // withdrawn while it was covered, so it does not reappear underneath.
    cases[0].set(fake, true, ++revision);
    tick();
    EXPECT_EQ(test::text_of(*window, "notice_text"), "");
}

// While the sound server was away the virtual microphone's notice showed for a moment, then the
// device refresh's failure for the rest of the outage, and the latter could stay after it.
TEST_F(RouteWatchTest, TheSoundServerAwayIsTheOneNoticeUntilItReturns) {
    // The callback reads this local by reference, so flipping it between ticks is all it takes to
    // switch the sound server off and on. No tick may run once the test body has ended.
    bool away = false;
    state.sound_server_away = [&away] { return away; };
    window->set_translating(true);
    fake.virtual_mic = VirtualMicStatus{.revision = 1, .reopen_count = 1, .ready = false,
                                        .error = std::string("configured Output endpoint OrvaneVirtualMic is unavailable")};
    tick();
    EXPECT_EQ(test::text_of(*window, "notice_text"), "虚拟麦克风不可用：设备未连接");

    // No device status changes in this tick. The outage alone is enough to replace the virtual
    // microphone's notice, and the replaced one is remembered rather than lost.
    away = true;
    tick();
    EXPECT_EQ(test::text_of(*window, "notice_text"), "声音服务不可用，恢复后会自动重新连接");
    // The devices' own failures while it is away do not replace it.
    fake.virtual_mic.revision = 2;
    fake.virtual_mic.error = std::string("audio controller exited during operation");
    fake.output = OutputFollowerStatus{3, false, "", "未找到", std::string("no physical output available")};
    fake.microphone = MicrophoneFollowerStatus{4, false, std::string("uid:m1"), std::string("speak input unavailable: m1")};
    tick();
    tick();
    EXPECT_EQ(test::text_of(*window, "notice_text"), "声音服务不可用，恢复后会自动重新连接");

    // Back: the notice goes, and the virtual microphone's from before it shows again (it has
    // not worked since); a device still missing says so itself.
    away = false;
    tick();
    EXPECT_EQ(test::text_of(*window, "notice_text"), "虚拟麦克风不可用：设备未连接");
    // The same error under a new revision, which is how a device that is still missing reports
    // again after the outage. Its notice is now the newest and covers that of the virtual
    // microphone.
    fake.microphone.revision = 5;
    tick();
    EXPECT_EQ(test::text_of(*window, "notice_text"), "所选麦克风不可用，正在重试：设备未连接");
    // Both routes work again in one tick, so both notices go, the visible one and the one beneath
    // it. The status line reports the recovery because the reopen count of 1 was never answered by
    // a ready stream until now.
    fake.virtual_mic = VirtualMicStatus{.revision = 6, .reopen_count = 1, .ready = true, .error = {}};
    fake.microphone = MicrophoneFollowerStatus{7, true, std::string("uid:m1"), {}};
    tick();
    EXPECT_EQ(window->get_status_text(), "虚拟麦克风已恢复");
    EXPECT_EQ(test::text_of(*window, "notice_text"), "");
}

// A stall of the translation service wrote its notice over the one that stood in the session
// and emptied the line once the service answered: the record still unsaved, the capture or a
// device still lost, and the window no longer said so. Each notice here comes from its own
// writer's handler: the engine's save step, the capture's notice, the route watch.
TEST_F(RouteWatchTest, AStallGivesTheLineBackToTheNoticeThatStoodUnlessItWasWithdrawnMeanwhile) {
    namespace fs = std::filesystem;
    const testing::TempDir root;
    const fs::path sessions = root.path() / "sessions";
    fs::create_directories(sessions);
    auto environment = std::make_shared<testing::FakeArchiveEnvironment>();
    const auto archive = open_history_archive(*window, sessions, environment);
    ASSERT_TRUE(archive);
    // These are the engine's own steps on this window. The test calls them directly, as the engine
    // would, so saving, stalls and session start write their notices through the real code.
    startup::MainWindowEngineSteps steps(*window, archive);
    fs::path record;
    {
        // The archive is used through a guard that holds its lock. The block ends the guard before
        // anything else takes the lock again, and the id it yields names the file in which the
        // meeting is stored.
        SharedArchive::Guard guard = lock_archive(*archive);
        const auto id = guard->begin_meeting_session("p", "中文 ⇄ English", "zh", "en");
        ASSERT_TRUE(id.has_value());
        record = sessions / (*id + ".json");
    }
    std::vector<CaptionRow> rows;
    // Brings on the unsaved-record notice by a real failed save. It can be called again at any
    // time, because it clears whatever is at the record's path, file or folder, before putting the
    // obstacle there.
    const auto record_unwritable = [&] {
        {
            // A folder where the record's file goes makes its next save fail.
            SharedArchive::Guard guard = lock_archive(*archive);
            fs::remove_all(record);
            fs::create_directory(record);
            environment->advance(std::chrono::seconds(3));
            // Each call adds one more row, with the row count in its text, so the captions handed
            // over always differ from the last ones and there is something new to save.
            CaptionRow row;
            row.original = "你好 " + std::to_string(rows.size());
            row.translation = "hello";
            rows.push_back(row);
            ::testing::internal::CaptureStderr();
            // The save has to fail, or the notice posted next would describe a failure that did
            // not happen. The guard's block closes first, so the notice step runs with the archive
            // unlocked.
            EXPECT_FALSE(guard->sync_active_captions(rows).has_value());
            (void)::testing::internal::GetCapturedStderr();
        }
        steps.show_archive_save_state(false);
    };
    // Takes the obstacle away and lets the retry write the record. fs::remove is enough because
    // the folder is empty, and the check for a regular file proves that the record itself was
    // written and not just the notice withdrawn.
    const auto record_written = [&] {
        fs::remove(record);
        retry_unsaved_records(*window, *archive);
        ASSERT_TRUE(fs::is_regular_file(record));
    };
    // The capture context needs somewhere to send commands. A channel of its own keeps them apart
    // from the fixture's, and the host path does not exist because no capture is started: only the
    // context's notice handler is used.
    test::CommandChannel capture_channel;
    const workers::CaptureContext capture = startup::listen_capture_context(
        "/nonexistent/orvane-audio-host", nullptr, capture_channel.ends.commands, nullptr, ui::WeakWindow(window));
    // Shared by the microphone and speaker helpers, so each call carries a new revision. Each
    // helper also ticks, since it is the route watch that posts or withdraws these notices and not
    // the status itself.
    std::uint64_t revision = 0;
    const auto microphone = [&](bool working) {
        fake.microphone = MicrophoneFollowerStatus{
            ++revision, working, std::string("uid:m1"),
            working ? std::optional<std::string>() : std::string("selected microphone interrupted; reconnecting")};
        tick();
    };
    const auto speaker = [&](bool working) {
        fake.output = working ? OutputFollowerStatus{++revision, true, "phones", "Phones", {}}
                              : OutputFollowerStatus{++revision, false, "", "未找到", std::string("no physical output available")};
        tick();
    };

    struct Case {
        const char* name;
        std::string notice;
        std::function<void()> post;
        // A nullptr gives an empty function, so it is tested before each call. Only the lost
        // capture has none: nothing in this test withdraws its notice, and the steps that need a
        // withdrawal are skipped for it.
        std::function<void()> withdraw;  // empty: the notice stands until another replaces it
    };
    const std::vector<Case> cases = {
        {"record not saved", "会话记录暂未保存：无法写入文件；字幕保留在内存中，会自动重试", record_unwritable,
         record_written},
        {"capture lost", "对方音频采集已中断；请重新选择来源", capture.show_capture_interrupted, nullptr},
        {"microphone retried", "所选麦克风不可用，正在重试：设备未连接", [&] { microphone(false); },
         [&] { microphone(true); }},
        {"speaker lost", "译语输出不可用：设备未连接", [&] { speaker(false); }, [&] { speaker(true); }},
    };
    const std::string stalled(kServiceStalledText);
    // The stall belongs to a running session, so the window is translating and the session is
    // marked as started before the first stall is shown.
    window->set_translating(true);
    steps.mark_session_started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start of a session clears the line.
        window->set_notice_text("");
        // First round: the notice is there before the stall. The stall covers it, and its end has
        // to uncover exactly this text instead of leaving the line empty.
        c.post();
        ASSERT_EQ(window->get_notice_text(), c.notice);
        steps.show_service_stall(true);
        EXPECT_EQ(window->get_notice_text(), stalled);
        steps.show_service_stall(false);
        EXPECT_EQ(window->get_notice_text(), c.notice) << "the notice shows again once the service answers";

        // A notice that comes during the stall is the newer one, and stays after it.
        if (c.withdraw) c.withdraw();
        window->set_notice_text("");
        // Second round: the order is reversed and the notice arrives during the stall. Ending the
        // stall may take down only the stall's own text, so the newer notice is still there.
        steps.show_service_stall(true);
        c.post();
        steps.show_service_stall(false);
        EXPECT_EQ(window->get_notice_text(), c.notice);
        if (!c.withdraw) continue;

        // Withdrawn during the stall: the stall still holds the line, and nothing comes back.
        steps.show_service_stall(true);
        c.withdraw();
        EXPECT_EQ(window->get_notice_text(), stalled);
        steps.show_service_stall(false);
        EXPECT_EQ(window->get_notice_text(), "") << "a withdrawn notice came back";
    }

    // Two that stand at once: each goes by itself, and the other shows again.
    window->set_notice_text("");
    // The record's notice lies under the microphone's, and the stall on top of both. The
    // microphone recovers while covered, so when the stall ends the record's notice is the one
    // left, and it stays until the record is written.
    record_unwritable();
    microphone(false);
    steps.show_service_stall(true);
    microphone(true);
    steps.show_service_stall(false);
    EXPECT_EQ(window->get_notice_text(), cases[0].notice);
    record_written();
    EXPECT_EQ(window->get_notice_text(), "");
}

TEST_F(RouteWatchTest, OutputAndMicrophoneSections) {
    // Ready here means that the follower reports ready on "phones", the device chosen as
    // "uid:phones", with no error. The name shown comes from the status's label.
    fake.output = OutputFollowerStatus{.revision = 1, .ready = true, .device_id = "phones", .device_label = "Phones", .error = {}};
    tick();
    EXPECT_TRUE(test::flag_of(*window, "translation_output_ready"));
    EXPECT_EQ(test::text_of(*window, "translation_output_name"), "译语输出 Phones");

    // The ready flag is still true, but the status names another device and carries an error. The
    // flag alone must not be passed on to the window: the chosen device is not the one playing.
    fake.output = OutputFollowerStatus{.revision = 2, .ready = true, .device_id = "other", .device_label = "Other",
                                       .error = std::string("busy")};
    tick();
    EXPECT_FALSE(test::flag_of(*window, "translation_output_ready"));
    EXPECT_EQ(test::text_of(*window, "notice_text"), "译语输出不可用：设备无法使用");

    // While translating the microphone is ready only once the follower runs on it.
    window->set_translating(true);
    fake.microphone = MicrophoneFollowerStatus{.revision = 1, .running = false, .selection_key = std::string("uid:m1"),
                                               .error = std::string("device busy")};
    tick();
    EXPECT_FALSE(window->get_microphone_ready());
    EXPECT_EQ(test::text_of(*window, "notice_text"), "所选麦克风不可用，正在重试：设备无法使用");
    // The revision stays at 1 on purpose. Notices depend on a revision change, but readiness is
    // worked out from the current record on each tick, so the running flag takes effect without
    // one.
    fake.microphone.running = true;
    fake.microphone.error.reset();
    tick();
    EXPECT_TRUE(window->get_microphone_ready());
}

// With no callbacks set, a tick has to check each one before using it. Absent threads give no
// readiness, so the owed Listen start is neither sent nor dropped.
TEST_F(RouteWatchTest, AbsentThreadsAreSkipped) {
    state.threads = DeviceThreads{};
    state.pending->listen = channel.ends.commands.send_stop(Direction::Listen);
    tick();
    EXPECT_TRUE(state.pending->listen.has_value());
    EXPECT_FALSE(test::flag_of(*window, "any_direction_ready"));
}

TEST(StopAudioInputs, ClearsPendingStartsAndStopsBothInputs) {
    auto loop = std::make_shared<ui::ManualUiLoop>();
    const auto window = MainWindow::create_headless();
    // Both directions have an owed start, with the numbers 4 and 5. Stopping the inputs has to
    // clear both, or a later tick could start a direction again after the stop.
    auto pending = std::make_shared<RestartMarkers>(RestartMarkers{4, 5});
    FakeThreads fake;
    window->set_microphone_level(0.5F);
    window->set_microphone_level_text("-12 dB");
    // The factory returns the stop action, and the trailing parentheses run it at once. It holds
    // the window weakly, so it does not keep the window alive by itself.
    make_stop_audio_inputs(ui::WeakWindow(window), pending, fake.threads())();
    EXPECT_FALSE(pending->speak || pending->listen);
    // One request each, for no microphone and for the source "off". The level's text goes back to
    // its waiting wording, so the last "-12 dB" does not stay as if sound were still arriving.
    EXPECT_THAT(fake.microphone_requests, ElementsAre(std::nullopt));
    EXPECT_THAT(fake.source_requests, ElementsAre("off"));
    EXPECT_EQ(test::text_of(*window, "microphone_level_text"), "等待麦克风输入");
}

// The start instant is kept by the caller and set by the first update that sees a started session.
// The clock counts from there, not from the moment the user pressed start.
TEST(ElapsedText, MinutesKeepCountingPastTheHour) {
    const auto window = MainWindow::create_headless();
    std::optional<UiInstant> started;
    const UiInstant t0{};
    update_elapsed_text(*window, started, t0);
    EXPECT_EQ(window->get_elapsed_text(), "00:00");
    EXPECT_FALSE(started.has_value());

    window->set_translating(true);
    window->set_session_started(true);
    // The first update with a started session comes at 3 s and records that instant, so it shows
    // 00:00 and not 00:03.
    update_elapsed_text(*window, started, t0 + std::chrono::seconds(3));
    EXPECT_EQ(window->get_elapsed_text(), "00:00");
    // 3668 s less the start at 3 s are 3665 s, which is 61 minutes and 5 seconds. There is no hour
    // field, so the text is 61:05.
    update_elapsed_text(*window, started, t0 + std::chrono::seconds(3 + 61 * 60 + 5));
    EXPECT_EQ(window->get_elapsed_text(), "61:05");

    // Writes only on a change.
    test::WriteLog log(*window);
    // 900 ms later the whole seconds are the same, so the text is too and the property is not
    // written at all. The log would catch even a write of the same value.
    update_elapsed_text(*window, started, t0 + std::chrono::seconds(3 + 61 * 60 + 5) + std::chrono::milliseconds(900));
    EXPECT_TRUE(log.positions("elapsed_text").empty());

    // The end of a session clears the recorded start as well as the text. If it were kept, the
    // next session would begin with the time since the last one.
    window->set_session_started(false);
    update_elapsed_text(*window, started, t0 + std::chrono::hours(2));
    EXPECT_EQ(window->get_elapsed_text(), "00:00");
    EXPECT_FALSE(started.has_value());
}

TEST(QueuedAudioStatus, FromTheVirtualMicrophoneAndTheQueue) {
    const auto window = MainWindow::create_headless();
    UiCell<AudioDeviceChoices> choices;
    // The borrow is a temporary that ends with this statement, so the choices are free again when
    // the status function needs them.
    choices.borrow()->virtual_mic_ready = true;
    // The queue length is in milliseconds and shown in seconds with two decimals: 1234 becomes
    // 1.23. The callback may also return an empty optional, hence its type.
    show_queued_audio_status(*window, choices, [] { return std::optional<std::uint64_t>(1234); });
    EXPECT_EQ(test::text_of(*window, "translation_audio_queue_text"), "翻译待播音频：1.23 秒");
}

TEST(SmsCountdown, CountsDownToZero) {
    const auto window = MainWindow::create_headless();
    window->set_sms_resend_seconds(2);
    // Four ticks for a count of 2 give 2, 1, 0, 0, 0. The last two show that the count stops at
    // zero and does not go negative.
    for (int i = 0; i < 4; ++i) count_down_sms_resend(*window);
    EXPECT_EQ(window->get_sms_resend_seconds(), 0);
}

// Fixture for the account timers with a clock that only the test moves. The window's refresh
// handler is replaced by one that counts what the timer raised and what was really started, and
// that can be told to refuse.
class AccountTimerTest : public ::testing::Test {
protected:
    AccountTimerTest() {
        state.snapshot = [this] { return account; };
        state.has_sign_in = [this] { return account.has_value(); };
        state.pending_link = std::make_shared<PendingLink>();
        // As the refresh handler does: a started refresh records its instant, a refused one not.
        window->on_refresh_account([this] {
            // A raise and a start are counted apart. A refused raise leaves last_refresh
            // untouched, which is what keeps the refresh due on the next tick.
            ++raised;
            if (refusing) return;
            ++refreshes;
            *state.last_refresh = now;
        });
    }
    // Runs the 1 s timer over `span`.
    void run_for(std::chrono::seconds span) {
        // Ticks at the current instant and then once a second, leaving out the end, where the
        // clock stops. A span of 61 s from 0 therefore ticks at 0 to 60, and consecutive calls
        // join without a gap or a double tick.
        for (const auto end = now + span; now < end; now += std::chrono::seconds(1)) {
            schedule_account_refresh(*window, state, now, 0);
        }
    }
    std::shared_ptr<MainWindow> window = MainWindow::create_headless();
    AccountTimerState state;
    std::optional<Profile> account = test::account_with(1, 1);
    UiInstant now{};
    bool refusing = false;
    int raised = 0;
    int refreshes = 0;
};

TEST_F(AccountTimerTest, PendingLinkExpiresUnlessItHasNoExpiry) {
    *state.pending_link->lock().value() = PendingLinkEntry{"https://a/account/recharge", "u-1", 0};
    window->set_recharge_url("https://a/account/recharge");
    // An expiry of 0 means that the link has none, so even a huge current time leaves it. Compared
    // like an ordinary expiry, 0 would be over at once and the link would vanish as soon as it was
    // made.
    schedule_account_refresh(*window, state, UiInstant{}, 9'000'000'000'000);
    EXPECT_EQ(window->get_recharge_url(), "https://a/account/recharge");

    *state.pending_link->lock().value() = PendingLinkEntry{"https://a/account/recharge", "u-1", 2'000};
    // The limit itself counts as expired: with an expiry of 2000 the link is still there at 1999
    // and gone at 2000. Both the window's address and the stored entry are cleared, so the two
    // cannot disagree.
    schedule_account_refresh(*window, state, UiInstant{}, 1'999);
    EXPECT_EQ(window->get_recharge_url(), "https://a/account/recharge");
    schedule_account_refresh(*window, state, UiInstant{}, 2'000);
    EXPECT_EQ(window->get_recharge_url(), "");
    EXPECT_FALSE(state.pending_link->lock().value()->has_value());
}

TEST_F(AccountTimerTest, RefreshEveryThirtySecondsOrFiveWhileTheFastPaceHolds) {
    run_for(std::chrono::seconds(61));
    EXPECT_EQ(refreshes, 3);  // at 0, 30 and 60 s

    refreshes = 0;
    state.throttle->key = "u-1";
    // The clock stands at 61 s and the last refresh was at 60 s. With the fast pace until 81 s,
    // refreshes fall at 65, 70, 75 and 80 s, which makes the four.
    state.throttle->fast_until = now + std::chrono::seconds(20);
    run_for(std::chrono::seconds(20));
    EXPECT_EQ(refreshes, 4);  // every 5 s while the fast pace lasts

    // Translating without the fast pace: nothing.
    refreshes = 0;
    // The fast pace ran out at the end of the last run, so translating now holds back the ordinary
    // refresh for the whole minute, although more than 30 s have passed since the last one.
    window->set_translating(true);
    run_for(std::chrono::seconds(60));
    EXPECT_EQ(refreshes, 0);

    // Start-up still restores the stored sign-in: its own check retries, nothing else runs.
    window->set_translating(false);
    // Signed in and idle, so a refresh would be due at once. Only the restoring callback holds it
    // back, which is why the flag is lowered again before the signed-out case below.
    bool restoring = true;
    state.restoring_sign_in = [&restoring] { return restoring; };
    run_for(std::chrono::seconds(60));
    EXPECT_EQ(refreshes, 0);

    // Signed out: nothing.
    restoring = false;
    account.reset();
    run_for(std::chrono::seconds(60));
    EXPECT_EQ(refreshes, 0);
}

// The pace counts from the last refresh the handler started: a press in between restarts it,
// and a raise the handler refuses (a refresh already runs) is raised again on the next tick.
TEST_F(AccountTimerTest, ThePaceCountsFromTheLastStartedRefresh) {
    run_for(std::chrono::seconds(20));
    EXPECT_EQ(refreshes, 1);  // at 0 s
    // Goes through the same handler as the timer's raise, so it records 20 s as the last refresh.
    // The timer needs no separate word that the user has refreshed by hand.
    window->invoke_refresh_account();  // the user's press at 20 s
    EXPECT_EQ(refreshes, 2);
    run_for(std::chrono::seconds(30));
    EXPECT_EQ(refreshes, 2) << "not at 30 s: 30 s after the press is 50 s";
    run_for(std::chrono::seconds(1));
    EXPECT_EQ(refreshes, 3);  // at 50 s

    refusing = true;
    raised = 0;
    // The last tick of this run is at 83 s. The refresh falls due at 80 s and is raised at 80, 81,
    // 82 and 83 s, which makes the four: a refusal does not push it back by another 30 s.
    run_for(std::chrono::seconds(33));  // 51 s to 84 s: due at 80 s, refused there and after
    EXPECT_EQ(raised, 4);
    refusing = false;
    run_for(std::chrono::seconds(1));  // 84 s: the refresh that was due starts now
    EXPECT_EQ(refreshes, 4);
    run_for(std::chrono::seconds(29));  // 85 s to 113 s
    EXPECT_EQ(refreshes, 4);
    run_for(std::chrono::seconds(1));
    EXPECT_EQ(refreshes, 5);  // at 114 s, 30 s after the one that started
}

TEST_F(AccountTimerTest, SessionPollStartsOneRefreshAtATime) {
    int started = 0;
    // Only counts and reports success. It does not clear the in-flight flag, so to the poll the
    // refresh looks as if it were still running until the test lowers the flag.
    state.start_session_refresh = [&]() -> Status<std::string> {
        ++started;
        return {};
    };
    window->set_managed_session_text("12 min");
    // With no session the poll only clears the session text, so no old remaining time is left on
    // display, and it starts no refresh.
    poll_account_during_session(*window, state);
    EXPECT_EQ(test::text_of(*window, "managed_session_text"), "");
    EXPECT_EQ(started, 0);

    window->set_translating(true);
    poll_account_during_session(*window, state);
    // The first poll raised the in-flight flag when it started the refresh. This one finds the
    // flag up and does nothing, so a slow answer does not pile up refreshes.
    poll_account_during_session(*window, state);
    EXPECT_EQ(started, 1);
    // What a finished refresh does. Without it no further poll would start one for the rest of the
    // session.
    state.refresh_in_flight->store(false);
    poll_account_during_session(*window, state);
    EXPECT_EQ(started, 2);
}

// A worker that cannot start used to leave the in-flight flag set for good.
TEST_F(AccountTimerTest, RefusedWorkerClearsTheInFlightFlag) {
    // The flag goes up before the worker is asked to start. When the start fails there is no
    // worker to lower it, so the poll has to do that itself or later polls would wait for nobody.
    state.start_session_refresh = []() -> Status<std::string> { return fail(std::string("Resource temporarily unavailable")); };
    window->set_translating(true);
    ::testing::internal::CaptureStderr();
    poll_account_during_session(*window, state);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(state.refresh_in_flight->load());
}

TEST(AccountHeaderTimer, FollowsTheAccessModeWhileIdleAndWritesNothingWhenQuiet) {
    const auto window = MainWindow::create_headless();
    AccountHeaderState state;
    std::optional<Profile> account = test::account_with(5'000'000, 5'000'000);
    // Returns a copy of the local account on each call, so the price changed further down is seen
    // by the next refresh without setting the callback again.
    state.snapshot = [&] { return account; };
    Settings settings;
    // The stored mode says personal key while the flag below still says managed. The first refresh
    // has to bring the flag and the window into line with the stored mode.
    settings.access_mode = "personal_key";
    settings.access_mode_user_selected = true;
    state.settings = std::make_shared<Guarded<Settings>>(settings);
    state.personal_key_mode = std::make_shared<Guarded<bool>>(false);
    state.provider = std::make_shared<Guarded<int>>(0);
    ProviderKeys keys;
    keys.doubao = "dk";
    state.keys = std::make_shared<Guarded<ProviderKeys>>(keys);

    post_account_header_refresh(*window, state);
    EXPECT_TRUE(*state.personal_key_mode->lock().value());
    EXPECT_FALSE(window->get_managed_access());
    EXPECT_EQ(test::text_of(*window, "start_button_text"), "▶   开始双向翻译");
    EXPECT_EQ(test::text_of(*window, "price_label_text"), "豆包同声传译 2.0 · 每分钟 ¥1.000");

    // The log is attached after the first refresh, so it sees only the second one. With nothing
    // changed, that one must write no property at all, not even with an equal value.
    test::WriteLog log(*window);
    post_account_header_refresh(*window, state);
    EXPECT_TRUE(log.names.empty());

    // A price change shows on the next tick; a session keeps the header as it is.
    account->model_prices["doubao"].micro_per_minute_per_stream = 2'000'000;
    window->set_translating(true);
    state.settings->lock().value()->access_mode = "managed";
    post_account_header_refresh(*window, state);
    EXPECT_EQ(test::text_of(*window, "price_label_text"), "豆包同声传译 2.0 · 每分钟 ¥2.000");
    EXPECT_FALSE(window->get_managed_access());
}

TEST(VirtualDeviceInstallPoll, AsksForACatalogOnlyWhileDevicesAreMissingAndNotInstalling) {
    const auto window = MainWindow::create_headless();
    Guarded<Settings> settings;
    int requests = 0;
    // Counts the requests. take_latest stays empty because the poll only asks for a catalog;
    // picking up the answer is the device refresh's part.
    AudioCatalogPort catalog{.request = [&](std::string_view) -> Status<std::string> {
                                 ++requests;
                                 return {};
                             },
                             .take_latest = {}};
    poll_virtual_device_install(*window, settings, catalog);
    EXPECT_EQ(requests, 0);
    window->set_virtual_devices_missing(true);
    poll_virtual_device_install(*window, settings, catalog);
    EXPECT_EQ(requests, 1);
    // The devices are still missing, but an installation is running. A catalog asked for now could
    // describe half-installed devices, so the count stays at 1 until it is over.
    window->set_virtual_devices_installing(true);
    poll_virtual_device_install(*window, settings, catalog);
    EXPECT_EQ(requests, 1);
    window->set_virtual_devices_installing(false);
    // A route entered by hand with automatic routing off is the user's own choice, so the poll
    // does not go looking for cables although devices are missing.
    settings.lock().value()->windows_audio.speak_render_id = "configured";
    poll_virtual_device_install(*window, settings, catalog);
    EXPECT_EQ(requests, 1);
    // The same route id with automatic routing on no longer holds the poll back: the id was not
    // fixed by the user, so looking again can replace it. This is the second request.
    settings.lock().value()->windows_audio_auto = true;
    poll_virtual_device_install(*window, settings, catalog);
    EXPECT_EQ(requests, 2);
}

// The device lists follow the devices: every device that comes or goes (one by one as a
// returning sound server brings them back) and every move of the translated speech to another
// device asks for fresh lists; nothing is asked for start-up's own lists, for a device that only
// stops playing, or while the server is away.
TEST(DeviceChangeWatch, ReadsTheDeviceListsAgainWhenDevicesComeOrGoOrTheSpeechMoves) {
    bool connected = true;
    std::uint64_t changes = 5;
    std::string playing = "headset";
    bool accepted = true;
    int requests = 0;
    // The watch remembers between calls what it saw last: the connection, the change count and the
    // device the speech played on. One object therefore serves all steps, and their order matters.
    DeviceChangeWatch watch;
    watch.server_connected = [&] { return connected; };
    watch.endpoint_changes = [&] { return changes; };
    watch.playing_device = [&] { return playing; };
    AudioCatalogPort catalog{.request = [&](std::string_view) -> Status<std::string> {
                                 // Counted before the outcome is decided, so a refused request is
                                 // in the total too. That is what makes the repeated request after
                                 // a refusal visible.
                                 ++requests;
                                 if (!accepted) return fail(std::string("catalog worker closed"));
                                 return {};
                             },
                             .take_latest = {}};

    // One row is one tick: the values the callbacks return, then the total number of requests
    // after it. The total runs on through the table, so a row with the same number as the one
    // before asked for nothing.
    struct Step {
        const char* what;
        bool connected;
        std::uint64_t changes;
        const char* playing;
        bool accepted;
        int requests_after;
    };
    const Step steps[] = {
        {"start-up's own lists", true, 5, "headset", true, 0},
        {"nothing came or went", true, 5, "headset", true, 0},
        {"the headset is unplugged: nothing plays for a moment", true, 6, "", true, 1},
        {"the speech moves to the speakers", true, 6, "speakers", true, 2},
        {"the headset is plugged back", true, 7, "speakers", true, 3},
        {"the speech follows the default back", true, 7, "headset", true, 4},
        {"the system's default is changed elsewhere", true, 7, "speakers", true, 5},
        {"the server is away", false, 7, "", true, 5},
        {"it is back, still without answer", false, 8, "", true, 5},
        {"it answers: the lists are read", true, 9, "", true, 6},
        {"the speakers come back", true, 10, "", true, 7},
        {"a refused request is asked again", true, 11, "speakers", false, 8},
        {"the next tick asks again", true, 11, "speakers", true, 9},
        {"and then nothing more", true, 11, "speakers", true, 9},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        connected = step.connected;
        changes = step.changes;
        playing = step.playing;
        accepted = step.accepted;
        // The first row only sets the baseline of 5 changes on the headset. An empty playing
        // device is never a move, and the last named one is kept: speakers, then nothing, then
        // speakers again is no change. A refused request is not marked as done, so the row after
        // it asks again under the same count of 11.
        refresh_devices_on_device_changes(watch, catalog);
        EXPECT_EQ(requests, step.requests_after);
    }

    // A server away at start-up: its return is a change.
    DeviceChangeWatch away;
    away.server_connected = [&] { return connected; };
    away.endpoint_changes = [&] { return changes; };
    connected = false;
    refresh_devices_on_device_changes(away, catalog);
    EXPECT_EQ(requests, 9);
    connected = true;
    ++changes;
    refresh_devices_on_device_changes(away, catalog);
    EXPECT_EQ(requests, 10);
}

// Fixture for applying device lists. Answers are queued as ready-made replies and refresh()
// applies one. The microphone starts out chosen, ready and equal to the stored setting, so a test
// that changes nothing else should see no request to the follower.
class DeviceRefreshTest : public ::testing::Test {
protected:
    DeviceRefreshTest() {
        AudioDeviceChoices initial;
        initial.microphones = {CaptureSourceSelector{}, device("m1", "Mic 1")};
        initial.microphone_index = 1;
        initial.microphone_ready = true;
        initial.listen_sources = {AudioSource{}, AudioSource{audio_sources::SystemSource{}}};
        initial.listen_source_index = 1;
        initial.translation_outputs = {OutputDeviceChoice{"default", "系统默认"}};
        state.choices = std::make_shared<UiCell<AudioDeviceChoices>>(std::move(initial));
        Settings settings;
        settings.mic_source = "uid:m1";
        state.settings = std::make_shared<Guarded<Settings>>(settings);
        // Hands out the replies in the order they were queued, one for each call, and an empty
        // optional once none are left. That is also the quiet case, in which a refresh has nothing
        // to apply.
        state.catalog.take_latest = [this]() -> std::optional<CatalogReply> {
            if (replies.empty()) return std::nullopt;
            CatalogReply reply = std::move(replies.front());
            replies.erase(replies.begin());
            return reply;
        };
        state.catalog.request = [this](std::string_view) -> Status<std::string> {
            ++requests;
            return {};
        };
        state.threads = fake.threads();
        // A fixed fingerprint of the audio settings. A waiting start goes ahead only if it was
        // prepared under the same one, so a test chooses the outcome by the key it stores in the
        // window.
        state.audio_preferences_fingerprint = [](const Settings&) { return std::string("fp-1"); };
        state.endpoints = [this] {
            ++endpoint_listings;
            return std::vector<AudioEndpoint>{};
        };
        // Counts the session starts that the refresh raises, and how many came while the choices
        // were still borrowed. The start handler reads the choices too, so the refresh has to let
        // go of them first.
        window->on_toggle_translation([this] {
            ++toggles;
            if (state.choices->borrowed()) ++toggles_inside_borrow;
        });
    }

    AudioCatalog catalog_with_microphones(std::vector<CaptureSourceSelector> microphones) {
        AudioCatalog catalog;
        catalog.microphones = std::move(microphones);
        catalog.listen_sources = {AudioSource{}, AudioSource{audio_sources::SystemSource{}}};
        // One speaker that is also the default. The default entry in the list then carries its
        // name, which is why tests expect both "系统默认 · Phones" and "Phones".
        catalog.outputs = {DeviceEntry{"phones", "Phones", "phones", 48000}};
        catalog.default_output_id = "phones";
        return catalog;
    }

    // The refresh logs to standard error. Capturing it keeps the test output readable and returns
    // the text for those tests that check the raw error, which the window does not show.
    std::string refresh() {
        ::testing::internal::CaptureStderr();
        refresh_audio_devices(*window, state);
        return ::testing::internal::GetCapturedStderr();
    }

    // The window as it is after the user pressed start and the start waits for fresh device lists.
    // The key equals the fixture's fingerprint, so the next good lists let the start go ahead.
    void arm_preparation() {
        window->set_signed_in(true);
        window->set_audio_preparation_pending(true);
        window->set_audio_preparation_waiting(true);
        window->set_audio_setup_busy(true);
        window->set_prepared_route_key("fp-1");
    }

    std::shared_ptr<MainWindow> window = MainWindow::create_headless();
    DeviceRefreshState state;
    FakeThreads fake;
    std::vector<CatalogReply> replies;
    int requests = 0;
    int endpoint_listings = 0;
    int toggles = 0;
    int toggles_inside_borrow = 0;
};

TEST_F(DeviceRefreshTest, QuietTicksListNothing) {
    // Called directly and not through refresh(), as there is nothing to log. With no reply
    // waiting, a hundred ticks must neither ask for a catalog nor list the endpoints, which keeps
    // the frequent timer cheap.
    for (int i = 0; i < 100; ++i) refresh_audio_devices(*window, state);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(endpoint_listings, 0);
    EXPECT_TRUE(fake.microphone_requests.empty());
}

TEST_F(DeviceRefreshTest, TheRouteCheckRunsOnTheSharedRecordOnlyWhileNothingRuns) {
    // The check edits the shared record under its lock, as the route installation does.
    state.check_routes = [](Settings& settings, const AudioDriverDetection&) -> std::optional<std::string> {
        // Leaves a mark in the record and returns a text, so both effects can be checked: the edit
        // reaches the shared settings and not a copy, and the returned text becomes the notice.
        settings.windows_audio.speak_capture_id = "checked";
        return std::string("Virtual cable routes are not installed");
    };
    const struct {
        const char* busy;
        bool checked;
    } cases[] = {{nullptr, true}, {"translating", false}, {"venue_running", false}, {"audio_setup_busy", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busy ? c.busy : "idle");
        // The notice and the mark are cleared before each case, because the idle case leaves both
        // behind and the busy cases have to show that neither comes back.
        window->set_notice_text("");
        state.settings->lock().value()->windows_audio.speak_capture_id.clear();
        // The busy flags are set by property name, which lets one loop serve them all. Each is
        // lowered again at the end of its case, so only one is up at a time.
        if (c.busy) ui::WindowAccess::write(*window, *ui::find_property(c.busy), true);
        replies.push_back(CatalogReply{1, catalog_with_microphones({device("m1", "Mic 1")})});
        refresh();
        EXPECT_EQ(test::text_of(*window, "notice_text") == "Virtual cable routes are not installed", c.checked);
        EXPECT_EQ(state.settings->lock().value()->windows_audio.speak_capture_id == "checked", c.checked);
        if (c.busy) ui::WindowAccess::write(*window, *ui::find_property(c.busy), false);
    }
}

TEST_F(DeviceRefreshTest, FailedCatalogKeepsTheListsAndCancelsThePreparation) {
    arm_preparation();
    window->set_audio_devices_refreshing(true);
    window->set_device_detection_requested(true);
    // The reply carries an error text instead of a catalog. The log keeps that text with the
    // request number, while the notice and both result texts use the window's own wording.
    replies.push_back(CatalogReply{3, std::string("device enumeration failed")});
    const std::string log = refresh();
    EXPECT_THAT(log, HasSubstr("ORVANE_CATALOG failed request=3 error=device enumeration failed\n"));
    EXPECT_EQ(test::text_of(*window, "notice_text"), "刷新音频来源失败，保留原选择：无法读取音频设备");
    EXPECT_EQ(window->get_hifi_cable_test_result_text(), "无法读取音频设备");
    EXPECT_EQ(test::text_of(*window, "audio_devices_status_text"), "检测失败: 无法读取音频设备");
    EXPECT_FALSE(window->get_audio_devices_refreshing());
    EXPECT_FALSE(window->get_audio_preparation_pending());
    EXPECT_FALSE(window->get_audio_preparation_waiting());
    // The two microphones from the fixture are still listed: a failed answer says nothing about
    // the devices. The waiting start is given up instead of being left pending, and no session
    // begins.
    EXPECT_EQ(state.choices->borrow()->microphones.size(), 2U);
    EXPECT_EQ(toggles, 0);
}

// With the sound server away the microphone row kept naming the microphone, and every failed
// refresh replaced the outage's notice with "刷新音频来源失败…: Cannot enumerate Windows audio
// driver identities". The rows then read the device's id ("设备未连接 · m1") where they had named
// it: they keep the name it was listed under.
TEST_F(DeviceRefreshTest, WhileTheSoundServerIsAwayTheRowsReadNotConnectedAndItsNoticeStays) {
    bool away = false;
    state.sound_server_away = [&away] { return away; };
    // The output is stored as a named device, so the lists have a choice to preserve when it
    // disappears. The first refresh also teaches the rows the names "Mic 1" and "Phones", which
    // are shown later when the devices are gone.
    state.settings->lock().value()->listen_output = "uid:phones";
    replies.push_back(CatalogReply{1, catalog_with_microphones({device("m1", "Mic 1")})});
    refresh();
    ASSERT_EQ(test::text_of(*window, "microphone_name"), "输入 Mic 1");
    ASSERT_THAT(test::texts_of(*window, "translation_outputs"), ElementsAre("系统默认 · Phones", "Phones"));
    // The outage's notice, as the route watch posts it.
    window->post_notice(ui::NoticeOwner::sound_server, "声音服务不可用，恢复后会自动重新连接");

    // The preparation is armed on top of the outage, so this one failed reply has two things to
    // answer: how the rows look and what becomes of the start that was waiting.
    away = true;
    arm_preparation();
    replies.push_back(CatalogReply{2, std::string("Cannot enumerate Windows audio driver identities")});
    const std::string log = refresh();
    EXPECT_THAT(log, HasSubstr("error=Cannot enumerate Windows audio driver identities\n"));
    EXPECT_EQ(test::text_of(*window, "microphone_name"), "输入 设备未连接 · Mic 1");
    EXPECT_THAT(test::texts_of(*window, "microphones"), ElementsAre("关闭", "设备未连接 · Mic 1"));
    EXPECT_THAT(test::texts_of(*window, "translation_outputs"), ElementsAre("系统默认（未找到扬声器）", "设备未连接 · Phones"));
    // The choice stays on entry 1, the disconnected Phones, and does not fall back to the default.
    // The speech then returns to the same device after the outage without the user choosing again.
    EXPECT_EQ(test::number_of(*window, "translation_output_index"), 1);
    {
        // The borrow sits in its own block and ends before the next refresh, which has to borrow
        // the choices itself.
        const auto shown = state.choices->borrow();
        ASSERT_EQ(shown->microphones.size(), 2U);
        EXPECT_EQ(shown->microphone_index, 1U);
        EXPECT_EQ(workers::capture_source_key(shown->microphone()), "uid:m1");
        EXPECT_EQ(shown->translation_output().value, "uid:phones");
    }
    EXPECT_FALSE(window->get_microphone_ready());
    // A start that waited for the lists is refused, saying why.
    EXPECT_EQ(test::text_of(*window, "notice_text"), "声音服务不可用，恢复前无法开始翻译");
    EXPECT_EQ(window->get_status_text(), "无法开始：声音服务不可用");
    EXPECT_FALSE(window->get_audio_preparation_pending());
    EXPECT_EQ(toggles, 0);
    // The stored choice stays.
    EXPECT_EQ(state.settings->lock().value()->mic_source, "uid:m1");

    // Back: a refresh that still fails says so in the user's terms, and the next lists take it
    // down again. (The route watch takes the outage's notice down as the server returns.)
    away = false;
    window->withdraw_notice(ui::NoticeOwner::sound_server);
    // The same failed reply as before, but with the server back. No outage explains it any more,
    // so the refresh may now show its own failure notice.
    replies.push_back(CatalogReply{3, std::string("Cannot enumerate Windows audio driver identities")});
    refresh();
    EXPECT_EQ(test::text_of(*window, "notice_text"), "刷新音频来源失败，保留原选择：无法读取音频设备");
    // Lists read while the devices come back one by one: those not back yet keep their names.
    replies.push_back(CatalogReply{4, catalog_with_microphones({device("m2", "Mic 2")})});
    refresh();
    EXPECT_EQ(test::text_of(*window, "notice_text"), "");
    EXPECT_EQ(test::text_of(*window, "microphone_name"), "输入 设备未连接 · Mic 1");
    EXPECT_FALSE(window->get_microphone_ready());
    {
        // Phones is the stored output but not among the listed ones. It is added after the listed
        // entries under its remembered name, while the default entry follows whatever is the
        // default now, here Desk.
        AudioCatalog without_phones = catalog_with_microphones({device("m1", "Mic 1")});
        without_phones.outputs = {DeviceEntry{"desk", "Desk", "desk", 48000}};
        without_phones.default_output_id = "desk";
        replies.push_back(CatalogReply{5, std::move(without_phones)});
    }
    refresh();
    EXPECT_THAT(test::texts_of(*window, "translation_outputs"), ElementsAre("系统默认 · Desk", "Desk", "设备未连接 · Phones"));
    replies.push_back(CatalogReply{6, catalog_with_microphones({device("m1", "Mic 1")})});
    refresh();
    EXPECT_EQ(test::text_of(*window, "notice_text"), "");
    EXPECT_EQ(test::text_of(*window, "microphone_name"), "输入 Mic 1");
    EXPECT_THAT(test::texts_of(*window, "translation_outputs"), ElementsAre("系统默认 · Phones", "Phones"));
    // Ready at once: a start right after the lists read must not be refused.
    EXPECT_TRUE(window->get_microphone_ready());
    EXPECT_TRUE(fake.microphone_requests.empty()) << "the microphone's key never changed";
}

TEST_F(DeviceRefreshTest, MissingStoredMicrophoneStaysVisible) {
    // This id was never in any list, so there is no name to remember and the row falls back to the
    // id, "gone". Compare the outage test, where the device had been listed before.
    state.settings->lock().value()->mic_source = "uid:gone";
    replies.push_back(CatalogReply{4, catalog_with_microphones({device("m2", "Mic 2")})});
    const std::string log = refresh();
    EXPECT_THAT(log, HasSubstr("ORVANE_CATALOG applied request=4\n"));
    EXPECT_THAT(test::texts_of(*window, "microphones"), ElementsAre("关闭", "Mic 2", "设备未连接 · gone"));
    // The entries are off, Mic 2 and then the placeholder, so the choice is index 2. It does not
    // move to Mic 2 by itself: another microphone is used only when the user picks it.
    EXPECT_EQ(test::number_of(*window, "microphone_index"), 2);
    EXPECT_EQ(test::text_of(*window, "microphone_name"), "输入 设备未连接 · gone");
    EXPECT_FALSE(window->get_microphone_ready());
    // The key changed from "uid:m1" to "uid:gone", so the follower has to be told, and it is told
    // to hold no microphone.
    EXPECT_THAT(fake.microphone_requests, ElementsAre(std::nullopt));
    EXPECT_THAT(test::texts_of(*window, "translation_outputs"), ElementsAre("系统默认 · Phones", "Phones"));
    EXPECT_EQ(window->get_status_text(), "音频设备已刷新");
}

TEST_F(DeviceRefreshTest, UnchangedMicrophoneKeepsItsReadiness) {
    // The same microphone as already chosen. The key is what decides: with no change the follower
    // is left alone and the ready flag survives, so new lists do not interrupt a working
    // microphone.
    replies.push_back(CatalogReply{5, catalog_with_microphones({device("m1", "Mic 1")})});
    refresh();
    EXPECT_TRUE(state.choices->borrow()->microphone_ready);
    EXPECT_TRUE(fake.microphone_requests.empty());
}

// The chosen microphone is gone from the new lists: it stays the choice, shown as not
// connected, and is not ready at once (a start before the next device check would otherwise
// wait for it for ever).
TEST_F(DeviceRefreshTest, TheChosenMicrophoneGoneFromTheListsIsNotReady) {
    window->set_virtual_devices_missing(false);
    replies.push_back(CatalogReply{7, catalog_with_microphones({device("m2", "Mic 2")})});
    refresh();
    // Named as it was listed, not by its id.
    EXPECT_EQ(test::text_of(*window, "microphone_name"), "输入 设备未连接 · Mic 1");
    EXPECT_FALSE(state.choices->borrow()->microphone_ready);
    EXPECT_FALSE(state.choices->borrow()->speak_ready());
    EXPECT_TRUE(fake.microphone_requests.empty());
}

TEST_F(DeviceRefreshTest, ChangedMicrophoneWhileTranslatingConnectsIt) {
    window->set_translating(true);
    // The choice changes from m1 to m2 and both are connected. As a session is running, the
    // follower is asked for the new microphone at once, and it is not ready until the follower
    // reports that it runs.
    state.settings->lock().value()->mic_source = "uid:m2";
    replies.push_back(CatalogReply{6, catalog_with_microphones({device("m1", "Mic 1"), device("m2", "Mic 2")})});
    refresh();
    EXPECT_THAT(fake.microphone_requests, ElementsAre(std::optional<std::string>("uid:m2")));
    EXPECT_FALSE(window->get_microphone_ready());
    EXPECT_EQ(window->get_status_text(), "正在连接所选麦克风");
}

TEST_F(DeviceRefreshTest, WaitingPreparationStartsTheSession) {
    arm_preparation();
    // Good lists, a ready microphone and a matching fingerprint. The refresh marks the window as
    // translating, raises the start once after its borrow has ended, and clears the waiting and
    // busy states.
    replies.push_back(CatalogReply{7, catalog_with_microphones({device("m1", "Mic 1")})});
    refresh();
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(toggles_inside_borrow, 0);
    EXPECT_TRUE(window->get_translating());
    EXPECT_EQ(window->get_status_text(), "正在连接");
    EXPECT_FALSE(window->get_audio_preparation_pending());
    EXPECT_FALSE(window->get_audio_setup_busy());
}

TEST_F(DeviceRefreshTest, WaitingPreparationWithChangedSettingsAsksToStartAgain) {
    arm_preparation();
    // The start was prepared under "fp-0", but the settings now give "fp-1". Starting would use
    // routes the user did not prepare, so the start is dropped and the user is asked to press
    // again.
    window->set_prepared_route_key("fp-0");
    window->set_english_ui(true);
    replies.push_back(CatalogReply{8, catalog_with_microphones({device("m1", "Mic 1")})});
    refresh();
    EXPECT_EQ(toggles, 0);
    EXPECT_FALSE(window->get_translating());
    EXPECT_EQ(window->get_status_text(), "Audio settings changed; start again");
}

// The install's refreshes interleave: the installer applies its own detection on its thread,
// and the device list the window asked for before (its detection taken before the cables were
// all there) can be applied after it. Whatever the order, the refresh that sees both cables
// ready names the meeting bus as the meeting apps' speaker.
TEST_F(DeviceRefreshTest, TheMeetingSpeakerIsTheMeetingBusWhateverOrderTheInstallsRefreshesRunIn) {
    const AudioDriverDetection ready = test::ready_detection();
    // Four snapshots of an installation: nothing there, the Speak cable alone, the meeting bus
    // present but not yet ready, and all ready. Each is built from another so that they differ
    // only in the parts set here.
    AudioDriverDetection nothing;
    nothing.vb_cable = CableDriverStatus::not_installed();
    nothing.hifi_cable = CableDriverStatus::not_installed();
    AudioDriverDetection speak_cable = ready;
    speak_cable.routes.listen_render_id.clear();
    speak_cable.routes.listen_capture_id.clear();
    speak_cable.hifi_cable = CableDriverStatus::not_installed();
    AudioDriverDetection bus_without_capture = speak_cable;
    bus_without_capture.hifi_cable = CableDriverStatus::not_ready();

    const SaveSettings save = [](const Settings&) -> Status<IoError> { return {}; };
    // The real route installation, with a save that always succeeds, so the refresh and the
    // installer's step below change the settings by the same code. An error becomes the text of
    // the check.
    state.check_routes = [save](Settings& settings, const AudioDriverDetection& detected) -> std::optional<std::string> {
        if (auto installed = install_windows_audio_routes(settings, detected, save); !installed) return installed.error();
        return std::nullopt;
    };
    // Maps the endpoint ids in the routes to the names people see. The label for the meeting app's
    // microphone is found through the id that ends in .capture, and it is the name that is shown.
    state.endpoints = [] {
        return std::vector<AudioEndpoint>{{"OrvaneVirtualMic.capture", "OrvaneVirtualMic"},
                                          {"OrvaneMeetingBus", "OrvaneMeetingBus"}};
    };
    // One step of the install: the installer's detection, or a device list the window applies.
    struct Step {
        // True runs the installer's own detection on the shared settings, without a reply from the
        // catalog. False queues a device list with this detection in it and applies it through the
        // window's refresh.
        bool installer;
        AudioDriverDetection detected;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"in order", {{false, nothing}, {true, ready}, {false, ready}}},
        {"a list from before the install after the installer's detection", {{true, ready}, {false, nothing}, {false, ready}}},
        {"a list with the Speak cable alone after the installer's detection",
         {{true, ready}, {false, speak_cable}, {false, ready}}},
        {"a list with the meeting bus still without its capture end",
         {{false, speak_cable}, {true, ready}, {false, bus_without_capture}, {false, ready}}},
    };
    std::uint64_t request = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *state.settings->lock().value() = Settings{};
        // The settings and the window both start empty in each case, so a label left by the case
        // before cannot pass for a result of this one.
        window->set_listen_via_meeting_bus(false);
        window->set_meeting_speaker_label("");
        for (const auto& step : c.steps) {
            if (step.installer) {
                ASSERT_TRUE(refresh_cable_detection(state.settings, save, [&step] {
                    return Result<AudioDriverDetection, std::string>(step.detected);
                }));
                continue;
            }
            AudioCatalog catalog = catalog_with_microphones({device("m1", "Mic 1")});
            catalog.detection = step.detected;
            replies.push_back(CatalogReply{++request, std::move(catalog)});
            refresh();
        }
        // Each sequence ends with a list that sees both cables ready, so the result has to be the
        // same for all: both labels, the listen route over the bus, and the bus stored as the
        // listen source.
        EXPECT_EQ(test::text_of(*window, "meeting_speaker_label"), "OrvaneMeetingBus");
        EXPECT_EQ(test::text_of(*window, "meeting_microphone_label"), "OrvaneVirtualMic");
        EXPECT_TRUE(window->get_listen_via_meeting_bus());
        EXPECT_TRUE(window->get_hifi_cable_ready());
        EXPECT_EQ(state.settings->lock().value()->listen_source, "meeting-bus");
    }
    // The routes are set for the whole process and not for this fixture. They are emptied here, or
    // tests that run later in the same process would find cables configured.
    ASSERT_TRUE(set_windows_audio_routes({}));
}

// The "I hear" list on the cable layer's in-memory devices, with both cable pairs installed as
// routes: start-up and a device refresh offer the meeting bus by one rule (the Listen cable
// resolves), list it in the same place and select the same entry.
class MeetingBusOfferTest : public test::CableLayerTest {
protected:
    // The list the window shows right after start-up, from start-up's own steps.
    std::vector<std::string> shown_at_startup(std::string_view listen_source, bool& listed, std::size_t& index) {
        test::StderrCapture quiet;  // the host is missing: "ORVANE_SOURCES …" and the fixed entries
        // Runs start-up's own listing, so the test compares the real rule and not a copy of it.
        // Because the host is missing, no single applications are listed and the result is the
        // same on any machine.
        const startup::ListenSources sources = startup::list_listen_sources("/nonexistent/orvane-audio-host", listen_source);
        AudioDeviceChoices choices;
        // The other two lists get one entry each, so that the window has something to show for
        // them. Only the listen list is compared.
        choices.microphones = {CaptureSourceSelector{}};
        choices.translation_outputs = {OutputDeviceChoice{"default", "系统默认"}};
        choices.listen_sources = sources.sources;
        choices.listen_source_index = sources.index;
        choices.meeting_bus_listed = sources.meeting_bus_listed;
        const auto window = MainWindow::create_headless();
        show_audio_devices_in_ui(*window, choices);
        listed = sources.meeting_bus_listed;
        index = static_cast<std::size_t>(test::number_of(*window, "listen_source_index"));
        return test::texts_of(*window, "listen_sources");
    }

    // The list the window shows after a refresh whose catalog lists no process, as the host's
    // missing list at start-up.
    std::vector<std::string> shown_after_refresh(std::string_view listen_source, bool& listed, std::size_t& index) {
        // The starting lists leave the meeting bus out, so if it is offered afterwards the refresh
        // has put it there and it is not left over from before.
        AudioDeviceChoices initial;
        initial.microphones = {CaptureSourceSelector{}};
        initial.listen_sources = {AudioSource{}, AudioSource{audio_sources::SystemSource{}}};
        initial.translation_outputs = {OutputDeviceChoice{"default", "系统默认"}};
        DeviceRefreshState state;
        state.choices = std::make_shared<UiCell<AudioDeviceChoices>>(std::move(initial));
        Settings settings;
        settings.listen_source = std::string(listen_source);
        settings.windows_audio = cable_routes();
        state.settings = std::make_shared<Guarded<Settings>>(settings);
        // The real check against the in-memory devices, the same devices that start-up sees. With
        // a fixed answer here the two paths could agree without following one rule.
        state.listen_cable_available = [] { return listen_cable_available(); };
        AudioCatalog catalog;
        catalog.listen_sources = workers::build_audio_source_list({}, 1, false);
        std::vector<CatalogReply> replies;
        replies.push_back(CatalogReply{1, std::move(catalog)});
        // Gives the one reply once and then nothing. The threads and the endpoint listing are left
        // unset, so this refresh deals with the lists alone.
        state.catalog.take_latest = [&replies]() -> std::optional<CatalogReply> {
            if (replies.empty()) return std::nullopt;
            CatalogReply reply = std::move(replies.back());
            replies.pop_back();
            return reply;
        };
        const auto window = MainWindow::create_headless();
        test::StderrCapture quiet;  // "ORVANE_CATALOG applied request=1"
        refresh_audio_devices(*window, state);
        listed = state.choices->borrow()->meeting_bus_listed;
        index = static_cast<std::size_t>(test::number_of(*window, "listen_source_index"));
        return test::texts_of(*window, "listen_sources");
    }
};

TEST_F(MeetingBusOfferTest, StartUpAndARefreshOfferTheMeetingSpeakerByTheSameRule) {
    const std::vector<MemoryDevice> speak_outputs{test::memory_device("OrvaneVirtualMic", "OrvaneVirtualMic (Orvane output)")};
    const std::vector<MemoryDevice> speak_inputs{test::memory_device("OrvaneVirtualMic.capture", "OrvaneVirtualMic")};
    const std::vector<MemoryDevice> listen_outputs{test::memory_device("OrvaneMeetingBus", "OrvaneMeetingBus")};
    const std::vector<MemoryDevice> listen_inputs{
        test::memory_device("OrvaneMeetingBus.capture", "OrvaneMeetingBus (Orvane input)")};
    // Takes the first list by value and appends to that copy, so the lists for single cables stay
    // unchanged for the cases that use them alone.
    const auto both = [](std::vector<MemoryDevice> a, const std::vector<MemoryDevice>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> offered{"关闭", "会议扬声器 · Hi-Fi Cable（推荐）", "系统声音（所有应用）"};
    // A stored meeting bus that is not offered stays visible at the end, as not ready.
    const std::vector<std::string> not_offered{"关闭", "系统声音（所有应用）", "会议扬声器 · Hi-Fi Cable（未就绪）"};
    const struct {
        const char* name;
        std::vector<MemoryDevice> outputs;
        std::vector<MemoryDevice> inputs;
        bool listed;
    } cases[] = {
        {"both cables", both(speak_outputs, listen_outputs), both(speak_inputs, listen_inputs), true},
        {"only the Listen cable", listen_outputs, listen_inputs, true},
        {"only the Speak cable", speak_outputs, speak_inputs, false},
        {"no cable", {}, {}, false},
    };
    // The routes name both cable pairs in all cases. Only the devices change, so what decides is
    // whether the configured Listen cable can be found and not whether it is configured.
    ASSERT_TRUE(set_windows_audio_routes(cable_routes()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memory->set_devices(StreamDirection::Output, c.outputs);
        memory->set_devices(StreamDirection::Input, c.inputs);
        // Both flags start as the opposite of what is expected, so a path that never wrote its
        // result would fail instead of passing by chance.
        bool startup_listed = !c.listed;
        bool refresh_listed = !c.listed;
        std::size_t startup_index = 0;
        std::size_t refresh_index = 0;
        const auto at_startup = shown_at_startup("meeting-bus", startup_listed, startup_index);
        const auto after_refresh = shown_after_refresh("meeting-bus", refresh_listed, refresh_index);
        EXPECT_EQ(startup_listed, c.listed);
        EXPECT_EQ(refresh_listed, c.listed);
        EXPECT_EQ(at_startup, c.listed ? offered : not_offered);
        // The second path is compared with the first and not with a list of its own, since the
        // point is that they agree. The index is compared too: an equal list with another entry
        // selected would still change the choice on the first refresh.
        EXPECT_EQ(after_refresh, at_startup);
        EXPECT_EQ(refresh_index, startup_index);
        // Offered, the bus is at index 1; as a placeholder it is last, at index 2. Both labels
        // begin alike, so this checks that the selected entry is the bus wherever it is placed.
        EXPECT_EQ(at_startup.at(startup_index).starts_with("会议扬声器"), true);

        // Another stored choice: the same list without a placeholder, on both paths.
        const auto system_at_startup = shown_at_startup("system", startup_listed, startup_index);
        EXPECT_EQ(shown_after_refresh("system", refresh_listed, refresh_index), system_at_startup);
        // With system sound stored, a bus that is not offered needs no placeholder, since nobody
        // chose it. The list then has 3 entries with the Listen cable and 2 without it.
        EXPECT_EQ(system_at_startup.size(), c.listed ? 3U : 2U);
        EXPECT_EQ(refresh_index, startup_index);
    }
}

}  // namespace
}  // namespace orvane
