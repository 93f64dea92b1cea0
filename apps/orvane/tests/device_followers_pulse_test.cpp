// The followers on a private PulseAudio daemon per test, with the cables as the device model
// has them: the speech they play is recorded on the cable's capture end, cables and
// microphones are unloaded and loaded again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <numbers>

#include "cables_test_support.hpp"
#include "devices/meeting_bus_follower.hpp"
#include "devices/microphone_follower.hpp"
#include "devices/virtual_mic_follower.hpp"
#include "orvane/cables/cable_driver.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace orvane::devices {
namespace {

using namespace std::chrono_literals;
using fakes::CableSpec;
using fakes::PulseDaemon;
using test::StderrCapture;
using test::wait_until;

// The base SetUp runs first because the cables are added to that fixture's daemon. Both cables and
// the routes are in place before a test spawns a follower, so its first open finds the endpoint. A
// failed assertion in SetUp keeps the test body from running on half a setup.
class PulseFollowers : public test::PulseLayerTest {
protected:
    void SetUp() override {
        PulseLayerTest::SetUp();
        ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
        ASSERT_TRUE(daemon->add_cable(CableSpec::listen()));
        ASSERT_TRUE(set_windows_audio_routes({"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "OrvaneMeetingBus",
                                              "OrvaneMeetingBus.capture"}));
    }
};

// The phase is computed from the index in double rather than summed up, so a long tone does not
// drift. A sine of amplitude a has an RMS of a / sqrt(2), which is what the level check relies on.
std::vector<float> tone(double frequency, float amplitude, std::size_t samples) {
    std::vector<float> out(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 48000.0));
    }
    return out;
}

// RMS of the 100 ms windows that carry signal, their median.
double median_loud_rms(const std::vector<float>& samples) {
    std::vector<double> levels;
    // 4800 samples are 100 ms at 48000 Hz. An incomplete window at the end is left out: 10000
    // samples give two windows and 400 unused samples.
    for (std::size_t at = 0; at + 4800 <= samples.size(); at += 4800) {
        const double level = fakes::rms(std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                                           samples.begin() + static_cast<std::ptrdiff_t>(at + 4800)));
        // The recording also holds silence around the tone, and counting it would pull the median
        // down. A tone of amplitude 0.5 measures about 0.354, well over this floor.
        if (level > 0.05) levels.push_back(level);
    }
    if (levels.empty()) return 0.0;
    std::sort(levels.begin(), levels.end());
    // With an even count this is the upper of the two middle levels: four levels give index 2, the
    // third smallest. Windows that the tone fills only partly sort to the low end and do not
    // decide the result.
    return levels[levels.size() / 2];
}

TEST_F(PulseFollowers, TheVirtualMicrophonePlaysTheSpeakQueueIntoTheCable) {
    const auto file = daemon->folder() / "capture.f32";
    // Recording starts before the follower exists, so the beginning of the tone cannot be missed.
    auto recorder = daemon->record("OrvaneVirtualMic.capture", file);
    ASSERT_TRUE(recorder) << recorder.error();
    auto queue = PlaybackQueue::create(5760000);
    auto follower = spawn_virtual_mic_follower(queue);
    ASSERT_TRUE(follower) << follower.error();
    const auto status = read_virtual_mic_status(*follower);
    ASSERT_TRUE(status.ready) << status.error.value_or("");
    EXPECT_EQ(status.rate, 48000u);

    constexpr float kAmplitude = 0.5f;
    queue->push(tone(440.0, kAmplitude, 48000 * 2));
    ASSERT_TRUE(wait_until([&] { return queue->is_drained(); }, 20s));
    // A drained queue does not yet mean that the sound has reached the file, hence the second
    // wait. More than 144000 samples is over three seconds, longer than the two seconds of tone.
    ASSERT_TRUE(wait_until([&] { return fakes::read_f32_file(file).size() > 48000 * 3; }, 20s));
    // The expected level is 0.5 / 1.414 = 0.354, accepted from 0.334 to 0.374. A downmix that
    // halved the tone would measure 0.177 and fail.
    const double measured = median_loud_rms(fakes::read_f32_file(file));
    // The cable is stereo and the recorder takes its mono downmix: the tone keeps its level.
    EXPECT_NEAR(measured, kAmplitude / std::numbers::sqrt2, 0.02) << measured;
}

TEST_F(PulseFollowers, AnUnloadedSpeakCableIsReportedNothingPlaysElsewhereAndItReturns) {
    auto queue = PlaybackQueue::create(5760000);
    // A minute of sound outlasts the steps up to the unload, so the stream is still in use when
    // its cable goes.
    queue->push(std::vector<float>(48000 * 60, 0.2f));
    auto follower = spawn_virtual_mic_follower(queue);
    ASSERT_TRUE(follower) << follower.error();
    ASSERT_TRUE(read_virtual_mic_status(*follower).ready);
    // The follower plays from this process, so its streams are found by our own pid. Seeing one
    // here gives the later check for an empty list its meaning.
    ASSERT_TRUE(wait_until([&] { return !daemon->sink_inputs_of(::getpid()).empty(); }));

    // The capture starts after the first successful open, so the ready=true line awaited further
    // down can only come from the reopen.
    StderrCapture err;
    ASSERT_TRUE(daemon->remove_cable("OrvaneVirtualMic"));
    const std::string lost =
        "ORVANE_VIRTUAL_MIC ready=false rate=0 error=Some(\"virtual microphone endpoint lost; reconnecting\")\n";
    const std::string missing = "ORVANE_VIRTUAL_MIC ready=false rate=0 error=Some(\"configured Output endpoint "
                                "OrvaneVirtualMic is unavailable\")\n";
    ASSERT_TRUE(err.wait_for(missing)) << err.text();
    // This also proves that the loss line was logged: a text that is not found gives npos, the
    // largest position, and the comparison fails.
    EXPECT_LT(err.text().find(lost), err.text().find(missing)) << err.text();
    EXPECT_TRUE(wait_until([&] { return daemon->sink_inputs_of(::getpid()).empty(); }))
        << "a stream of ours is left on another sink";

    auto speak = CableSpec::speak();
    const auto loaded_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(daemon->add_cable(speak));
    ASSERT_TRUE(err.wait_for("ORVANE_VIRTUAL_MIC ready=true rate=48000 error=None\n"));
    const auto took = std::chrono::steady_clock::now() - loaded_at;
    RecordProperty("reopen_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    // One follower period plus the open, where a daemon's module load and a stream's open take
    // seconds on a loaded machine.
    EXPECT_LT(took, 15s);
    err.restore();
    const auto status = read_virtual_mic_status(*follower);
    EXPECT_TRUE(status.ready);
    // The loss counts once, however many attempts failed while the cable was away.
    EXPECT_EQ(status.reconnects, 1u);
    // Comparing the whole list demands exactly one stream, so a second one left over from before
    // the loss would show up.
    EXPECT_EQ(daemon->sink_inputs_of(::getpid()), std::vector<std::string>{"OrvaneVirtualMic"});
}

TEST_F(PulseFollowers, TheMeetingBusFollowerForwardsAndReportsAnUnloadedCable) {
    auto sender = CaptureSender::create(1024);
    auto receiver = sender->renew();
    BusReopenContext context;
    // The target carries the sender, so what the follower captures comes out of the receiver
    // renewed from it above.
    context.target = std::make_shared<BusTarget>(BusTarget{std::make_shared<std::atomic<std::uint64_t>>(1), sender, 1});
    auto follower = spawn_meeting_bus_follower(context);
    ASSERT_TRUE(follower) << follower.error();
    ASSERT_TRUE(read_meeting_bus_status(*follower).ready);
    auto player = daemon->play_tone("OrvaneMeetingBus", 440.0, 30.0);
    ASSERT_TRUE(player) << player.error();
    // Each poll takes one chunk and drops it if it is quiet, so silence captured before the tone
    // does not end the wait.
    ASSERT_TRUE(wait_until([&] {
        auto chunk = receiver.try_receive();
        return chunk && fakes::rms(chunk->samples) > 0.1;
    }, 20s));

    StderrCapture err;
    ASSERT_TRUE(daemon->remove_cable("OrvaneMeetingBus"));
    ASSERT_TRUE(err.wait_for("ORVANE_MEETING_BUS ready=false error=Some(\"meeting bus endpoint lost; reconnecting\")\n"))
        << err.text();
    err.restore();
    // The cable has not come back here, so the count rises with the loss and not with a successful
    // reopen.
    EXPECT_EQ(read_meeting_bus_status(*follower).reconnects, 1u);
}

TEST_F(PulseFollowers, TheMicrophoneFollowsItsDeviceThroughAnUnplug) {
    ASSERT_TRUE(daemon->add_microphone("TestMic", "Test Microphone"));
    auto sender = CaptureSender::create(1024);
    auto receiver = sender->renew();
    auto follower = spawn_microphone_follower(std::nullopt, sender);
    ASSERT_TRUE(follower) << follower.error();

    StderrCapture err;
    ASSERT_EQ(follower->request("uid:TestMic.capture"), 1u);
    ASSERT_TRUE(err.wait_for("ORVANE_MIC_STATE selected=Some(\"uid:TestMic.capture\") ready=true error=None\n"))
        << err.text();
    EXPECT_LT(err.text().find("ORVANE_MIC_SELECT selection=1 selected=Some(\"uid:TestMic.capture\")\n"),
              err.text().find("ORVANE_MIC_STATE selected=Some(\"uid:TestMic.capture\") ready=true error=None\n"));
    auto player = daemon->play_tone("TestMic", 660.0, 30.0);
    ASSERT_TRUE(player) << player.error();
    ASSERT_TRUE(wait_until([&] {
        auto chunk = receiver.try_receive();
        return chunk && chunk->source_kind == 0 && fakes::rms(chunk->samples) > 0.1;
    }, 20s));

    // The count is read before the unplug and checked as a difference, so the test does not depend
    // on how many the first selection caused.
    const auto reconnects = read_microphone_status(*follower).reconnects;
    ASSERT_TRUE(daemon->remove_cable("TestMic"));
    ASSERT_TRUE(err.wait_for("error=Some(\"selected microphone interrupted; reconnecting\")\n")) << err.text();
    ASSERT_TRUE(err.wait_for("error=Some(\"speak input unavailable: TestMic.capture\")\n")) << err.text();
    err.restore();
    const auto status = read_microphone_status(*follower);
    EXPECT_EQ(status.reconnects, reconnects + 1);
    EXPECT_FALSE(status.ready);
}

}  // namespace
}  // namespace orvane::devices
