// The cable layer on a private PulseAudio daemon per test, with the cables as the device model
// has them (null sink plus remap source) and test microphones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "cables_test_support.hpp"
#include "orvane/cables/cable_driver.hpp"
#include "orvane/cables/device_choices.hpp"
#include "orvane/cables/meeting_bus_capture.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/test/bounded_wait.hpp"

#include "orvane/platform/leak_checked.hpp"
#if defined(ORVANE_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace orvane {
namespace {

using namespace std::chrono_literals;
using fakes::CableSpec;
using fakes::PulseDaemon;
using platform::EndpointKind;
using test::wait_until;

class PulseCables : public test::PulseLayerTest {};

const platform::DriverTreeNode* node_named(const platform::DriverTreeSnapshot& tree, std::string_view id) {
    const auto at = tree.locate(id);
    return at ? &tree.nodes[*at] : nullptr;
}

TEST_F(PulseCables, TheDriverTreeShowsEachCableAsOneNodeWithItsEnds) {
    ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
    ASSERT_TRUE(daemon->add_cable(CableSpec::listen()));
    auto restart = CableSpec::listen();
    restart.sink = "Pending";
    restart.driver_node = "pending-node";
    restart.extra_properties = {"orvane.driver_status=need-restart"};
    ASSERT_TRUE(daemon->add_cable(restart));
    ASSERT_TRUE(daemon->add_microphone("TestMic", "Test Microphone"));

    auto snapshot = platform::system_driver_tree()->snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().text;
    const auto* speak = node_named(*snapshot, "ORVANE\\orvane-speak-cable");
    ASSERT_NE(speak, nullptr);
    EXPECT_EQ(speak->hardware_ids, std::vector<std::string>{"VBAudioVACWDM"});
    EXPECT_EQ(speak->status, platform::DriverNodeStatus{});
    EXPECT_FALSE(speak->parent);
    const auto* pending = node_named(*snapshot, "ORVANE\\pending-node");
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->status.need_restart);
    EXPECT_EQ(pending->status.problem, platform::kProblemNeedRestart);
    EXPECT_FALSE(pending->status.started);

    struct End {
        const char* name;
        EndpointKind kind;
        const char* parent;  // nullptr: none
    };
    const End ends[] = {
        {"OrvaneVirtualMic", EndpointKind::Render, "ORVANE\\orvane-speak-cable"},
        {"OrvaneVirtualMic.capture", EndpointKind::Capture, "ORVANE\\orvane-speak-cable"},
        {"OrvaneMeetingBus", EndpointKind::Render, "ORVANE\\orvane-listen-cable"},
        {"OrvaneMeetingBus.capture", EndpointKind::Capture, "ORVANE\\orvane-listen-cable"},
        {"OrvaneVirtualMic.monitor", EndpointKind::Capture, nullptr},
        {"TestMic.capture", EndpointKind::Capture, nullptr},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        const auto* node = node_named(*snapshot, end.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->endpoint, end.kind);
        if (end.parent == nullptr) {
            EXPECT_FALSE(node->parent);
        } else {
            ASSERT_TRUE(node->parent);
            EXPECT_EQ(snapshot->nodes[*node->parent].instance_id, end.parent);
        }
    }
    EXPECT_TRUE(snapshot->is_monitor("OrvaneMeetingBus.monitor"));
    EXPECT_TRUE(snapshot->is_monitor("TestMic.monitor"));
    EXPECT_FALSE(snapshot->is_monitor("TestMic.capture"));
    EXPECT_TRUE(endpoint_on_cable_driver("OrvaneMeetingBus.capture"));
    EXPECT_FALSE(endpoint_on_cable_driver("TestMic.capture"));
}

TEST_F(PulseCables, DeviceChoicesLeaveOutCableEndsMonitorsAndOwnDevices) {
    ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
    ASSERT_TRUE(daemon->add_cable(CableSpec::listen()));
    ASSERT_TRUE(daemon->add_microphone("TestMic", "Test Microphone"));
    ASSERT_TRUE(daemon->add_sink("Speakers", "Desk Speakers"));
    // An end carrying the cable property but named like nothing we know is still a cable end.
    auto stray = CableSpec::listen();
    stray.sink = "Stray";
    stray.sink_description = "Stray";
    stray.capture_description = "Stray input";
    stray.driver_node = "stray-node";
    ASSERT_TRUE(daemon->add_cable(stray));

    auto inputs = list_input_devices();
    ASSERT_TRUE(inputs) << inputs.error();
    ASSERT_EQ(inputs->size(), 1u);
    EXPECT_EQ((*inputs)[0].id, "TestMic.capture");
    EXPECT_EQ((*inputs)[0].name, "Test Microphone");
    auto outputs = list_output_devices();
    ASSERT_TRUE(outputs) << outputs.error();
    std::vector<std::string> ids;
    for (const auto& e : *outputs) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"TestMic", "Speakers"}));
}

TEST_F(PulseCables, ARemovedCableEndsItsStreamAndLeavesNothingPlayingElsewhere) {
    ASSERT_TRUE(daemon->add_cable(CableSpec::listen()));
    ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
    auto queue = PlaybackQueue::create(48000 * 30);
    queue->push(std::vector<float>(48000 * 20, 0.3f));
    auto stream = open_playback_stream_on("OrvaneVirtualMic", queue);
    ASSERT_TRUE(stream) << stream.error().display();
    ASSERT_TRUE(wait_until([&] { return daemon->sink_inputs_of(::getpid()) == std::vector<std::string>{"OrvaneVirtualMic"}; }));

    ASSERT_TRUE(daemon->remove_cable("OrvaneVirtualMic"));
    ASSERT_TRUE(wait_until([&] { return stream->has_ended(); }));
    // Marked ended, the stream only renders silence wherever the server moved it.
    const auto played = stream->status()->played_frames.load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(stream->status()->played_frames.load(), played);
    stream->close();
    EXPECT_TRUE(wait_until([&] { return daemon->sink_inputs_of(::getpid()).empty(); }));
}

// The sound server killed and started again: its streams end at once, the listeners hear of it,
// no device is listed while it is away, and once it and its cable are back the cable opens
// again on the same controller.
// A server that names no default device yet while its first one appears (as one coming back
// does): listing the devices then must not crash the program, and lists what is there.
TEST_F(PulseCables, ListingDevicesWhileTheFirstOneAppearsOnAnEmptyServer) {
    std::atomic<bool> done{false};
    std::atomic<int> listings{0};
    orvane::test::BoundedThread lister([&] {
        while (!done.load()) {
            (void)list_devices_of_kind(false);
            (void)list_devices_of_kind(true);
            listings.fetch_add(1);
        }
    });
    for (int round = 0; round < 40; ++round) {
        const auto sink = daemon->load_module("module-null-sink", {"sink_name=First" + std::to_string(round)});
        ASSERT_TRUE(sink) << sink.error();
        ASSERT_TRUE(daemon->unload_module(*sink));
    }
    const auto sink = daemon->load_module("module-null-sink", {"sink_name=Last"});
    ASSERT_TRUE(sink) << sink.error();
    const int before = listings.load();
    ASSERT_TRUE(wait_until([&] { return listings.load() > before + 1; }));
    done.store(true);
    lister.join();
    const auto outputs = list_devices_of_kind(false);
    ASSERT_TRUE(outputs) << outputs.error().display();
    ASSERT_EQ(outputs->size(), 1u);
    EXPECT_EQ(outputs->front().id, "Last");
    EXPECT_TRUE(outputs->front().is_default);
}

TEST_F(PulseCables, AServerRestartEndsEveryStreamAndTheCableOpensAgainAfterIt) {
    process_audio_controllers().replace(std::nullopt, [] {
        return AudioController::spawn_with(cubeb_backend_factory(), audio_server_probe(audio_server_watch()));
    });
    ASSERT_TRUE(wait_until([] { return audio_server_watch()->state().connected; }));
    ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
    auto queue = PlaybackQueue::create(48000 * 30);
    auto stream = open_playback_stream_on("OrvaneVirtualMic", queue);
    ASSERT_TRUE(stream) << stream.error().display();
    std::atomic<int> wakes{0};
    const auto token = subscribe_device_removals([&] { wakes.fetch_add(1); });
    const auto before = audio_server_watch()->state().connection;

    daemon->kill_server();
    ASSERT_TRUE(wait_until([&] { return stream->has_ended(); }));
    ASSERT_TRUE(wait_until([&] { return !audio_server_watch()->state().connected; }));
    // The followers are woken on the watch's thread after the streams are marked ended.
    EXPECT_TRUE(wait_until([&] { return wakes.load() >= 1; })) << "the loss wakes the followers";
    auto listed = list_devices_of_kind(false);
    EXPECT_TRUE(!listed || listed->empty()) << "no device while the server is away";
    EXPECT_FALSE(open_playback_stream_on("OrvaneVirtualMic", queue));

    ASSERT_TRUE(daemon->restart_server());
    ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
    std::optional<StreamHandle> reopened;
    ASSERT_TRUE(wait_until(
        [&] {
            auto opened = open_playback_stream_on("OrvaneVirtualMic", queue);
            if (opened) reopened.emplace(std::move(*opened));
            return reopened.has_value();
        },
        30s));
    EXPECT_GT(audio_server_watch()->state().connection, before);
    EXPECT_TRUE(wait_until([&] { return wakes.load() >= 2; })) << "the new connection wakes the followers as well";
    EXPECT_TRUE(wait_until([&] { return daemon->sink_inputs_of(::getpid()) == std::vector<std::string>{"OrvaneVirtualMic"}; }));
}

// A stream opened on the device that is the default at that moment stays there when the
// default changes (a device plugged in, the user's choice), as a stream on a Windows endpoint
// does: the server moves it to the new default, and it is moved back.
TEST_F(PulseCables, AStreamStaysOnItsDeviceWhenTheDefaultChanges) {
    ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
    ASSERT_TRUE(daemon->add_microphone("TestMic", "Test Microphone"));
    ASSERT_EQ(daemon->pactl({"set-default-sink", "OrvaneVirtualMic"}).status, 0);
    ASSERT_EQ(daemon->pactl({"set-default-source", "TestMic.capture"}).status, 0);
    auto queue = PlaybackQueue::create(48000 * 30);
    queue->push(std::vector<float>(48000 * 20, 0.3f));
    auto playback = open_playback_stream_on("OrvaneVirtualMic", queue);
    ASSERT_TRUE(playback) << playback.error().display();
    auto capture = open_capture_stream_into("uid:TestMic.capture", [](CaptureSink) {});
    ASSERT_TRUE(capture) << capture.error().display();
    const auto pid = ::getpid();
    ASSERT_TRUE(wait_until([&] { return daemon->sink_inputs_of(pid) == std::vector<std::string>{"OrvaneVirtualMic"}; }));
    ASSERT_TRUE(wait_until([&] { return daemon->source_outputs_of(pid) == std::vector<std::string>{"TestMic.capture"}; }));

    ASSERT_TRUE(daemon->add_sink("Speakers", "Speakers"));
    ASSERT_TRUE(daemon->add_microphone("OtherMic", "Other Microphone"));
    ASSERT_EQ(daemon->pactl({"set-default-sink", "Speakers"}).status, 0);
    ASSERT_EQ(daemon->pactl({"set-default-source", "OtherMic.capture"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return daemon->sink_inputs_of(pid) == std::vector<std::string>{"OrvaneVirtualMic"}; }))
        << "playing on " << testing::PrintToString(daemon->sink_inputs_of(pid));
    EXPECT_TRUE(wait_until([&] { return daemon->source_outputs_of(pid) == std::vector<std::string>{"TestMic.capture"}; }))
        << "recording from " << testing::PrintToString(daemon->source_outputs_of(pid));
    EXPECT_FALSE(playback->has_ended());
    EXPECT_FALSE(capture->has_ended());
    playback->close();
    capture->close();
}

// libcubeb leaves one server-information request unreleased at every server change (a new
// default device). In an AddressSanitizer build only those requests are exempted from the leak
// check: the session with the sound server of the audio controller and of the driver tree
// leaves nothing else behind.
TEST_F(PulseCables, ServerChangesLeaveNothingUnreleasedButLibcubebsOwnRequests) {
    ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
    ASSERT_TRUE(daemon->add_cable(CableSpec::listen()));
    ASSERT_TRUE(list_devices_of_kind(false)) << "the controller's context is open";
    for (const char* sink : {"OrvaneVirtualMic", "OrvaneMeetingBus", "OrvaneVirtualMic"}) {
        ASSERT_EQ(daemon->pactl({"set-default-sink", sink}).status, 0);
        // A round trip on the controller's context: the server announced the change before
        // it answers.
        auto outputs = list_devices_of_kind(false);
        ASSERT_TRUE(outputs) << outputs.error().display();
    }
    // The cubeb context waits for its requests before it goes.
    process_audio_controllers().replace(std::nullopt);
#if defined(ORVANE_LEAK_CHECKED)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(PulseCables, MeetingBusBlocksReachTheSessionOnlyWhileCurrent) {
    ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
    ASSERT_TRUE(daemon->add_cable(CableSpec::listen()));
    WindowsAudioRoutes routes{"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "OrvaneMeetingBus",
                              "OrvaneMeetingBus.capture"};
    ASSERT_TRUE(set_windows_audio_routes(routes));

    auto sender = CaptureSender::create(1024);
    auto receiver = sender->renew();
    BusReopenContext context;
    context.target = std::make_shared<BusTarget>(BusTarget{std::make_shared<std::atomic<std::uint64_t>>(1), sender, 1});
    context.capture_generation->store(1);
    auto stream = reopen_receive_cable_capture(context, 1);
    ASSERT_TRUE(stream) << stream.error();
    auto tone = daemon->play_tone("OrvaneMeetingBus", 440.0, 30.0, 0.5);
    ASSERT_TRUE(tone) << tone.error();

    bool heard = false;
    ASSERT_TRUE(wait_until([&] {
        while (auto chunk = receiver.try_receive()) {
            EXPECT_EQ(chunk->source_kind, 1);
            EXPECT_EQ(chunk->channels, 2);
            EXPECT_EQ(chunk->sample_rate, 48000u);
            if (fakes::rms(chunk->samples) > 0.1) heard = true;
        }
        return heard;
    }, 20s)) << "the tone reaches the sender";

    // A newer listening session takes over: nothing more arrives, though the stream runs on.
    context.target->owner->store(2);
    auto frames = stream->capture_stats()->accepted_frames.load();
    // Blocks already past the owner test when it moved are handed over by now.
    ASSERT_TRUE(wait_until([&] { return stream->capture_stats()->accepted_frames.load() > frames + 9600; }, 20s));
    while (receiver.try_receive()) {
    }
    frames = stream->capture_stats()->accepted_frames.load();
    ASSERT_TRUE(wait_until([&] { return stream->capture_stats()->accepted_frames.load() > frames + 24000; }, 20s));
    std::this_thread::sleep_for(50ms);  // the last block's hand-off
    EXPECT_FALSE(receiver.try_receive());
}

TEST_F(PulseCables, ACaptureEndAtAnotherRateIsRefused) {
    auto listen = CableSpec::listen();
    listen.capture_rate = 44100;
    ASSERT_TRUE(daemon->add_cable(listen));
    ASSERT_TRUE(set_windows_audio_routes({"", "", "OrvaneMeetingBus", "OrvaneMeetingBus.capture"}));
    BusReopenContext context;
    context.target = std::make_shared<BusTarget>();
    EXPECT_EQ(reopen_receive_cable_capture(context, 1).error(),
              "Receive cable sample rates differ; set both ends to stereo 48 kHz or select system/app capture");
}

}  // namespace
}  // namespace orvane
