// The reference preview on a private sound server (heard in full, ended by an unplugged sink)
// and on the in-memory library (a device that never renders stalls).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cables_test_support.hpp"
#include "orvane/cables/reference_preview.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Half a second of a 440 Hz tone at 24 kHz.
std::shared_ptr<const ReferenceAudio> half_second_tone() {
    // 12000 samples at 24000 per second make the half second; played at 48000 the same tone takes
    // 24000 frames, the figure the first test checks.
    std::vector<std::int16_t> samples(12000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 24000));
    }
    // EXPECT is used because gtest's ASSERT macros need a function that returns void, and this one
    // returns the audio.
    auto encoded = encode_wav_mono16(24000, samples);
    EXPECT_TRUE(encoded);
    return std::make_shared<const ReferenceAudio>(std::move(*encoded));
}

class PulseReferencePreview : public test::PulseLayerTest {};

TEST_F(PulseReferencePreview, AHalfSecondReferenceIsHeardInFull) {
    ASSERT_TRUE(daemon->add_sink("Speakers", "Speakers"));
    const auto file = daemon->folder() / "heard.f32";
    // Recording starts before the preview so that the beginning of the tone is captured too.
    auto recorder = daemon->record("Speakers.monitor", file);
    ASSERT_TRUE(recorder) << recorder.error();
    auto preview = spawn_reference_preview(half_second_tone(), "uid:Speakers");
    ASSERT_TRUE(preview);
    ASSERT_TRUE(test::wait_until([&] { return !reference_io_status(*preview).running; }, 20s));
    const auto status = reference_io_status(*preview);
    // A preview that plays to its natural end leaves this empty; the other tests find an error
    // here when playback was cut short.
    EXPECT_FALSE(status.end.has_value());
    EXPECT_EQ(status.sample_rate, 48000u);
    EXPECT_GE(status.played_frames, 24000u);
    // Everything the player queued was rendered before the end was reported.
    EXPECT_GE(status.played_frames, status.fed_samples);
    // Polled rather than read once, since the last recorded samples may reach the file after the
    // preview has reported its end.
    ASSERT_TRUE(test::wait_until(
        [&] {
            const auto heard = fakes::read_f32_file(file);
            std::size_t loud = 0;
            // The tone peaks at 8000 / 32768, about 0.24, and a sine of that height is above 0.05
            // for about 87% of its length. That gives roughly 20850 of 24000 samples in one
            // channel, so the limit of 20000 leaves little room for missing audio.
            for (float s : heard) loud += std::fabs(s) > 0.05f ? 1 : 0;
            return loud > 20000;
        },
        10s));
}

TEST_F(PulseReferencePreview, UnloadingTheSinkEndsThePreview) {
    ASSERT_TRUE(daemon->add_sink("Speakers", "Speakers"));
    // Twenty seconds of a constant level, so that the preview is still playing when the sink
    // disappears.
    std::vector<std::int16_t> long_tone(24000 * 20, 4000);
    auto encoded = encode_wav_mono16(24000, long_tone);
    ASSERT_TRUE(encoded);
    auto preview = spawn_reference_preview(std::make_shared<const ReferenceAudio>(std::move(*encoded)), "uid:Speakers");
    ASSERT_TRUE(preview);
    // Waiting for a played frame makes the unload hit a running stream and not one that is still
    // opening.
    ASSERT_TRUE(test::wait_until([&] { return reference_io_status(*preview).played_frames > 0; }, 30s));
    // The sink's module: the line of "pactl list modules short" that loads it.
    const auto modules = daemon->pactl({"list", "modules", "short"}).out;
    // Searches backwards from the sink's argument to the newline before it; the module index is
    // the first field after that newline. With no newline before it the line is the first one and
    // starts at 0. std::stoul stops at the tab after the digits, so "23\tmodule..." gives 23.
    const auto line = modules.rfind('\n', modules.find("sink_name=Speakers"));
    const auto index = static_cast<std::uint32_t>(std::stoul(modules.substr(line == std::string::npos ? 0 : line + 1)));
    ASSERT_TRUE(daemon->unload_module(index));
    ASSERT_TRUE(test::wait_until([&] { return !reference_io_status(*preview).running; }, 30s));
    EXPECT_EQ(reference_io_status(*preview).end, ReferencePreviewError::OutputEnded);
}

class MemoryReferencePreview : public test::CableLayerTest {};

TEST_F(MemoryReferencePreview, ADeviceThatNeverRendersStalls) {
    memory->set_devices(StreamDirection::Output, {test::memory_device("Speakers", "Speakers", true)});
    memory->set_stream_latency(480u);
    auto preview = spawn_reference_preview(half_second_tone(), "default");
    ASSERT_TRUE(preview);
    // Starting succeeds even though nothing is rendered; the stall only shows later in the status,
    // hence the wait.
    ASSERT_TRUE(test::wait_until([&] { return !reference_io_status(*preview).running; }, 20s));
    EXPECT_EQ(reference_io_status(*preview).end, ReferencePreviewError::Stalled);
}

TEST_F(MemoryReferencePreview, NoOutputAndAStopOnRequest) {
    // An output that cannot be found fails the spawn itself, so there is no preview whose status
    // could be read.
    auto missing = spawn_reference_preview(half_second_tone(), "uid:Nowhere");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ReferencePreviewError::OutputUnavailable);

    memory->set_devices(StreamDirection::Output, {test::memory_device("Speakers", "Speakers", true)});
    memory->set_stream_latency(480u);
    auto preview = spawn_reference_preview(half_second_tone(), "default");
    ASSERT_TRUE(preview);
    preview->stop();
    // Read without waiting: stop() must have ended the preview by the time it returns, and a
    // requested stop counts as no error.
    const auto status = reference_io_status(*preview);
    EXPECT_FALSE(status.running);
    EXPECT_FALSE(status.end.has_value());
}

}  // namespace
}  // namespace orvane
