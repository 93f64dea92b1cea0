// Real streams through cubeb on the private PulseAudio daemon that ./test starts (the cables'
// null sinks OrvaneVirtualMic and OrvaneMeetingBus, 48 kHz stereo, and their capture ends).
// Skipped when no server is given.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "audio_test_support.hpp"
#include "orvane/test/bounded_wait.hpp"
#include "orvane/audio/audition.hpp"
#include "orvane/audio/voice_recording.hpp"
#include "orvane/platform/thread_priority.hpp"
#include "orvane/test/counting_allocator.hpp"
#include "stream_callbacks.hpp"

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
    auto read = test::read_to_end(pipe_fds[0], std::chrono::seconds(60));
    ::close(pipe_fds[0]);
    result.out = std::move(read.text);
    const auto status = read.ended ? test::reap_within(pid, std::chrono::seconds(10)) : std::nullopt;
    if (!status) {
        ADD_FAILURE() << "gave up waiting for the end of " << test::describe_process(pid);
        test::kill_child(pid);
        return result;
    }
    result.status = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return result;
}

std::vector<float> pulse_tone(double frequency, float amplitude, std::size_t frames, std::size_t channels) {
    std::vector<float> out(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 48000.0));
        for (std::size_t c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return out;
}

float pulse_rms(std::span<const float> samples) {
    double sum = 0.0;
    for (const float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// Blocks captured from one stream, shared with its capture thread. Each block's level is worked
// out as it arrives, before the lock: a test polling the levels holds the lock only to copy a
// few floats, so it never keeps the capture thread waiting long enough to overflow its ring.
struct Recording {
    std::mutex mutex;
    std::vector<CaptureSink> blocks;
    std::vector<float> levels;  // RMS of each block, in order

    CaptureConsumer consumer() {
        return [this](CaptureSink sink) {
            const float level = pulse_rms(sink.samples);
            std::lock_guard lock(mutex);
            blocks.push_back(std::move(sink));
            levels.push_back(level);
        };
    }
    std::vector<float> block_levels() {
        std::lock_guard lock(mutex);
        return levels;
    }
    // RMS of each block that carries signal.
    std::vector<float> loud_block_levels(float threshold) {
        std::vector<float> loud;
        for (const float level : block_levels()) {
            if (level > threshold) loud.push_back(level);
        }
        return loud;
    }
};

// The span of a played signal in a recording's block levels: from the first block above
// `threshold` to the last one.
struct SignalSpan {
    bool ended = false;  // the last loud block is followed by `quiet_blocks` below the threshold
    // A block inside the span fell below 90 % of the signal's median level. A steady tone keeps
    // every whole block at one level, so any dip is silence played in its place, even a short
    // stretch that two blocks share; samples lost from the tone itself shorten it without a dip.
    bool gapped = false;
};

float median(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0f : v[v.size() / 2];
}

SignalSpan signal_span(const std::vector<float>& levels, float threshold, std::size_t quiet_blocks) {
    std::size_t first = levels.size();
    std::size_t last = 0;
    std::vector<float> loud;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] <= threshold) continue;
        first = std::min(first, i);
        last = i;
        loud.push_back(levels[i]);
    }
    SignalSpan span;
    if (loud.empty()) return span;
    span.ended = levels.size() - 1 - last >= quiet_blocks;
    const float floor = median(loud) * 0.9f;
    for (std::size_t i = first + 1; i < last; ++i) span.gapped = span.gapped || levels[i] < floor;
    return span;
}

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

// Writes `seconds_of_tone` of a 440 Hz stereo tone between `lead_in` and `tail` seconds of
// silence as raw 48 kHz float32 for paplay. The lead-in keeps the tone clear of the moment its
// stream joins the sink, where the server may drop or repeat a few milliseconds.
std::string write_tone_file(const std::string& stem, float amplitude, double seconds_of_tone, double lead_in = 0.5,
                            double tail = 0.2) {
    const std::string path = "/tmp/orvane-audio-" + stem + "-" + std::to_string(::getpid()) + ".f32";
    const auto lead = static_cast<std::size_t>(lead_in * 48000.0) * 2;
    std::vector<float> samples(lead, 0.0f);
    const auto body = pulse_tone(440.0, amplitude, static_cast<std::size_t>(seconds_of_tone * 48000.0), 2);
    samples.insert(samples.end(), body.begin(), body.end());
    samples.resize(samples.size() + static_cast<std::size_t>(tail * 48000.0) * 2, 0.0f);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return path;
}

// How long a signal of RMS `level` must last to carry the energy of these blocks of 20 ms,
// in milliseconds. Unlike a count of loud blocks or the span from the first loud sample to the
// last, it does not grow when a late callback splits the signal with a stretch of silence.
double duration_at_level_ms(std::span<const float> block_levels, float level) {
    double energy = 0.0;
    for (const float l : block_levels) energy += static_cast<double>(l) * l;
    return energy / (static_cast<double>(level) * level) * 20.0;
}

// Generous limits for waits on a busy machine: they only bound a wait for a state.
constexpr auto kStateLimit = 60s;

class PulseAudioStreams : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("PULSE_SERVER") == nullptr) {
            GTEST_SKIP() << "no PulseAudio server (PULSE_SERVER is not set); ./test starts one";
        }
        // Audio threads on a desktop run at raised priority; without it a machine busy with
        // builds can starve the capture worker for longer than its ring lasts (a third of a
        // second), and the stream rightly reports lost frames. The threads started from here
        // on inherit the level; without the privilege this changes nothing.
        (void)::setpriority(PRIO_PROCESS, 0, -10);
        StderrCapture err;
        auto spawned = AudioController::spawn();
        err.restore();
        ASSERT_TRUE(spawned) << spawned.error().display();
        controller.emplace(std::move(*spawned));
        startup_log = err.text();
    }

    // True when the capture lost frames: the machine kept its worker off the processor for
    // longer than the capture ring lasts (a third of a second), which the stream rightly
    // reports. Such a run says nothing about the audio path.
    static bool lost(const StreamHandle& capture) {
        const auto& stats = capture.capture_stats();
        return stats->dropped_frames.load() != 0 || stats->discontinuities.load() != 0;
    }

    // Runs a test body until it runs without lost audio (it sets `starved` and returns before
    // its checks when the machine kept a stream's thread away long enough to lose some), at
    // most five times: a fault in the audio path loses the same way every time.
    void run_unstarved(const std::function<void(bool& starved)>& body) {
        for (int attempt = 1; attempt <= 5; ++attempt) {
            bool starved = false;
            body(starved);
            if (HasFailure() || !starved) return;
            RecordProperty("starved_attempt_" + std::to_string(attempt), "lost audio");
        }
        FAIL() << "every attempt lost audio to a starved stream";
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

// The library's callback thread is asked into the real-time class (where the system grants it,
// as it does to a privileged test run), so a machine whose processors are all busy does not keep
// it from feeding the device; each of its threads is asked once.
TEST_F(PulseAudioStreams, TheCallbackThreadRunsInTheRealTimeClassWhereTheSystemGrantsIt) {
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, bool>> asked;
    auto own = AudioController::spawn_with(cubeb_backend_factory(), {}, "pulse",
                                           [&, platform = realtime_callback_threads()](std::uint64_t thread) {
                                               const bool granted = platform(thread);
                                               std::lock_guard lock(mutex);
                                               asked.emplace_back(thread, granted);
                                               return granted;
                                           });
    ASSERT_TRUE(own) << own.error().display();
    const auto answers = [&] {
        std::lock_guard lock(mutex);
        return asked;
    };
    auto queue = PlaybackQueue::create(48000);
    auto output = own->open_output_stream_default(DeviceSelector::id("OrvaneMeetingBus"), queue);
    ASSERT_TRUE(output) << output.error().display();
    auto capture = own->open_capture_stream(DeviceSelector::id("OrvaneMeetingBus.monitor"), [](CaptureSink) {});
    ASSERT_TRUE(capture) << capture.error().display();
    ASSERT_TRUE(wait_until([&] { return capture->status()->requested_frames.load() > 0 && !answers().empty(); },
                           kStateLimit));
    // Two more commands: the controller has then looked at both streams' threads.
    ASSERT_TRUE(own->list_devices(StreamDirection::Output));
    ASSERT_TRUE(own->list_devices(StreamDirection::Output));
    const auto seen = answers();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NE(seen[i].first, platform::current_system_thread().value);
        for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i].first, seen[j].first) << "asked twice";
    }
    if (!seen.front().second) GTEST_SKIP() << "the system refuses real-time scheduling to this process";
    const auto scheduling = platform::thread_scheduling(platform::SystemThreadId{seen.front().first});
    ASSERT_TRUE(scheduling);
    EXPECT_TRUE(scheduling->realtime);
    EXPECT_GE(scheduling->priority, 1);
    EXPECT_LE(scheduling->priority, 4);
    // The stream plays on from there.
    const auto before = output->status()->requested_frames.load();
    EXPECT_TRUE(wait_until([&] { return output->status()->requested_frames.load() > before; }, kStateLimit));
}

// The program's output callbacks, counting the allocations of the library thread that calls them
// (the library's own are C allocations, which the count leaves out) for their first kCounted
// periods, from the second on: the first is where the library's callback wrapper notes its thread.
class CountingOutputCallbacks final : public StreamCallbacks {
public:
    static constexpr int kCounted = 200;
    explicit CountingOutputCallbacks(std::unique_ptr<StreamCallbacks> inner) : inner_(std::move(inner)) {}
    long on_data(const float* input, float* output, long frames) noexcept override {
        const int call = calls_.load();
        if (call == 0) test::set_allocation_counting(true);
        const long done = inner_->on_data(input, output, frames);
        if (call + 1 == kCounted) test::set_allocation_counting(false);
        calls_.store(call + 1);
        return done;
    }
    void on_state(BackendStreamState state) noexcept override { inner_->on_state(state); }
    void on_device_changed() noexcept override { inner_->on_device_changed(); }
    int calls() const { return calls_.load(); }

private:
    std::unique_ptr<StreamCallbacks> inner_;
    std::atomic<int> calls_{0};
};

// Every period of a real output stream, from the library's thread through the program's callback
// wrapper to the playback queue and back, allocates nothing (with diagnostics on, so the
// callback's clock reads are in the path too).
TEST_F(PulseAudioStreams, ARealOutputStreamsCallbacksAllocateNothing) {
    auto backend = cubeb_backend_factory()();
    ASSERT_TRUE(backend);
    auto devices = (*backend)->enumerate_devices(StreamDirection::Output);
    ASSERT_TRUE(devices);
    const void* handle = nullptr;
    bool found = false;
    for (const BackendDeviceInfo& d : (*devices)->devices()) {
        if (d.device_id == "OrvaneMeetingBus") {
            handle = d.handle;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    auto status = std::make_shared<StreamStatus>();
    auto queue = PlaybackQueue::create(48000 * 10);
    queue->configure_output(48000, 2);
    queue->set_fill_limit(0);
    queue->push(pulse_tone(440.0, 0.3f, 48000 * 8, 1));
    CountingOutputCallbacks callbacks(std::make_unique<audio_detail::OutputCallbacks>(status, queue, true, 2));
    const std::size_t before = test::allocation_count();
    auto stream = (*backend)->stream_init("Orvane audio", StreamDirection::Output, handle,
                                          StreamParams{48000, 2, ChannelLayout::Stereo}, 1200, callbacks);
    ASSERT_TRUE(stream);
    ASSERT_TRUE((*stream)->start());
    EXPECT_TRUE(wait_until([&] { return callbacks.calls() > CountingOutputCallbacks::kCounted; }, kStateLimit));
    (void)(*stream)->stop();
    stream->reset();
    EXPECT_GT(status->played_frames.load(), 0u);
    EXPECT_EQ(test::allocation_count() - before, 0u);
}

class PulseToneLevels : public PulseAudioStreams, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(PulseToneLevels, AQueuedToneComesOutOfTheMonitorScaledByTheVolume) {
    const std::uint32_t volume = GetParam();
    run_unstarved([&](bool& starved) {
        PrivateSink sink;
        ASSERT_TRUE(sink.loaded()) << "pactl load-module failed";
        // The recorder also keeps the new sink out of its idle 2-second blocks.
        Recording recording;
        auto recorder = controller->open_capture_stream(DeviceSelector::id(sink.monitor()), recording.consumer());
        ASSERT_TRUE(recorder) << recorder.error().display();

        constexpr float kAmplitude = 0.5f;
        auto queue = PlaybackQueue::create(5760000);
        queue->set_volume_percent(volume);
        queue->push(pulse_tone(1000.0, kAmplitude, 48000 * 3 / 2, 1));
        StderrCapture err;
        auto player = controller->open_output_stream_default(DeviceSelector::id(sink.name()), queue);
        err.restore();
        ASSERT_TRUE(player) << player.error().display();
        const std::string open_line =
            "ORVANE_AUDIO_OPEN backend=pulse id=\"" + sink.name() + "\" rate=48000 channels=2 float32=true\n";
        EXPECT_NE(err.text().find(open_line), std::string::npos) << err.text();

        ASSERT_TRUE(wait_until([&] { return queue->is_drained(); }, kStateLimit)) << "the output played the whole queue";
        // The last samples still travel through the server; wait for a second's worth of signal.
        ASSERT_TRUE(wait_until([&] { return recording.loud_block_levels(0.01f).size() >= 60 || lost(*recorder); },
                               kStateLimit));
        if (lost(*recorder)) {
            starved = true;
            return;
        }
        const float expected = kAmplitude / std::numbers::sqrt2_v<float> * static_cast<float>(volume) / 100.0f;
        const float measured = median(recording.loud_block_levels(0.01f));
        RecordProperty("measured_rms", std::to_string(measured));
        EXPECT_NEAR(measured, expected, expected * 0.03f) << "volume " << volume;
        EXPECT_GT(player->status()->played_frames.load(), 70000u);
        EXPECT_FALSE(player->has_ended());
    });
}

INSTANTIATE_TEST_SUITE_P(Volumes, PulseToneLevels, ::testing::Values(100u, 50u));

TEST_F(PulseAudioStreams, ACaptureOfAMonitorFedByPaplayDeliversTwentyMillisecondBlocks) {
    run_unstarved([&](bool& starved) {
        const std::string path = write_tone_file("tone", 0.3f, 1.0);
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
        ASSERT_TRUE(wait_until([&] { return recording.loud_block_levels(0.05f).size() >= 30 || lost(*capture); },
                               kStateLimit));
        if (lost(*capture)) {
            starved = true;
            return;
        }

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
    });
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
// holding 2 s of the tone at its level.
TEST_F(PulseAudioStreams, RecordingAMonitorFedByPaplayGivesA24KilohertzReference) {
    run_unstarved([&](bool& starved) {
        constexpr float kAmplitude = 0.5f;
        const std::string path = write_tone_file("voice", kAmplitude, 2.0);
        PrivateSink sink;
        ASSERT_TRUE(sink.loaded()) << "pactl load-module failed";
        const auto started = std::chrono::steady_clock::now();
        auto recording = VoiceRecording::start(*controller, DeviceSelector::id(sink.monitor()));
        ASSERT_TRUE(recording) << reference_audio_error_name(recording.error());
        ASSERT_TRUE(wait_until([&] { return recording->progress().elapsed_ms >= 100; }, kStateLimit)) << "the stream runs";

        // paplay returns once the server has played everything it sent.
        const Command played = run({"paplay", "--raw", "--format=float32le", "--rate=48000", "--channels=2",
                                    "--device=" + sink.name(), path});
        const auto played_until = std::chrono::steady_clock::now();
        std::remove(path.c_str());
        ASSERT_EQ(played.status, 0) << "paplay failed";
        // The sink runs on the wall clock, so once the recording holds as many milliseconds as have
        // passed since it started (and a margin for the way through the server), it holds the tone.
        const auto needed_ms =
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(played_until - started).count()) + 200;
        const std::uint8_t lost_code = reference_audio_error_code(ReferenceAudioError::AudioLost);
        ASSERT_TRUE(wait_until(
            [&] {
                const RecordingProgress p = recording->progress();
                return p.elapsed_ms >= needed_ms || p.status == lost_code;
            },
            kStateLimit))
            << "the recording caught up with the end of the playback";
        const RecordingProgress before_finish = recording->progress();
        if (before_finish.status == lost_code) {
            starved = true;
            return;
        }
        EXPECT_EQ(before_finish.status, kReferenceAudioHealthy);

        auto audio = std::move(*recording).finish();
        ASSERT_TRUE(audio) << reference_audio_error_name(audio.error());
        EXPECT_EQ(audio->sample_rate(), 24000u);
        EXPECT_EQ(audio->sample_count() % 480, 0u) << "whole 20 ms blocks, converted exactly";
        EXPECT_GE(audio->sample_count(), before_finish.elapsed_ms * 24);
        // The tone's abrupt ends ring a little above its amplitude once band-limited.
        EXPECT_GE(audio->peak(), 0.49f);
        EXPECT_LE(audio->peak(), 0.56f);
        EXPECT_EQ(audio->clipped_samples(), 0u);

        // Level and length of the tone, from 20 ms blocks of the recording.
        const std::vector<std::int16_t> pcm = audio->samples();
        std::vector<float> levels;
        for (std::size_t at = 0; at + 480 <= pcm.size(); at += 480) {
            std::vector<float> block(480);
            for (std::size_t i = 0; i < 480; ++i) block[i] = static_cast<float>(pcm[at + i]) / 32768.0f;
            if (const float level = pulse_rms(block); level > 0.05f) levels.push_back(level);
        }
        const float level = median(levels);
        RecordProperty("measured_rms", std::to_string(level));
        EXPECT_NEAR(level, kAmplitude / std::numbers::sqrt2_v<float>, 0.01f);
        const double duration_ms = duration_at_level_ms(levels, kAmplitude / std::numbers::sqrt2_v<float>);
        RecordProperty("tone_ms", std::to_string(duration_ms));
        EXPECT_NEAR(duration_ms, 2000.0, 20.0) << "2 s of tone, nothing lost or doubled";
    });
}

// The audition of a 24 kHz WAV through a 48 kHz null sink: its monitor carries the file's second
// of tone at the file's level.
TEST_F(PulseAudioStreams, AnAuditionPlaysAWavThatTheSinksMonitorCarries) {
    run_unstarved([&](bool& starved) {
        constexpr float kAmplitude = 0.4f;
        constexpr std::size_t kLeadInFrames = 12000;
        constexpr std::size_t kTailFrames = 4800;
        const std::string path = "/tmp/orvane-audio-audition-" + std::to_string(::getpid()) + ".wav";
        {
            // 0.5 s of silence, the second of tone, 0.2 s of silence: the lead-in keeps the tone
            // clear of the moment the stream joins the sink, where the server may drop a few
            // milliseconds (more on a busy machine), as for paplay's files above.
            std::vector<std::int16_t> pcm(kLeadInFrames + 24000 + kTailFrames, 0);
            for (std::size_t i = 0; i < 24000; ++i) {
                pcm[kLeadInFrames + i] = static_cast<std::int16_t>(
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
        EXPECT_EQ(reference->duration_ms(), 1700u);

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
                ASSERT_TRUE(wait_until([&] { return queue->queued_samples() < queue->capacity(); }, kStateLimit));
            }
        }
        ASSERT_TRUE(step.complete);
        EXPECT_NE(step.code, AuditionFeed::kFailed);
        EXPECT_EQ(player->queued_total(), 81600u) << "1.7 s at the output's rate";

        ASSERT_TRUE(wait_until([&] { return queue->is_drained(); }, kStateLimit));
        // Until the monitor has carried the whole second (drained means handed to the server), or
        // the tone has ended: the 0.2 s of silence after it has come through.
        const float expected = kAmplitude / std::numbers::sqrt2_v<float>;
        ASSERT_TRUE(wait_until(
            [&] {
                return duration_at_level_ms(recording.loud_block_levels(0.05f), expected) >= 980.0 || lost(*recorder) ||
                       signal_span(recording.block_levels(), 0.05f, 10).ended;
            },
            kStateLimit));
        // A tone with a silent stretch inside lost that stretch to the output's side: the machine
        // kept the output callback away until the server had played silence in its place.
        const bool output_starved = duration_at_level_ms(recording.loud_block_levels(0.05f), expected) < 980.0 &&
                                    signal_span(recording.block_levels(), 0.05f, 10).gapped;
        if (lost(*recorder) || output_starved) {
            starved = true;
            return;
        }
        const std::vector<float> levels = recording.loud_block_levels(0.05f);
        const float measured = median(levels);
        RecordProperty("measured_rms", std::to_string(measured));
        EXPECT_NEAR(measured, expected, 0.01f);
        const double duration_ms = duration_at_level_ms(levels, expected);
        RecordProperty("tone_ms", std::to_string(duration_ms));
        EXPECT_NEAR(duration_ms, 1000.0, 20.0) << "one second of the file, nothing lost or doubled";
    });
}

}  // namespace
}  // namespace orvane
