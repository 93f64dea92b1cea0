// Venue sessions end to end against the translation service fakes on 127.0.0.1, reached through
// ORVANE_TEST_RESOLVE as the real hosts: a private PulseAudio daemon with a venue input fed by a
// tone and two speakers. Output 1 (English) is answered with 440 Hz, output 2 (Japanese) with
// 1000 Hz, and output 2's service confirms its start 500 ms late.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/cable_driver.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/fake_translation.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/platform/driver_tree.hpp"
#include "venue/controller.hpp"
#include "venue_pulse_support.hpp"
#include "venue_test_support.hpp"

namespace orvane::venue {
namespace {

using namespace std::chrono_literals;
using fakes::FakeServiceKind;

struct VenueServiceCase {
    FakeServiceKind fake;
    ProviderKind kind;
    const char* name;
};

void PrintTo(const VenueServiceCase& service, std::ostream* out) { *out << service.name; }

class VenueWithServices : public testing::VenuePulseFixture<::testing::TestWithParam<VenueServiceCase>> {
protected:
    void SetUp() override {
        start_pulse({"venue_in", "venue_spk1", "venue_spk2"});
        if (HasFatalFailure()) return;

        fakes::FakeTranslationOptions options;
        options.tone_by_target = {{"en", 440.0}, {"ja", 1000.0}};
        options.start_delay_by_target = {{"ja", 500ms}};
        services.start(daemon->folder(), GetParam().fake, std::move(options));
    }
    void TearDown() override {
        VenuePulseFixture::TearDown();
        services.stop();
    }

    std::unique_ptr<ProviderSession> connector() {
        ProviderKeys keys;
        keys.key(GetParam().kind) = "venue-personal-key";
        SessionOptions options;
        options.qwen_region = QwenRegion::Intl;
        return open_provider_session(GetParam().kind, keys, options, *services.network);
    }

    // Output 1 English on speaker 1, output 2 Japanese on speaker 2.
    VenueStartRequest request() {
        VenueStartRequest r;
        r.input_selection = "uid:venue_in.monitor";
        r.main_device_id = "venue_spk1";
        r.main_target = VenueTargetSettings{"en", std::nullopt, false, GetParam().kind};
        r.main_connector = connector();
        r.additional_outputs.push_back(
            VenueOutputStart{"venue_spk2", VenueTargetSettings{"ja", std::nullopt, false, GetParam().kind}, connector()});
        r.personal_keys = {"venue-personal-key"};
        return r;
    }

    std::string event_lines() { return services.event_lines(); }
    std::size_t count_of(const std::string& needle) { return services.count_of(needle); }

    testing::LoopbackServices services;
};

TEST_P(VenueWithServices, TheInputReachesTheServicesOnlyOnceBothAreReadyAndEachSpeakerPlaysItsOwnReply) {
    const std::string name = GetParam().name;
    test::StderrCapture err;
    // The venue speaks from before the start: nothing of it may reach a service before both are ready.
    auto input = daemon->play_tone("venue_in", 300.0, 30.0, 0.3);
    ASSERT_TRUE(input) << input.error();
    auto created = VenueController::create();
    ASSERT_TRUE(created) << created.error();
    venue = std::move(*created);

    ASSERT_TRUE(venue->send_command(request()));
    EXPECT_EQ(venue->snapshot().phase, VenuePhase::Connecting);
    ASSERT_TRUE(err.wait_for("ORVANE_VENUE capture_started=true outputs=2", 30s))
        << err.text() << event_lines() << "phase " << static_cast<int>(venue->snapshot().phase) << ", notice "
        << venue->snapshot().notice;
    ASSERT_TRUE(test::wait_until([&] { return venue->snapshot().phase == VenuePhase::Running; }, 20s));
    const auto started_at = venue->snapshot().started_at;
    ASSERT_TRUE(started_at.has_value());

    // Each speaker plays its own output's reply: a second of sound on both monitors.
    const auto spk1 = monitor_file("venue_spk1");
    const auto spk2 = monitor_file("venue_spk2");
    ASSERT_TRUE(test::wait_until(
        [&] {
            return testing::louder_than(fakes::read_f32_file(spk1), 0.05f).size() > 24000 &&
                   testing::louder_than(fakes::read_f32_file(spk2), 0.05f).size() > 24000;
        },
        60s))
        << event_lines() << err.text();
    // Output 2's captions carry its target; they follow the service's texts.
    ASSERT_TRUE(test::wait_until(
        [&] {
            const VenueState state = venue->snapshot();
            return state.caption_rows.size() == 2 && !state.caption_rows[1].display_lines.empty() &&
                   state.caption_rows[1].display_lines.back().translation.starts_with("[ja] fake " + name + " says ");
        },
        30s))
        << venue->snapshot().translation_texts;
    EXPECT_EQ(venue->snapshot().started_at, started_at) << "started_at is set once";
    venue->stop_session(VenuePhase::Stopped);
    venue->send_stop();
    EXPECT_TRUE(test::wait_until([&] { return own_streams() == 0; }, 20s)) << "no stream of the session is left";
    EXPECT_TRUE(test::wait_until([&] { return count_of("FAKE " + name + " close\n") == 2; }, 20s)) << event_lines();

    const std::string log = err.text();
    const auto line1 = log.find("ORVANE_VENUE output=1 ready_outputs=1 total_outputs=2 setup_ms=");
    const auto line2 = log.find("ORVANE_VENUE output=2 ready_outputs=2 total_outputs=2 setup_ms=");
    const auto line3 = log.find("ORVANE_VENUE capture_started=true outputs=2");
    ASSERT_NE(line1, std::string::npos) << log;
    ASSERT_NE(line2, std::string::npos) << log;
    EXPECT_LT(line1, line2) << log;
    EXPECT_LT(line2, line3) << log;

    // Before output 2's service confirmed its start, either service heard only keep-alive silence;
    // the venue's tone came after.
    const auto starts = services.service->starts();
    ASSERT_EQ(starts.size(), 2u) << event_lines();
    const auto delayed = std::find_if(starts.begin(), starts.end(), [](const auto& start) { return start.target == "ja"; });
    ASSERT_NE(delayed, starts.end());
    const auto confirmed_after = delayed->at + 500ms;
    std::map<std::size_t, std::size_t> early, heard;
    for (const auto& frame : services.service->input_audio()) {
        if (frame.at < confirmed_after) {
            ++early[frame.connection];
            EXPECT_TRUE(frame.silent) << "connection " << frame.connection << " heard sound before both were ready";
        } else if (!frame.silent) {
            ++heard[frame.connection];
        }
    }
    EXPECT_EQ(heard.size(), 2u) << "both services heard the venue after the start";

    // Each speaker's own tone, the other output's at least 30 dB lower, at the service's level.
    const auto one = fakes::read_f32_file(spk1);
    const auto two = fakes::read_f32_file(spk2);
    EXPECT_GE(testing::tone_separation_db(one, two, 440), 30.0) << "440 Hz stays on speaker 1";
    EXPECT_GE(testing::tone_separation_db(two, one, 1000), 30.0) << "1000 Hz stays on speaker 2";
    // A 0.3 sine has an RMS of 0.212 while it plays.
    EXPECT_NEAR(fakes::rms(testing::louder_than(one, 0.01f)), 0.212, 0.05);
    EXPECT_NEAR(fakes::rms(testing::louder_than(two, 0.01f)), 0.212, 0.05);
}

// Doubao translates between Chinese and English only: it refuses the Japanese output at the start
// ("unsupported doubao speech language/voice combination"), so it has no case here.
INSTANTIATE_TEST_SUITE_P(EachService, VenueWithServices,
                         ::testing::Values(VenueServiceCase{FakeServiceKind::Qwen, ProviderKind::QwenLiveTranslate, "qwen"}),
                         [](const ::testing::TestParamInfo<VenueServiceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::venue
