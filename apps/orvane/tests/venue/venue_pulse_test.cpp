// Venue sessions on a private PulseAudio daemon: the real device layer, each output's speech on
// its own speaker, and an unplugged speaker.
#include <unistd.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/cable_driver.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/platform/driver_tree.hpp"
#include "venue/controller.hpp"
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
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<std::int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 24000.0)));
        bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
        bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
    }
    return bytes;
}

class VenuePulse : public testing::VenuePulseFixture<::testing::Test> {
protected:
    void SetUp() override { start_pulse({"venue_in", "venue_spk1", "venue_spk2", "venue_spk3"}); }

    void start_venue() {
        auto created = VenueController::create();
        ASSERT_TRUE(created) << created.error();
        venue = std::move(*created);
    }

    VenueStartRequest request(std::size_t count) {
        static const char* targets[] = {"en", "ja", "fr"};
        VenueStartRequest r;
        r.input_selection = "uid:venue_in.monitor";
        for (std::size_t i = 0; i < count; ++i) {
            auto script = std::make_shared<RemoteScript>();
            scripts.push_back(script);
            VenueTargetSettings target{targets[i], std::nullopt, false, ProviderKind::QwenLiveTranslate};
            const std::string speaker = "venue_spk" + std::to_string(i + 1);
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

    bool wait_phase(VenuePhase phase, std::chrono::milliseconds limit = 20s) {
        return test::wait_until([&] { return venue->snapshot().phase == phase; }, limit);
    }

    std::vector<std::shared_ptr<RemoteScript>> scripts;
};

TEST_F(VenuePulse, TheDeviceCheckReadsTheServersDevices) {
    const VenueDevices devices = system_venue_devices();
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> outputs;
        std::string error;
    };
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
        const auto checked = validate_venue_outputs(devices, c.input, testing::speakers_on(c.outputs));
        EXPECT_EQ(checked ? std::string() : checked.error(), c.error);
    }
}

TEST_F(VenuePulse, EachSpeakerPlaysItsOwnOutputsSpeech) {
    start_venue();
    ASSERT_TRUE(venue->send_command(request(2)));
    ASSERT_TRUE(wait_phase(VenuePhase::Running));
    const std::size_t chunk_frames = 2400;  // 100 ms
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
    ASSERT_TRUE(test::wait_until([&] { return loud_samples(spk1) > 24000 && loud_samples(spk2) > 24000; }, 30s));
    const auto one = fakes::read_f32_file(spk1);
    const auto two = fakes::read_f32_file(spk2);
    EXPECT_GE(testing::tone_separation_db(one, two, 440), 30.0) << "440 Hz stays on speaker 1";
    EXPECT_GE(testing::tone_separation_db(two, one, 1000), 30.0) << "1000 Hz stays on speaker 2";
    // The level: a 0.5 sine has an RMS of 0.354 while it plays.
    EXPECT_NEAR(fakes::rms(testing::louder_than(one, 0.01f)), 0.354, 0.08);
    venue->stop_session(VenuePhase::Stopped);
    venue->send_stop();
    EXPECT_TRUE(test::wait_until([&] { return own_streams() == 0; }));
}

TEST_F(VenuePulse, UnloadingASpeakerFailsTheSessionAndLeavesNoStream) {
    start_venue();
    ASSERT_TRUE(venue->send_command(request(3)));
    ASSERT_TRUE(wait_phase(VenuePhase::Running));
    EXPECT_EQ(own_streams(), 4u) << "the capture and three speakers";
    const auto unloaded_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(daemon->unload_module(modules.at("venue_spk2")));
    ASSERT_TRUE(wait_phase(VenuePhase::Failed));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - unloaded_at);
    std::fprintf(stderr, "venue speaker loss noticed after %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_EQ(venue->snapshot().notice, "venue speaker 2 interrupted");
    EXPECT_TRUE(test::wait_until([&] { return own_streams() == 0; }));
}

}  // namespace
}  // namespace orvane::venue
