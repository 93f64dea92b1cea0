// The followers over the in-memory audio library and driver tree: the pattern's rules without
// a sound server.
#include <gtest/gtest.h>

#include <future>

#include "cables_test_support.hpp"
#include "devices/meeting_bus_follower.hpp"
#include "devices/microphone_follower.hpp"
#include "devices/virtual_mic_follower.hpp"

namespace orvane::devices {
namespace {

using namespace std::chrono_literals;
using test::EndpointKind;
using test::memory_device;
using test::StderrCapture;
using test::wait_until;

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa". The log lines counted here end in a newline and cannot overlap.
std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// SetUp fills the driver tree and the routes but leaves the audio library's device lists to each
// test, so a test can begin with an endpoint absent. The tree and the lists are separate, and a
// test that unplugs a cable has to change both.
class Followers : public test::CableLayerTest {
protected:
    void SetUp() override {
        CableLayerTest::SetUp();
        add_cables_to_tree();
        ASSERT_TRUE(set_windows_audio_routes(cable_routes()));
    }
    void present_cables() {
        memory->set_devices(StreamDirection::Output, cable_outputs());
        memory->set_devices(StreamDirection::Input, cable_inputs());
    }
};

TEST_F(Followers, TheVirtualMicrophoneOpensOnceItsEndpointComesBack) {
    // Another output is present on purpose: the follower has to report its configured endpoint as
    // unavailable instead of opening the speakers.
    memory->set_devices(StreamDirection::Output, {memory_device("speakers", "Speakers")});
    memory->set_devices(StreamDirection::Input, cable_inputs());
    StderrCapture err;
    auto follower = spawn_virtual_mic_follower(PlaybackQueue::create(48000));
    ASSERT_TRUE(follower) << follower.error();
    auto status = read_virtual_mic_status(*follower);
    EXPECT_FALSE(status.ready);
    EXPECT_EQ(status.error, "configured Output endpoint OrvaneVirtualMic is unavailable");
    // The spawn returns after the first attempt, so its failure is already published as version 1
    // and can be read without waiting.
    EXPECT_EQ(status.version, 1u);

    present_cables();
    ASSERT_TRUE(wait_until([&] { return read_virtual_mic_status(*follower).ready; }));
    status = read_virtual_mic_status(*follower);
    EXPECT_EQ(status.rate, 48000u);
    // The version counts changes of the status, not attempts: 1 is the failure, 2 the open, and
    // the equal failures between them add nothing.
    EXPECT_EQ(status.version, 2u);
    err.restore();
    const std::string text = err.text();
    // Repeated identical failures were logged once.
    EXPECT_EQ(count_of(text, "ORVANE_VIRTUAL_MIC ready=false rate=0 error=Some(\"configured Output endpoint "
                             "OrvaneVirtualMic is unavailable\")\n"),
              1u)
        << text;
    EXPECT_NE(text.find("ORVANE_VIRTUAL_MIC ready=true rate=48000 error=None\n"), std::string::npos) << text;
}

TEST_F(Followers, ALostVirtualMicrophonePassesThroughTheLossMessage) {
    present_cables();
    auto queue = PlaybackQueue::create(48000);
    auto follower = spawn_virtual_mic_follower(queue);
    ASSERT_TRUE(follower) << follower.error();
    ASSERT_TRUE(read_virtual_mic_status(*follower).ready);
    StderrCapture err;
    // The list changes before the tree. A follower that reacts to the removal and reopens then
    // finds only the speakers; in the other order it could open the cable once more from the old
    // list, and the counts below would be off.
    memory->set_devices(StreamDirection::Output, {memory_device("speakers", "Speakers")});
    tree->remove_endpoint("OrvaneVirtualMic");
    ASSERT_TRUE(err.wait_for("is unavailable\")\n"));
    err.restore();
    const auto status = read_virtual_mic_status(*follower);
    EXPECT_EQ(status.reconnects, 1u);
    // Version 1 is the first open, 2 the loss and 3 the reopen that found no endpoint.
    EXPECT_EQ(status.version, 3u);
    const std::string lost = "ORVANE_VIRTUAL_MIC ready=false rate=0 error=Some(\"virtual microphone endpoint lost; "
                             "reconnecting\")\n";
    const std::string missing = "ORVANE_VIRTUAL_MIC ready=false rate=0 error=Some(\"configured Output endpoint "
                                "OrvaneVirtualMic is unavailable\")\n";
    EXPECT_LT(err.text().find(lost), err.text().find(missing)) << err.text();
    EXPECT_FALSE(queue->output_format()) << "the queue forgot its output";
}

TEST_F(Followers, DroppingAFollowerWakesItsParkedThread) {
    // With no output at all the follower is waiting between attempts, so stop has to wake a
    // sleeping thread. A wake that got lost would hold up this test for as long as the thread
    // sleeps.
    memory->set_devices(StreamDirection::Output, {});
    auto follower = spawn_virtual_mic_follower(PlaybackQueue::create(48000));
    ASSERT_TRUE(follower) << follower.error();
    follower->stop();
    follower->stop();  // idempotent
}

TEST_F(Followers, TheMeetingBusFollowerMovesTheGenerationOnEveryLossAndStop) {
    present_cables();
    BusReopenContext context;
    context.target = std::make_shared<BusTarget>();
    // These are shared pointers taken from the context before the spawn, so the test reads the
    // follower's own counter and flag, also after it has stopped.
    auto generation = context.capture_generation;
    auto stopped = context.stopped;
    auto follower = spawn_meeting_bus_follower(context);
    ASSERT_TRUE(follower) << follower.error();
    auto status = read_meeting_bus_status(*follower);
    EXPECT_TRUE(status.ready);
    EXPECT_EQ(generation->load(), 1u);

    StderrCapture err;
    memory->set_devices(StreamDirection::Input, {});
    tree->remove_endpoint("OrvaneMeetingBus.capture");
    ASSERT_TRUE(err.wait_for("ORVANE_MEETING_BUS ready=false error=Some(\"configured Input endpoint "
                             "OrvaneMeetingBus.capture is unavailable\")\n"));
    err.restore();
    EXPECT_NE(err.text().find("ORVANE_MEETING_BUS ready=false error=Some(\"meeting bus endpoint lost; reconnecting\")\n"),
              std::string::npos)
        << err.text();
    status = read_meeting_bus_status(*follower);
    EXPECT_EQ(status.reconnects, 1u);
    // The loss and the failed reopen each took a generation (and every later attempt takes one).
    EXPECT_GE(generation->load(), 3u);
    // Generation 1 belonged to the first capture, so whatever still carries that number is out of
    // date after the loss.
    EXPECT_FALSE(capture_generation_is_current(*stopped, *generation, 1));
    // Later attempts keep raising the counter, and one may fall between this read and the stop.
    // The check therefore asks for a greater value, not for exactly one more.
    const auto before_stop = generation->load();
    follower->stop();
    EXPECT_GT(generation->load(), before_stop);
    EXPECT_TRUE(stopped->load());
}

// Two microphones join the cable inputs here. set_devices replaces the whole list for a direction,
// so the cables are listed again with them and this call has to come after present_cables.
class MicrophoneFollowing : public Followers {
protected:
    void SetUp() override {
        Followers::SetUp();
        present_cables();
        auto inputs = cable_inputs();
        inputs.push_back(memory_device("mic", "Test Microphone"));
        inputs.push_back(memory_device("mic2", "Second Microphone"));
        memory->set_devices(StreamDirection::Input, inputs);
    }
    std::shared_ptr<CaptureSender> sender = CaptureSender::create(64);
};

TEST_F(MicrophoneFollowing, ARequestSelectsAndTheSameRequestChangesNothing) {
    auto follower = spawn_microphone_follower(std::nullopt, sender);
    ASSERT_TRUE(follower) << follower.error();
    auto status = read_microphone_status(*follower);
    // Having nothing selected is an ordinary state: the follower starts, reports not ready and
    // waits for a request.
    EXPECT_EQ(status.selected, std::nullopt);
    EXPECT_FALSE(status.ready);

    StderrCapture err;
    auto g = follower->request("uid:mic");
    ASSERT_TRUE(g) << g.error();
    // request answers with the generation of the selection in force. It starts at 0, the first new
    // selection makes it 1, and repeating that selection below gets 1 again.
    EXPECT_EQ(*g, 1u);
    ASSERT_TRUE(wait_until([&] { return read_microphone_status(*follower).ready; }));
    err.restore();
    EXPECT_NE(err.text().find("ORVANE_MIC_SELECT selection=1 selected=Some(\"uid:mic\")\n"), std::string::npos);
    EXPECT_NE(err.text().find("ORVANE_MIC_STATE selected=Some(\"uid:mic\") ready=true error=None\n"), std::string::npos)
        << err.text();
    const auto streams = memory->streams().size();
    EXPECT_EQ(*follower->request("uid:mic"), 1u);
    // The follower's thread acts after request has returned, so a reopen that must not happen can
    // only be ruled out by giving it time to appear.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(memory->streams().size(), streams) << "no reopen";
}

TEST_F(MicrophoneFollowing, AFailingSelectionIsKeptAndNotRestartedByTheSameRequest) {
    // A selection that cannot be opened does not fail the spawn. It is kept with its error, and
    // since it came with the spawn and not through a request, the generation stays 0.
    auto follower = spawn_microphone_follower("uid:gone", sender);
    ASSERT_TRUE(follower) << follower.error();
    auto status = read_microphone_status(*follower);
    EXPECT_EQ(status.error, "speak input unavailable: gone");
    EXPECT_EQ(status.generation, 0u);
    const auto version = status.version;
    EXPECT_EQ(*follower->request("uid:gone"), 0u);
    // An unchanged version shows that the repeated request published no new status, not even a
    // passing one without the error.
    EXPECT_EQ(read_microphone_status(*follower).version, version);
}

TEST_F(MicrophoneFollowing, TwoQuickRequestsOpenOnlyTheSecond) {
    auto follower = spawn_microphone_follower(std::nullopt, sender);
    ASSERT_TRUE(follower);
    // The controller holds the first listing until both requests are made, wherever the thread
    // is with the first one by then.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> armed{true};
    // The hook is set after the spawn, so a listing made in the follower's first pass cannot be
    // the one held. exchange lets only the first caller wait; later listings run through at once.
    // The wait has a limit so that a test that never releases it fails with a message instead of
    // hanging.
    memory->on_enumerate([&armed, released] {
        if (armed.exchange(false) && released.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "gave up after 30 s waiting for the test to release the held enumeration";
        }
    });
    StderrCapture err;
    ASSERT_TRUE(follower->request("uid:mic"));
    ASSERT_TRUE(follower->request("uid:mic2"));
    release.set_value();
    ASSERT_TRUE(wait_until([&] { return read_microphone_status(*follower).ready; }));
    err.restore();
    const auto status = read_microphone_status(*follower);
    EXPECT_EQ(status.selected, "uid:mic2");
    // Both requests count, so the generation is 2 although only the second microphone was opened.
    EXPECT_EQ(status.generation, 2u);
    // The text stops before the ready field, so it rules out any state line for the first
    // microphone, failed or ready.
    EXPECT_EQ(err.text().find("ORVANE_MIC_STATE selected=Some(\"uid:mic\")"), std::string::npos) << err.text();
}

TEST_F(MicrophoneFollowing, OffClosesTheCapture) {
    auto follower = spawn_microphone_follower("uid:mic", sender);
    ASSERT_TRUE(follower);
    ASSERT_TRUE(read_microphone_status(*follower).ready);
    // The stream is kept before the request so that the wait below watches this very capture.
    const auto stream = memory->last_stream();
    ASSERT_TRUE(follower->request(std::nullopt));
    ASSERT_TRUE(wait_until([&] { return stream->destroyed(); }));
    const auto status = read_microphone_status(*follower);
    EXPECT_EQ(status.selected, std::nullopt);
    EXPECT_EQ(status.error, std::nullopt);
    EXPECT_FALSE(status.ready);
}

TEST_F(MicrophoneFollowing, AnUnpluggedMicrophoneIsReportedAndReopened) {
    auto follower = spawn_microphone_follower("uid:mic", sender);
    ASSERT_TRUE(follower);
    ASSERT_TRUE(read_microphone_status(*follower).ready);
    StderrCapture err;
    // The microphone enters the tree only so that its removal is an event the follower can notice.
    // It stays in the library's input list, so the reopen succeeds.
    tree->add_endpoint("mic", EndpointKind::Capture, std::nullopt);
    tree->remove_endpoint("mic");
    ASSERT_TRUE(err.wait_for("ORVANE_MIC_STATE selected=Some(\"uid:mic\") ready=true error=None\n"));
    err.restore();
    EXPECT_NE(err.text().find("ORVANE_MIC_STATE selected=Some(\"uid:mic\") ready=false error=Some(\"selected "
                              "microphone interrupted; reconnecting\")\n"),
              std::string::npos)
        << err.text();
    EXPECT_EQ(read_microphone_status(*follower).reconnects, 1u);
}

TEST_F(MicrophoneFollowing, ChunksOfAnOlderSelectionAreRefusedOnceTheRequestRaisedTheCounter) {
    auto receiver = sender->renew();
    auto follower = spawn_microphone_follower("uid:mic", sender);
    ASSERT_TRUE(follower);
    ASSERT_TRUE(read_microphone_status(*follower).ready);
    auto stream = memory->last_stream();
    const std::vector<float> block(960 * 2, 0.1f);
    stream->capture(block);
    stream->capture(block);
    // At least one chunk has to be queued before the request, or the loop below would have nothing
    // to check.
    ASSERT_TRUE(wait_until([&] { return receiver.size() >= 1; }));
    // A new request raises the counter before anything else happens: blocks still on their way
    // from the old capture, and those already queued, no longer count.
    ASSERT_TRUE(follower->request("uid:mic2"));
    while (auto chunk = receiver.try_receive()) EXPECT_FALSE(chunk->sink.is_live());
}

TEST_F(MicrophoneFollowing, AStoppedFollowerAnswersClosed) {
    auto follower = spawn_microphone_follower(std::nullopt, sender);
    ASSERT_TRUE(follower);
    follower->stop();
    EXPECT_EQ(follower->request("uid:mic").error(), "microphone monitor closed");
}

}  // namespace
}  // namespace orvane::devices

namespace orvane::devices {
namespace {

// A thread body that returns or panics without sending its report must not leave the spawn
// waiting. Both give the same error, built from the second argument, while the first is the thread
// name that the panic line shows.
TEST(FollowerSpawn, AThreadThatEndsOrPanicsBeforeItsReportGivesTheInitializationText) {
    test::StderrCapture err;
    auto ended = spawn_follower_thread("orvane-test-follow", "virtual microphone monitor", [](StartupReport&) {});
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), "virtual microphone monitor exited during initialization");
    auto panicked = spawn_follower_thread("orvane-test-follow", "meeting bus monitor",
                                          [](StartupReport&) { panic("no device layer"); });
    ASSERT_FALSE(panicked);
    EXPECT_EQ(panicked.error(), "meeting bus monitor exited during initialization");
    // The thread logs its panic after the report was already given up for lost.
    EXPECT_TRUE(err.wait_for("ORVANE_PANIC thread=orvane-test-follow message=no device layer")) << err.text();
}

TEST(FollowerSpawn, ReturnsOnlyAfterTheFirstPassReported) {
    std::atomic<bool> first_pass_done{false};
    // The flag is set before the report is sent, so finding it true after the spawn has returned
    // shows that the spawn waited for the report.
    auto thread = spawn_follower_thread("orvane-test-follow", "output monitor", [&](StartupReport& report) {
        first_pass_done = true;
        report.send();
        report.send();  // once only
    });
    ASSERT_TRUE(thread);
    EXPECT_TRUE(first_pass_done.load());
    // The thread body refers to the local flag, so the thread is joined before the flag goes out
    // of scope.
    thread->join();
}

TEST(FollowerParking, AWakeWhileBusyEndsTheNextWaitAtOnce) {
    Parker parker;
    // The wake comes before the wait and has to be remembered. If it were lost, a follower woken
    // during a pass would sleep through a whole period first. The hour against the minute leaves
    // no doubt on a slow machine.
    parker.unpark();
    const auto before = std::chrono::steady_clock::now();
    parker.park_for(std::chrono::hours(1));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::minutes(1));
}

}  // namespace
}  // namespace orvane::devices
