// Venue sessions on a private PulseAudio daemon: the real device layer, each output's speech on
// its own speaker, and an unplugged speaker.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/cable_driver.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/platform/driver_tree.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "venue/catalog.hpp"
#include "venue/controller.hpp"
#include "venue/rules.hpp"
#include "venue/devices.hpp"
#include "venue_pulse_support.hpp"
#include "venue_test_support.hpp"

namespace orvane::venue {
namespace {

using namespace std::chrono_literals;
using testing::RemoteScript;
using testing::RemoteSession;

// 16-bit mono PCM of a sine tone at 24 kHz (the Qwen output rate).
std::vector<std::uint8_t> tone_pcm(double frequency, std::size_t frames, double amplitude = 0.5) {
    // Each call starts its sine at phase zero and writes every sample low byte first. At 1000 Hz a
    // period is 24 frames, so frame 6 is the peak: 0.5 * 32767 = 16383.5, rounded to 16384
    // (0x4000) and stored as the bytes 00 40. An amplitude above 1.0 would leave the 16-bit range.
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<std::int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 24000.0)));
        bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
        bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
    }
    return bytes;
}

// The daemon starts for each test, but the controller is made only by tests that call start_venue.
// The base TearDown drops the controller while `scripts` is still alive, because members of this
// class go only after TearDown has run.
class VenuePulse : public testing::VenuePulseFixture<::testing::Test> {
protected:
    void SetUp() override { start_pulse({"venue_in", "venue_spk1", "venue_spk2", "venue_spk3"}); }

    void start_venue() {
        auto created = VenueController::create();
        ASSERT_TRUE(created) << created.error();
        venue = std::move(*created);
    }

    // Builds a start for `count` outputs, from 1 to 3: there are three targets here and three
    // speakers in SetUp. request(2) gives English on venue_spk1 as the main output and Japanese on
    // venue_spk2 as the first additional one.
    VenueStartRequest request(std::size_t count) {
        static const char* targets[] = {"en", "ja", "fr"};
        VenueStartRequest r;
        r.input_selection = "uid:venue_in.monitor";
        for (std::size_t i = 0; i < count; ++i) {
            // The script is shared between the test and its RemoteSession, so the test can emit
            // provider events after the request has been moved into the controller.
            auto script = std::make_shared<RemoteScript>();
            scripts.push_back(script);
            VenueTargetSettings target{targets[i], std::nullopt, false, ProviderKind::QwenLiveTranslate};
            // Speakers are numbered from 1 and the loop from 0. The id is the bare sink name here,
            // while the input selection above carries the "uid:" prefix.
            const std::string speaker = "venue_spk" + std::to_string(i + 1);
            // The first output has its own fields in the request and the others go in the list, so
            // additional_outputs[0] is output 2 in the notices.
            if (i == 0) {
                r.main_device_id = speaker;
                r.main_target = target;
                r.main_connector = std::make_unique<RemoteSession>(script);
            } else {
                r.additional_outputs.push_back(VenueOutputStart{speaker, target, std::make_unique<RemoteSession>(script)});
            }
        }
        return r;
    }

    // Compares the phase of the moment, so a phase that came and went before the call is not seen.
    // A timeout returns false and leaves the failing to the caller's ASSERT.
    bool wait_phase(VenuePhase phase, std::chrono::milliseconds limit = 20s) {
        return test::wait_until([&] { return venue->snapshot().phase == phase; }, limit);
    }

    // After one request, scripts[i] drives output i + 1. A second request in the same test would
    // append its scripts behind the first ones.
    std::vector<std::shared_ptr<RemoteScript>> scripts;
};

TEST_F(VenuePulse, TheDeviceCheckReadsTheServersDevices) {
    // Read once from the running daemon and used for every case, so the cases differ only in what
    // they select.
    const VenueDevices devices = system_venue_devices();
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> outputs;
        std::string error;
    };
    // The order of `outputs` matters. In the last case venue_spk9 is unknown and venue_spk1 comes
    // twice; the outputs are judged in turn, so the unknown speaker at output 1 is reported and
    // not the repeat at output 3.
    const std::vector<Case> cases = {
        {"a monitor by id", "uid:venue_in.monitor", {"venue_spk1", "venue_spk2"}, ""},
        {"a missing input", "uid:venue_gone.monitor", {"venue_spk1"}, "所选会场麦克风不可用，请重新选择"},
        {"the same speaker twice", "uid:venue_in.monitor", {"venue_spk1", "venue_spk1"},
         "each venue output requires a different physical speaker"},
        {"an unknown speaker", "uid:venue_in.monitor", {"venue_spk9"}, "selected venue speaker is unavailable"},
        {"both, the first output decides", "uid:venue_in.monitor", {"venue_spk9", "venue_spk1", "venue_spk1"},
         "selected venue speaker is unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checked = check_venue_devices(devices, c.input, testing::speakers_on(c.outputs));
        // An accepted selection is compared as an empty text, which lets one line check both
        // acceptance and the exact refusal.
        EXPECT_EQ(checked ? std::string() : checked.error().text, c.error);
    }
}

// The virtual cables, the program's own devices and a configured route's endpoints are loaded
// beside the venue's speakers: no venue list offers them, an added output never takes one, and
// a start that names one is refused as an unavailable speaker.
TEST_F(VenuePulse, TheVenueListsOfferOnlyRealDevices) {
    ASSERT_TRUE(daemon->add_cable(fakes::CableSpec::speak()));
    ASSERT_TRUE(daemon->add_cable(fakes::CableSpec::listen()));
    ASSERT_TRUE(daemon->add_sink("vb_cable", "CABLE Input (VB-Audio Virtual Cable)"));
    ASSERT_TRUE(daemon->add_microphone("routed", "Routed Device"));
    ASSERT_TRUE(process_windows_audio_routes().set(WindowsAudioRoutes{"routed", "routed.capture", "", ""}));
    // The destructor takes the route away again even when an ASSERT returns early. Otherwise later
    // tests in this process would still have "routed" configured as a route endpoint.
    struct RoutesCleared {
        ~RoutesCleared() { (void)process_windows_audio_routes().set(WindowsAudioRoutes{}); }
    } routes_cleared;
    // The fixture's own check: the server lists every device the filter must drop.
    for (const char* name : {"OrvaneVirtualMic", "OrvaneMeetingBus", "vb_cable", "routed", "routed.capture",
                             "OrvaneVirtualMic.capture", "OrvaneMeetingBus.capture"}) {
        ASSERT_TRUE(daemon->end(name)) << name;
    }

    const VenueCatalogSource source = system_venue_catalog_source();
    // A failed listing turns into an empty list here, so each listing is asserted on its own
    // before its ids are compared.
    const auto ids = [](const Result<std::vector<VenueDeviceChoice>, std::string>& listed) {
        std::vector<std::string> out;
        if (listed) {
            for (const auto& device : *listed) out.push_back(device.id);
        }
        return out;
    };
    // Compared as a whole and in order, so one extra device fails the test. venue_in is in the
    // list because it is a null sink like the speakers, though the venue uses its monitor as the
    // input.
    const auto speakers = source.list_output();
    ASSERT_TRUE(speakers) << speakers.error();
    EXPECT_EQ(ids(speakers), (std::vector<std::string>{"venue_in", "venue_spk1", "venue_spk2", "venue_spk3"}));
    const auto inputs = source.list_capture();
    ASSERT_TRUE(inputs) << inputs.error();
    // A real speaker's monitor stays a venue input; the cables' ends and their monitors do not.
    const std::vector<std::string> input_ids = ids(inputs);
    // Inputs are checked by membership only: their order, and captures named in neither loop, do
    // not matter.
    for (const char* kept : {"venue_in.monitor", "venue_spk1.monitor", "venue_spk2.monitor", "venue_spk3.monitor"}) {
        EXPECT_NE(std::find(input_ids.begin(), input_ids.end(), kept), input_ids.end()) << kept;
    }
    for (const char* dropped : {"OrvaneVirtualMic.capture", "OrvaneMeetingBus.capture", "OrvaneVirtualMic.monitor",
                                "OrvaneMeetingBus.monitor", "vb_cable.monitor", "routed.capture"}) {
        EXPECT_EQ(std::find(input_ids.begin(), input_ids.end(), dropped), input_ids.end()) << dropped;
    }
    // Which venue sink the server takes as its default is left open; only a virtual or routed
    // device would be wrong.
    const auto default_output = source.default_output_id();
    EXPECT_TRUE(default_output && default_output->starts_with("venue_")) << default_output.value_or("none");

    // The catalog the page reads also names what it leaves out, so a stored choice of one of
    // them is told as unavailable.
    auto client = VenueCatalogClient::start(
        source, [](std::string, std::function<void()> body) { return std::thread(std::move(body)); }, 60s);
    ASSERT_TRUE(client) << client.error();
    // Kept outside the wait because `listing` points into this vector. The loop ends at the first
    // batch that is not empty and reads its first reply.
    std::vector<VenueCatalogReply> replies;
    ASSERT_TRUE(orvane::test::wait_until([&] {
        replies = (*client)->take_replies();
        return !replies.empty();
    }));
    // get_if gives null when the reply holds another alternative, so a reply that is no snapshot
    // fails at the next line and is not dereferenced.
    const auto* listing = std::get_if<VenueCatalogSnapshot>(&replies.front());
    ASSERT_NE(listing, nullptr);
    std::vector<std::string> withheld;
    for (const auto& device : listing->withheld_devices) withheld.push_back(device.id);
    for (const char* left_out : {"OrvaneVirtualMic", "OrvaneMeetingBus", "vb_cable", "routed", "OrvaneVirtualMic.capture",
                                 "OrvaneMeetingBus.capture", "routed.capture"}) {
        EXPECT_NE(std::find(withheld.begin(), withheld.end(), left_out), withheld.end()) << left_out;
    }
    // The two lists must not overlap: a device in both would be offered and told as unavailable at
    // once.
    for (const auto& device : listing->output_devices) {
        EXPECT_EQ(std::find(withheld.begin(), withheld.end(), device.id), withheld.end()) << device.id;
    }
    // Acts on the smart pointer inside the result, so the catalog client is destroyed here, before
    // the remaining checks.
    client->reset();

    VenueCatalogSnapshot catalog;
    for (const auto& device : *speakers) catalog.output_devices.push_back(device);
    // This local hides the fixture's controller of the same name, which this test never creates.
    VenueSettings venue;
    venue.multi_output = true;
    venue.output = "uid:venue_in";
    // Of the four listed speakers the main output holds venue_in and these two hold venue_spk1 and
    // venue_spk2. The first append can therefore only take venue_spk3, and the second finds
    // nothing left.
    venue.additional_outputs = {{"uid:venue_spk1", "ja"}, {"uid:venue_spk2", "fr"}};
    append_venue_output(venue, catalog);
    EXPECT_EQ(venue.additional_outputs.back().output, "uid:venue_spk3") << "the one real speaker left";
    append_venue_output(venue, catalog);
    EXPECT_EQ(venue.additional_outputs.back().output, "") << "every real speaker is taken: none is chosen";

    const VenueDevices devices = system_venue_devices();
    for (const char* virtual_speaker : {"OrvaneVirtualMic", "OrvaneMeetingBus", "vb_cable", "routed"}) {
        SCOPED_TRACE(virtual_speaker);
        // venue_spk1 is a good first output, so the refusal must come from the second one. Outputs
        // are counted from 1, hence the expected 2.
        const auto checked = check_venue_devices(devices, "uid:venue_in.monitor",
                                                 testing::speakers_on({"venue_spk1", virtual_speaker}));
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().kind, VenueDeviceRefusal::Kind::SpeakerUnavailable);
        EXPECT_EQ(checked.error().output, 2U);
    }
    // The speaker is valid here, so only the input can cause the refusal.
    const auto capture = check_venue_devices(devices, "uid:OrvaneMeetingBus.capture", testing::speakers_on({"venue_spk1"}));
    ASSERT_FALSE(capture);
    EXPECT_EQ(capture.error().kind, VenueDeviceRefusal::Kind::InputUnavailable);
}

TEST_F(VenuePulse, EachSpeakerPlaysItsOwnOutputsSpeech) {
    start_venue();
    ASSERT_TRUE(venue->send_command(request(2)));
    ASSERT_TRUE(wait_phase(VenuePhase::Running));
    const std::size_t chunk_frames = 2400;  // 100 ms
    // Fifteen chunks of 100 ms give each output 1.5 s of speech. A chunk holds 44 whole cycles at
    // 440 Hz and 100 at 1000 Hz, so the chunks join without a jump in the wave that would spread
    // sound to other frequencies.
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(scripts[0]->emit(ProviderEvent::audio(AudioChunk::from_bytes(tone_pcm(440, chunk_frames), 24000))));
        ASSERT_TRUE(scripts[1]->emit(ProviderEvent::audio(AudioChunk::from_bytes(tone_pcm(1000, chunk_frames), 24000))));
    }
    const auto spk1 = monitor_file("venue_spk1");
    const auto spk2 = monitor_file("venue_spk2");
    // The tone reached each monitor: a second of sound recorded on both.
    const auto loud_samples = [](const std::filesystem::path& file) {
        return testing::louder_than(fakes::read_f32_file(file), 0.05f).size();
    };
    // The recordings grow while the speech plays, so both files are read again on each try.
    // Waiting for both keeps the comparison below from running on a speaker that has not played
    // yet.
    ASSERT_TRUE(test::wait_until([&] { return loud_samples(spk1) > 24000 && loud_samples(spk2) > 24000; }, 30s));
    const auto one = fakes::read_f32_file(spk1);
    const auto two = fakes::read_f32_file(spk2);
    // 30 dB is an amplitude ratio of about 32, so speech mixed onto the wrong speaker fails even
    // when it is quiet.
    EXPECT_GE(testing::tone_separation_db(one, two, 440), 30.0) << "440 Hz stays on speaker 1";
    EXPECT_GE(testing::tone_separation_db(two, one, 1000), 30.0) << "1000 Hz stays on speaker 2";
    // The level: a 0.5 sine has an RMS of 0.354 while it plays.
    EXPECT_NEAR(fakes::rms(testing::louder_than(one, 0.01f)), 0.354, 0.08);
    // The monitor readers go on recording after the stop. They are child processes with their own
    // process ids, so own_streams does not count them and can reach zero.
    venue->stop_session(VenuePhase::Stopped);
    venue->send_stop();
    EXPECT_TRUE(test::wait_until([&] { return own_streams() == 0; }));
}

TEST_F(VenuePulse, UnloadingASpeakerFailsTheSessionAndLeavesNoStream) {
    start_venue();
    // Three outputs, so that speaker 2 is lost while one speaker before it and one after it still
    // work.
    ASSERT_TRUE(venue->send_command(request(3)));
    ASSERT_TRUE(wait_phase(VenuePhase::Running));
    EXPECT_EQ(own_streams(), 4u) << "the capture and three speakers";
    const auto unloaded_at = std::chrono::steady_clock::now();
    // Unloading the null sink's module removes the sink under its open stream. load_sink kept the
    // module's index under the sink's name.
    ASSERT_TRUE(daemon->unload_module(modules.at("venue_spk2")));
    ASSERT_TRUE(wait_phase(VenuePhase::Failed));
    // The time is only printed. The bound the test enforces is the 20 s default of wait_phase.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - unloaded_at);
    std::fprintf(stderr, "venue speaker loss noticed after %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_EQ(venue->snapshot().notice, "venue speaker 2 interrupted");
    // One lost speaker must also close the capture and the two healthy speakers, not just its own
    // stream.
    EXPECT_TRUE(test::wait_until([&] { return own_streams() == 0; }));
}

}  // namespace
}  // namespace orvane::venue
