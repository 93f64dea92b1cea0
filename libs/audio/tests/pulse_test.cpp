// Real streams through cubeb on the private PulseAudio daemon that ./test starts (the cables'
// null sinks OrvaneVirtualMic and OrvaneMeetingBus, 48 kHz stereo, and their capture ends).
// Skipped when no server is given.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "audio_test_support.hpp"
#include "orvane/audio/audition.hpp"
#include "orvane/audio/voice_recording.hpp"

extern char** environ;

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::StderrCapture;
using test::wait_until;

struct Command {
    int status = -1;
    std::string out;
};

// Runs a program with its arguments (no shell) and returns its exit status and output.
Command run(std::vector<std::string> args) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    Command result;
    if (rc != 0) {
        ::close(pipe_fds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<float> tone(double frequency, float amplitude, std::size_t frames, std::size_t channels) {
    std::vector<float> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 48000.0));
        for (std::size_t c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return out;
}

float rms(std::span<const float> samples) {
    double sum = 0.0;
    for (const float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// Blocks captured from one stream, shared with its capture thread.
struct Recording {
    std::mutex mutex;
    std::vector<CaptureSink> blocks;

    CaptureConsumer consumer() {
        return [this](CaptureSink sink) {
            std::lock_guard lock(mutex);
            blocks.push_back(std::move(sink));
        };
    }
    // RMS of each block that carries signal.
    std::vector<float> loud_block_levels(float threshold) {
        std::lock_guard lock(mutex);
        std::vector<float> levels;
        for (const auto& b : blocks) {
            const float level = rms(b.samples);
            if (level > threshold) levels.push_back(level);
        }
        return levels;
    }
};

// A null sink of this test process alone, so tests running side by side never hear each
// other. Loaded on creation, unloaded on destruction.
class PrivateSink {
public:
    explicit PrivateSink(std::uint32_t channels = 2) {
        static int counter = 0;
        name_ = "OrvaneAudioTest" + std::to_string(::getpid()) + "n" + std::to_string(++counter);
        const Command loaded = run({"pactl", "load-module", "module-null-sink", "sink_name=" + name_,
                                    "channels=" + std::to_string(channels), "rate=48000",
                                    "sink_properties=device.description=" + name_});
        if (loaded.status == 0) module_ = loaded.out.substr(0, loaded.out.find_first_of("\r\n"));
    }
    ~PrivateSink() {
        if (!module_.empty()) run({"pactl", "unload-module", module_});
    }
    PrivateSink(const PrivateSink&) = delete;
    PrivateSink& operator=(const PrivateSink&) = delete;

    bool loaded() const { return !module_.empty(); }
    const std::string& name() const { return name_; }
    std::string monitor() const { return name_ + ".monitor"; }

private:
    std::string name_;
    std::string module_;
};

float median(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0f : v[v.size() / 2];
}

class PulseAudioStreams : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("PULSE_SERVER") == nullptr) {
            GTEST_SKIP() << "no PulseAudio server (PULSE_SERVER is not set); ./test starts one";
        }
        StderrCapture err;
        auto spawned = AudioController::spawn();
        err.restore();
        ASSERT_TRUE(spawned) << spawned.error().display();
        controller.emplace(std::move(*spawned));
        startup_log = err.text();
    }

    std::optional<AudioController> controller;
    std::string startup_log;
};

TEST_F(PulseAudioStreams, TheControllerRunsOnThePulseBackendAndListsTheNullSinks) {
    EXPECT_NE(startup_log.find("ORVANE_AUDIO backend=pulse binding=0.38.0\n"), std::string::npos) << startup_log;
    auto outputs = controller->list_devices(StreamDirection::Output);
    ASSERT_TRUE(outputs) << outputs.error().display();
    auto mic = std::find_if(outputs->begin(), outputs->end(), [](const AudioDevice& d) { return d.id == "OrvaneVirtualMic"; });
    ASSERT_NE(mic, outputs->end());
    EXPECT_EQ(mic->name, "OrvaneVirtualMic (Orvane output)");
    EXPECT_EQ(mic->rate, 48000u);
    EXPECT_EQ(mic->channels, 2u);
    auto inputs = controller->list_devices(StreamDirection::Input);
    ASSERT_TRUE(inputs) << inputs.error().display();
    EXPECT_TRUE(std::any_of(inputs->begin(), inputs->end(),
                            [](const AudioDevice& d) { return d.id == "OrvaneMeetingBus.monitor"; }));
}

class PulseToneLevels : public PulseAudioStreams, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(PulseToneLevels, AQueuedToneComesOutOfTheMonitorScaledByTheVolume) {
    const std::uint32_t volume = GetParam();
    PrivateSink sink;
    ASSERT_TRUE(sink.loaded()) << "pactl load-module failed";
    // The recorder also keeps the new sink out of its idle 2-second blocks.
    Recording recording;
    auto recorder = controller->open_capture_stream(DeviceSelector::id(sink.monitor()), recording.consumer());
    ASSERT_TRUE(recorder) << recorder.error().display();

    constexpr float kAmplitude = 0.5f;
    auto queue = PlaybackQueue::create(5760000);
    queue->set_volume_percent(volume);
    queue->push(tone(1000.0, kAmplitude, 48000 * 3 / 2, 1));
    StderrCapture err;
    auto player = controller->open_output_stream_default(DeviceSelector::id(sink.name()), queue);
    err.restore();
    ASSERT_TRUE(player) << player.error().display();
    const std::string open_line =
        "ORVANE_AUDIO_OPEN backend=pulse id=\"" + sink.name() + "\" rate=48000 channels=2 float32=true\n";
    EXPECT_NE(err.text().find(open_line), std::string::npos) << err.text();

    ASSERT_TRUE(wait_until([&] { return queue->is_drained(); }, 15s)) << "the output played the whole queue";
    // The last samples still travel through the server; wait for a second's worth of signal.
    ASSERT_TRUE(wait_until([&] { return recording.loud_block_levels(0.01f).size() >= 60; }, 10s));
    const float expected = kAmplitude / std::numbers::sqrt2_v<float> * static_cast<float>(volume) / 100.0f;
    const float measured = median(recording.loud_block_levels(0.01f));
    RecordProperty("measured_rms", std::to_string(measured));
    EXPECT_NEAR(measured, expected, expected * 0.03f) << "volume " << volume;
    EXPECT_GT(player->status()->played_frames.load(), 70000u);
    EXPECT_FALSE(player->has_ended());
    EXPECT_EQ(recorder->capture_stats()->dropped_frames.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Volumes, PulseToneLevels, ::testing::Values(100u, 50u));

TEST_F(PulseAudioStreams, ACaptureOfAMonitorFedByPaplayDeliversTwentyMillisecondBlocks) {
    const std::string path = "/tmp/orvane-audio-tone-" + std::to_string(::getpid()) + ".f32";
    {
        const auto samples = tone(440.0, 0.3f, 48000, 2);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    PrivateSink sink;
    ASSERT_TRUE(sink.loaded()) << "pactl load-module failed";
    Recording recording;
    auto capture = controller->open_capture_stream(DeviceSelector::id(sink.monitor()), recording.consumer());
    ASSERT_TRUE(capture) << capture.error().display();
    EXPECT_EQ(capture->rate(), 48000u);
    EXPECT_EQ(capture->channels(), 2u);

    const Command played = run({"paplay", "--raw", "--format=float32le", "--rate=48000", "--channels=2",
                                "--device=" + sink.name(), path});
    std::remove(path.c_str());
    ASSERT_EQ(played.status, 0) << "paplay failed";
    ASSERT_TRUE(wait_until([&] { return recording.loud_block_levels(0.05f).size() >= 30; }, 10s));

    const float level = median(recording.loud_block_levels(0.05f));
    RecordProperty("measured_rms", std::to_string(level));
    EXPECT_NEAR(level, 0.3f / std::numbers::sqrt2_v<float>, 0.01f);
    std::lock_guard lock(recording.mutex);
    ASSERT_GE(recording.blocks.size(), 2u);
    for (std::size_t i = 0; i < recording.blocks.size(); ++i) {
        const CaptureSink& b = recording.blocks[i];
        ASSERT_EQ(b.samples.size(), 1920u) << "960 stereo frames";
        EXPECT_EQ(b.sample_rate, 48000u);
        EXPECT_EQ(b.channels, 2u);
        EXPECT_TRUE(b.is_live());
        if (i > 0) {
            EXPECT_GE(b.captured_at, recording.blocks[i - 1].captured_at) << "capture order";
        }
    }
    EXPECT_EQ(capture->capture_stats()->dropped_frames.load(), 0u);
    EXPECT_EQ(capture->capture_stats()->discontinuities.load(), 0u);
}

TEST_F(PulseAudioStreams, AnUnknownDeviceIdIsNamedInTheError) {
    auto opened = controller->open_output_stream_default(DeviceSelector::id("NoSuchSink"), PlaybackQueue::create(10));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().display(), "selected device unavailable: Id(\"NoSuchSink\")");
}

TEST_F(PulseAudioStreams, ASeventeenChannelSinkIsRefused) {
    PrivateSink sink(17);
    ASSERT_TRUE(sink.loaded()) << "pactl load-module failed";
    auto opened = controller->open_output_stream_default(DeviceSelector::id(sink.name()), PlaybackQueue::create(10));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().display(), "unsupported client channel count 17; refusing to reinterpret audio");
    auto capture = controller->open_capture_stream(DeviceSelector::id(sink.monitor()), [](CaptureSink) {});
    ASSERT_FALSE(capture);
    EXPECT_EQ(capture.error().display(), "unsupported client channel count 17; refusing to reinterpret audio");
}

// The voice recorder on a monitor: 2 s of tone played by paplay become a 24 kHz mono sample
// whose loud part lasts 2 s at the tone's level.
TEST_F(PulseAudioStreams, RecordingAMonitorFedByPaplayGivesA24KilohertzReference) {
    const std::string path = "/tmp/orvane-audio-voice-" + std::to_string(::getpid()) + ".f32";
    {
        const auto samples = tone(440.0, 0.5f, 96000, 2);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    PrivateSink sink;
    ASSERT_TRUE(sink.loaded()) << "pactl load-module failed";
    auto recording = VoiceRecording::start(*controller, DeviceSelector::id(sink.monitor()));
    ASSERT_TRUE(recording) << reference_audio_error_name(recording.error());
    ASSERT_TRUE(wait_until([&] { return recording->progress().elapsed_ms >= 100; })) << "the stream runs";

    const Command played = run({"paplay", "--raw", "--format=float32le", "--rate=48000", "--channels=2",
                                "--device=" + sink.name(), path});
    std::remove(path.c_str());
    ASSERT_EQ(played.status, 0) << "paplay failed";
    // Until the tone is over and some silence followed it.
    bool heard = false;
    ASSERT_TRUE(wait_until(
        [&] {
            const RecordingProgress p = recording->progress();
            heard = heard || p.level > 0.4f;
            return heard && p.level < 0.01f;
        },
        10s));
    const std::uint64_t elapsed = recording->progress().elapsed_ms;
    EXPECT_EQ(recording->progress().status, kReferenceAudioHealthy);

    auto audio = std::move(*recording).finish();
    ASSERT_TRUE(audio) << reference_audio_error_name(audio.error());
    EXPECT_EQ(audio->sample_rate(), 24000u);
    EXPECT_EQ(audio->sample_count() % 480, 0u) << "whole 20 ms blocks, converted exactly";
    EXPECT_GE(audio->sample_count(), elapsed * 24);
    EXPECT_LE(audio->sample_count(), (elapsed + 1000) * 24);
    // The tone's abrupt end rings a little above its amplitude once band-limited.
    EXPECT_GE(audio->peak(), 0.49f);
    EXPECT_LE(audio->peak(), 0.56f);

    const std::vector<std::int16_t> pcm = audio->samples();
    const auto loud = [](std::int16_t s) { return std::abs(static_cast<int>(s)) > 3000; };
    const auto first = std::find_if(pcm.begin(), pcm.end(), loud);
    const auto last = std::find_if(pcm.rbegin(), pcm.rend(), loud);
    ASSERT_NE(first, pcm.end());
    const auto span = static_cast<std::size_t>(std::distance(first, last.base()));
    RecordProperty("loud_samples", std::to_string(span));
    // The server may lose a few milliseconds when a new stream joins the sink.
    EXPECT_NEAR(static_cast<double>(span), 48000.0, 480.0) << "2 s at 24 kHz";
    std::vector<float> middle;
    for (auto it = first + 2400; it < last.base() - 2400; ++it) middle.push_back(static_cast<float>(*it) / 32768.0f);
    const float level = rms(middle);
    RecordProperty("measured_rms", std::to_string(level));
    EXPECT_NEAR(level, 0.5f / std::numbers::sqrt2_v<float>, 0.01f);
    EXPECT_EQ(audio->clipped_samples(), 0u);
}

// The audition of a 24 kHz WAV through a 48 kHz null sink: its monitor carries one second of
// the tone at the file's level.
TEST_F(PulseAudioStreams, AnAuditionPlaysAWavThatTheSinksMonitorCarries) {
    constexpr float kAmplitude = 0.4f;
    const std::string path = "/tmp/orvane-audio-audition-" + std::to_string(::getpid()) + ".wav";
    {
        std::vector<std::int16_t> pcm(24000);
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            pcm[i] = static_cast<std::int16_t>(
                32767.0 * kAmplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 24000.0));
        }
        auto image = encode_wav_mono16(24000, pcm);
        ASSERT_TRUE(image);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image->bytes().data()), static_cast<std::streamsize>(image->bytes().size()));
    }
    auto reference = read_reference_audio_file(path);
    std::remove(path.c_str());
    ASSERT_TRUE(reference) << reference_audio_error_name(reference.error());
    EXPECT_EQ(reference->duration_ms(), 1000u);

    PrivateSink sink;
    ASSERT_TRUE(sink.loaded()) << "pactl load-module failed";
    Recording recording;
    auto recorder = controller->open_capture_stream(DeviceSelector::id(sink.monitor()), recording.consumer());
    ASSERT_TRUE(recorder) << recorder.error().display();
    auto queue = PlaybackQueue::create(48000 * 4);
    auto output = controller->open_output_stream_default(DeviceSelector::id(sink.name()), queue);
    ASSERT_TRUE(output) << output.error().display();

    auto player = audition_state_new(std::make_shared<const ReferenceAudio>(std::move(*reference)), output->rate());
    ASSERT_TRUE(player);
    AuditionFeed step;
    for (int i = 0; i < 100000 && !step.complete; ++i) {
        step = player->feed(*queue);
        if (step.code == AuditionFeed::kNothingQueued && !step.complete) {
            ASSERT_TRUE(wait_until([&] { return queue->queued_samples() < queue->capacity(); }));
        }
    }
    ASSERT_TRUE(step.complete);
    EXPECT_NE(step.code, AuditionFeed::kFailed);
    EXPECT_EQ(player->queued_total(), 48000u) << "one second at the output's rate";

    ASSERT_TRUE(wait_until([&] { return queue->is_drained(); }, 15s));
    ASSERT_TRUE(wait_until([&] { return recording.loud_block_levels(0.05f).size() >= 45; }, 10s));
    const std::vector<float> levels = recording.loud_block_levels(0.05f);
    RecordProperty("loud_blocks", std::to_string(levels.size()));
    EXPECT_LE(levels.size(), 52u) << "about fifty 20 ms blocks";
    const float measured = median(levels);
    RecordProperty("measured_rms", std::to_string(measured));
    EXPECT_NEAR(measured, kAmplitude / std::numbers::sqrt2_v<float>, 0.01f);
    EXPECT_EQ(recorder->capture_stats()->dropped_frames.load(), 0u);
}

}  // namespace
}  // namespace orvane
