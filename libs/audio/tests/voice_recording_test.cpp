/*
 * Tests voice recording at two levels. RecordingState is first fed blocks directly, which fixes
 * the arithmetic: any accepted rate and channel count becomes 24 kHz with the captured duration,
 * up to sixty seconds, and one unusable block ends the recording. VoiceRecording is then run
 * through the controller, where the test drives the capture callbacks and a worker thread hands
 * the blocks to the same state. Because of that worker, tests wait on progress() or the stream's
 * counters before they finish a recording that should hold data.
 */
#include "orvane/audio/voice_recording.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "audio_test_support.hpp"

namespace orvane {
namespace {

using test::device;
using test::MemoryControllerTest;
using test::wait_until;

// Progress carries its status as a byte, while finish() returns the enumeration, so comparisons
// with progress need this cast form.
constexpr auto kInvalid = static_cast<std::uint8_t>(ReferenceAudioError::InvalidCaptureData);

// `frames` interleaved frames of a 440 Hz tone on every channel.
std::vector<float> recording_tone(std::size_t frames, std::uint16_t channels, std::uint32_t rate, std::size_t offset = 0,
                        float amplitude = 0.5f) {
    std::vector<float> out(frames * channels);
    // The offset continues the phase of the preceding block: a block at offset 960 starts where
    // frames 0 to 959 ended, so joined blocks have no jump that would disturb level or RMS.
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i + offset) / rate));
        for (std::size_t c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return out;
}

// Appends `seconds` of audio in 20 ms blocks, as the capture worker delivers them.
void record(RecordingState& state, double seconds, std::uint16_t channels, std::uint32_t rate) {
    // A fiftieth of the rate is 882 frames at 44100 Hz and 160 at 8000 Hz. The last block takes
    // what remains, as with 0.77 s at 16 kHz, which does not divide into whole blocks.
    const std::size_t block = rate / 50;
    const auto total = static_cast<std::size_t>(seconds * rate);
    for (std::size_t at = 0; at < total; at += block) {
        state.append(recording_tone(std::min(block, total - at), channels, rate, at), channels, rate);
    }
}

TEST(RecordingState, TwoSecondsOfStereoAt48KilohertzBecome48000Samples) {
    RecordingState state;
    record(state, 2.0, 2, 48000);
    EXPECT_EQ(state.frames_captured(), 96000u);
    const RecordingProgress progress = state.progress();
    EXPECT_EQ(progress.elapsed_ms, 2000u);
    // The level follows the peak of 0.5, whereas the finished audio is measured by RMS, about
    // 0.354 for the same sine.
    EXPECT_NEAR(progress.level, 0.5f, 0.01f);
    EXPECT_EQ(progress.status, kReferenceAudioHealthy);
    EXPECT_FALSE(progress.limit_reached);
    auto audio = state.finish();
    ASSERT_TRUE(audio) << reference_audio_error_name(audio.error());
    EXPECT_EQ(audio->sample_rate(), 24000u);
    EXPECT_EQ(audio->sample_count(), 48000u);
    EXPECT_EQ(audio->duration_ms(), 2000u);
    EXPECT_NEAR(audio->rms(), 0.5f / std::numbers::sqrt2_v<float>, 0.01f);
}

TEST(RecordingState, FinishGivesExactlyTheCapturedDurationAt24Kilohertz) {
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels;
        double seconds;
    };
    // 32 channels and 8000 Hz are accepted here, and the next refused values, 33 and 7999, appear
    // in the test of unusable blocks. 24000 Hz needs no rate conversion.
    const Case cases[] = {{44100, 1, 1.5}, {24000, 2, 1.0}, {16000, 1, 0.77}, {96000, 6, 0.5}, {8000, 32, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        RecordingState state;
        record(state, c.seconds, c.channels, c.rate);
        const std::uint64_t frames = state.frames_captured();
        auto audio = state.finish();
        ASSERT_TRUE(audio) << reference_audio_error_name(audio.error());
        // Worked from the frames the state counted, since seconds * rate may be cut to a whole
        // number: 66150 frames at 44100 Hz give 36000 samples.
        EXPECT_EQ(audio->sample_count(), frames * 24000 / c.rate);
    }
}

TEST(RecordingState, StopsExactlyAtSixtySeconds) {
    RecordingState state;
    // Blocks of 1000 frames, so the one that reaches the limit must be cut.
    for (std::size_t at = 0; at < 61 * 44100; at += 1000) state.append(recording_tone(1000, 1, 44100, at), 1, 44100);
    // 60 * 44100 frames, although 61 seconds are offered. The surplus is ignored without an error,
    // and finish() still returns 60 * 24000 samples.
    EXPECT_EQ(state.frames_captured(), 2'646'000u);
    EXPECT_TRUE(state.progress().limit_reached);
    EXPECT_EQ(state.progress().elapsed_ms, 60000u);
    auto audio = state.finish();
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->sample_count(), 1'440'000u);
}

TEST(RecordingState, UnusableBlocksEndTheRecordingForGood) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::uint16_t channels;
        std::uint32_t rate;
    };
    // Each block follows a good stereo one at 48 kHz, so a valid format that differs from the
    // first is refused as well. The block without channels is refused although it holds no
    // samples.
    const Case cases[] = {
        {"another channel count", recording_tone(960, 1, 48000), 1, 48000},
        {"another rate", recording_tone(882, 2, 44100), 2, 44100},
        {"a NaN", {0.1f, std::numeric_limits<float>::quiet_NaN()}, 2, 48000},
        {"an infinity", {std::numeric_limits<float>::infinity(), 0.0f}, 2, 48000},
        {"a partial frame", {0.1f, 0.1f, 0.1f}, 2, 48000},
        {"33 channels", std::vector<float>(33, 0.1f), 33, 48000},
        {"no channels", {}, 0, 48000},
        {"200000 Hz", std::vector<float>(8000, 0.1f), 2, 200000},
        {"7999 Hz", std::vector<float>(320, 0.1f), 2, 7999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingState state;
        state.append(recording_tone(960, 2, 48000), 2, 48000);
        const std::size_t pcm_before = state.pcm().size();
        state.append(c.samples, c.channels, c.rate);
        EXPECT_EQ(state.progress().status, kInvalid);
        // The NaN comes after a usable 0.1, so the whole block has to be checked before any of it
        // is converted.
        EXPECT_EQ(state.pcm().size(), pcm_before) << "none of the block is used";
        state.append(recording_tone(960, 2, 48000), 2, 48000);
        // The 960 frames are those of the first block. The error stays, and finish() returns it
        // rather than the audio gathered before it.
        EXPECT_EQ(state.frames_captured(), 960u) << "later blocks are ignored";
        EXPECT_EQ(state.finish().error(), ReferenceAudioError::InvalidCaptureData);
    }
}

TEST(RecordingState, AFirstBlockAt200KilohertzIsRefused) {
    RecordingState state;
    // Here no earlier block has set a format, so the refusal rests on the rate itself and not on a
    // mismatch.
    state.append(std::vector<float>(8000, 0.1f), 2, 200000);
    EXPECT_EQ(state.progress().status, kInvalid);
    EXPECT_EQ(state.finish().error(), ReferenceAudioError::InvalidCaptureData);
}

TEST(RecordingState, NothingOrOnlySilenceIsSilent) {
    RecordingState empty;
    EXPECT_EQ(empty.progress().elapsed_ms, 0u);
    EXPECT_EQ(empty.finish().error(), ReferenceAudioError::Silent);
    RecordingState quiet;
    // 50 blocks of 960 stereo frames. They count as captured, so the error comes from their
    // content and not from missing data.
    for (int i = 0; i < 50; ++i) quiet.append(std::vector<float>(1920, 0.0f), 2, 48000);
    EXPECT_EQ(quiet.frames_captured(), 48000u);
    EXPECT_EQ(quiet.finish().error(), ReferenceAudioError::Silent);
}

// Recordings through the controller over the in-memory library, whose capture callbacks the
// test drives: stereo 48 kHz "mic".
class VoiceRecordingTest : public MemoryControllerTest {
protected:
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot be used in a
    // function that returns one. Callers therefore assert on the optional.
    std::optional<VoiceRecording> start() {
        auto started = VoiceRecording::start(*controller, DeviceSelector::id("mic"));
        EXPECT_TRUE(started);
        if (!started) return std::nullopt;
        // Taken right after the open, while the newest stream is the one this recording uses.
        stream = audio->last_stream();
        return std::move(*started);
    }

    // Captures `seconds` in 10 ms callbacks, letting the capture worker keep up every 100 ms
    // (its ring holds 32 callbacks), and waits until the recording has taken them all.
    void capture(VoiceRecording& recording, double seconds) {
        const auto callbacks = static_cast<std::size_t>(seconds * 100);
        for (std::size_t i = 0; i < callbacks; ++i) {
            // The frame offset keeps the tone continuous across callbacks.
            stream->capture(recording_tone(480, 2, 48000, i * 480));
            if ((i + 1) % 10 == 0) {
                // Ten milliseconds per callback: after the tenth, at i = 9, the recording must
                // have reached 100 ms before more is pushed.
                const std::uint64_t taken = (i + 1) * 10;
                ASSERT_TRUE(wait_until([&] { return recording.progress().elapsed_ms >= taken; }));
            }
        }
        const auto expected = static_cast<std::uint64_t>(seconds * 1000);
        // Covers callbacks after the last full group of ten. A failed assertion here leaves just
        // this helper, and the calling test runs on.
        ASSERT_TRUE(wait_until([&] { return recording.progress().elapsed_ms >= expected; }));
    }

    // Shared ownership lets a test ask whether the stream was destroyed after the recording has
    // closed it.
    std::shared_ptr<MemoryStream> stream;
};

TEST_F(VoiceRecordingTest, AMissingMicrophoneIsUnavailable) {
    auto started = VoiceRecording::start(*controller, DeviceSelector::id("nowhere"));
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), ReferenceAudioError::MicrophoneUnavailable);
}

TEST_F(VoiceRecordingTest, RecordsTwoSecondsAndClosesItsStream) {
    auto recording = start();
    ASSERT_TRUE(recording);
    capture(*recording, 2.0);
    EXPECT_EQ(recording->progress().status, kReferenceAudioHealthy);
    auto audio = std::move(*recording).finish();
    ASSERT_TRUE(audio) << reference_audio_error_name(audio.error());
    EXPECT_EQ(audio->sample_count(), 48000u);
    EXPECT_TRUE(stream->destroyed());
}

TEST_F(VoiceRecordingTest, FinishingBeforeAnyBlockArrivedIsSilent) {
    auto recording = start();
    ASSERT_TRUE(recording);
    EXPECT_EQ(std::move(*recording).finish().error(), ReferenceAudioError::Silent);
}

TEST_F(VoiceRecordingTest, AnUnpluggedMicrophoneInterruptsTheRecording) {
    auto recording = start();
    ASSERT_TRUE(recording);
    capture(*recording, 0.2);
    stream->change_device();
    // No wait is needed: the state change is made in the callback itself, and progress() reads it
    // from the stream.
    EXPECT_EQ(recording->progress().status, static_cast<std::uint8_t>(ReferenceAudioError::CaptureInterrupted));
    EXPECT_EQ(std::move(*recording).finish().error(), ReferenceAudioError::CaptureInterrupted);
}

TEST_F(VoiceRecordingTest, AStreamThatStoppedOnItsOwnInterruptsTheRecording) {
    auto recording = start();
    ASSERT_TRUE(recording);
    capture(*recording, 0.2);
    stream->report_state(BackendStreamState::Stopped);
    // finish() stops the stream too, so it must tell a stream that had already ended from one it
    // is closing itself. The 200 ms captured so far are not returned.
    EXPECT_EQ(std::move(*recording).finish().error(), ReferenceAudioError::CaptureInterrupted);
}

TEST_F(VoiceRecordingTest, LostFramesMakeTheRecordingUnusableEvenIfItSoundsComplete) {
    auto recording = start();
    ASSERT_TRUE(recording);
    {
        // Hold the recording's lock so the capture worker stalls and the ring overflows.
        auto held = recording->state()->lock();
        ASSERT_TRUE(held);
        // 40 callbacks are 8 more than the ring holds, which leaves room for those the worker took
        // out before it stalled on the lock.
        for (int i = 0; i < 40; ++i) stream->capture(recording_tone(480, 2, 48000, i * 480));
    }
    // The lock was released at the end of the block above, so the worker can go on. One dropped
    // frame is enough to refuse the recording, since the gap could not be heard from the length
    // alone.
    ASSERT_TRUE(wait_until([&] { return recording->stream().capture_stats()->dropped_frames.load() > 0; }));
    EXPECT_EQ(recording->progress().status, static_cast<std::uint8_t>(ReferenceAudioError::AudioLost));
    EXPECT_EQ(std::move(*recording).finish().error(), ReferenceAudioError::AudioLost);
}

TEST_F(VoiceRecordingTest, BadCaptureDataIsReportedByProgressAndFinish) {
    audio->set_devices(StreamDirection::Input, {device("mic", "Microphone", 2, 200000)});
    auto recording = start();
    ASSERT_TRUE(recording) << "stream opening accepts the rate";
    // 4000 values are 2000 stereo frames, 10 ms at 200 kHz.
    for (int i = 0; i < 5; ++i) stream->capture(std::vector<float>(4000, 0.1f));
    // The rate is judged when the worker hands over a block, not at the open, so the status
    // changes a little after the callbacks.
    ASSERT_TRUE(wait_until([&] { return recording->progress().status == kInvalid; }));
    EXPECT_EQ(std::move(*recording).finish().error(), ReferenceAudioError::InvalidCaptureData);
}

}  // namespace
}  // namespace orvane
