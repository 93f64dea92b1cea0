// The real audio host capturing a paplay tone on a private PulseAudio daemon: the capture
// launcher starts it and its readers deliver mono chunks of the tone into the capture sender.
#include <unistd.h>

#include <cmath>
#include <csignal>

#include <gtest/gtest.h>

#include "orvane/test/build_paths.hpp"
#include "audio_test_support.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "workers/audio_process_list.hpp"
#include "workers/host_capture.hpp"
#include "workers/source_choices.hpp"

namespace orvane::workers {
namespace {

using namespace std::chrono_literals;
using audio_sources::RunningAppSource;
using audio_sources::SystemSource;

class RealHostCapture : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        ASSERT_TRUE(daemon->add_sink("Speakers", "Speakers"));
        // The player must not be one of ours: the host leaves the translator's own process
        // tree out of every capture. It is started detached, so it belongs to nobody here.
        const auto tone = (daemon->folder() / "tone.wav").string();
        const auto started_player = fakes::run_command(
            {"sh", "-c",
             "sox -n -r 48000 -c 1 -b 16 \"$1\" synth 60 sine 440 vol 0.5 && "
             "{ paplay -s \"$2\" -d Speakers \"$1\" </dev/null >/dev/null 2>&1 & echo $!; }",
             "sh", tone, daemon->server()});
        ASSERT_EQ(started_player.status, 0);
        player_pid = std::stoi(started_player.out);
        context.host = orvane::build_paths::audio_host_program;
        context.own_pid = static_cast<std::uint32_t>(::getpid());
        context.sender = sender;
        context.commands = ends.commands;
    }

    void TearDown() override {
        if (player_pid > 0) ::kill(player_pid, SIGKILL);
    }

    // Reads chunks until the last second of audio holds the tone (a busy machine may take a
    // while before the host hears the player: silence comes first); checks each chunk's form on
    // the way. The level of the last second read.
    double capture_rms(std::uint8_t kind) {
        std::vector<float> samples;
        double level = 0.0;
        (void)test::wait_until(
            [&] {
                while (auto chunk = chunks.try_receive()) {
                    EXPECT_EQ(chunk->channels, 1);
                    EXPECT_EQ(chunk->source_kind, kind);
                    EXPECT_EQ(chunk->sample_rate, 48000u);
                    samples.insert(samples.end(), chunk->samples.begin(), chunk->samples.end());
                }
                if (samples.size() < 48000) return false;
                samples.erase(samples.begin(), samples.end() - 48000);
                level = fakes::rms(samples);
                return level > 0.1;
            },
            20s);
        return level;
    }

    std::unique_ptr<fakes::PulseDaemon> daemon;
    int player_pid = 0;
    SessionCommandEnds ends = SessionCommands::create(32, PlaybackQueue::create(4800), PlaybackQueue::create(4800));
    std::shared_ptr<CaptureSender> sender = CaptureSender::create(128);
    ChannelReceiver<CaptureChunk> chunks = sender->renew();
    OwnerCounter selection = std::make_shared<std::atomic<std::uint64_t>>(1);
    CaptureContext context;
};

TEST_F(RealHostCapture, ApplicationFromTheListIsCapturedAsMonoChunksOfKind2) {
    const std::string id = "pid:" + std::to_string(player_pid);
    std::optional<ProcessRow> row;
    ASSERT_TRUE(test::wait_until(
        [&] {
            const auto rows = run_audio_process_list(orvane::build_paths::audio_host_program);
            if (!rows) return false;
            for (const auto& candidate : *rows) {
                if (candidate.id == id) row = candidate;
            }
            return row.has_value();
        },
        20s));
    const auto sources = build_audio_source_list(std::vector<ProcessRow>{*row}, context.own_pid, false);
    ASSERT_EQ(sources.size(), 3u);
    ListenCaptureState state(selection);
    const auto answer = start_listen_capture(state, 1, sources[2], context);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(*answer);
    // The tone, not silence (its level after the sound server's mixing is the host's tests' concern).
    EXPECT_GT(capture_rms(2), 0.1);
}

TEST_F(RealHostCapture, SystemIsCapturedAsMonoChunksOfKind3) {
    ListenCaptureState state(selection);
    const auto answer = start_listen_capture(state, 1, AudioSource{SystemSource{}}, context);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(*answer);
    EXPECT_GT(capture_rms(3), 0.1);
}

}  // namespace
}  // namespace orvane::workers
