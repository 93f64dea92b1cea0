#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "audio_sources/audio_host_path.hpp"
#include "audio_sources/audio_source.hpp"
#include "audio_sources/host_pcm_reader.hpp"
#include "audio_test_support.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::audio_sources {
namespace {

using test::StderrCapture;

TEST(AudioSourceText, EveryVariantHasItsStoredText) {
    EXPECT_EQ(AudioSource{OffSource{}}.setting_value(), "off");
    EXPECT_EQ(AudioSource{MeetingBusSource{}}.setting_value(), "meeting-bus");
    EXPECT_EQ(AudioSource{SystemSource{}}.setting_value(), "system");
    EXPECT_EQ((AudioSource{RunningAppSource{7, "/opt/Meet/meet", "Meet", 42}}.setting_value()), "app:/opt/Meet/meet");
    EXPECT_EQ(AudioSource{StoppedAppSource{"/opt/Meet/meet"}}.setting_value(), "app:/opt/Meet/meet");
}

TEST(AmbiguousSources, TwoProcessesOfOneImagePathInAnyCaseAreBothLeftOut) {
    const std::vector<AudioSource> candidates{
        {RunningAppSource{1, "C:\\Apps\\Meet.exe", "Meet", 10}},
        {RunningAppSource{2, "c:\\apps\\meet.EXE", "Meet", 11}},
        {RunningAppSource{3, "C:\\Apps\\Other.exe", "Other", 12}},
        {RunningAppSource{4, "/Ünïcode/ÄPP", "A", 13}},
        {RunningAppSource{5, "/ünïcode/äpp", "B", 14}},
        {SystemSource{}},
    };
    const auto counts = source_text_counts(candidates);
    std::vector<bool> kept;
    for (const auto& c : candidates) kept.push_back(drop_ambiguous_sources(c, counts));
    EXPECT_EQ(kept, (std::vector<bool>{false, false, true, false, false, true}));
}

TEST(AmbiguousSources, LowerCasingIsFullUnicode) {
    EXPECT_EQ(unicode_lowercase("ÄÖÜ ΣΑΣ Ж ABC"), "äöü σασ ж abc");
    EXPECT_EQ(unicode_lowercase("İ"), "i\u0307");
}

TEST(Pcm16Decoding, ConvertsSamplesAndKeepsASplitSample) {
    Pcm16Carry carry;
    const std::vector<std::uint8_t> extremes{0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(decode_pcm16_chunk(extremes, carry),
              (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 0.0f, -1.0f / 32768.0f}));
    EXPECT_FALSE(carry.pending);

    // 0x1234 split across two reads, then an odd read again.
    const std::vector<std::uint8_t> first{0x01, 0x00, 0x34};
    EXPECT_EQ(decode_pcm16_chunk(first, carry), (std::vector<float>{1.0f / 32768.0f}));
    EXPECT_TRUE(carry.pending);
    const std::vector<std::uint8_t> second{0x12, 0x00};
    EXPECT_EQ(decode_pcm16_chunk(second, carry), (std::vector<float>{0x1234 / 32768.0f}));
    EXPECT_TRUE(carry.pending);
    EXPECT_TRUE(decode_pcm16_chunk({}, carry).empty());
    EXPECT_TRUE(carry.pending) << "no bytes leave the carry alone";
    const std::vector<std::uint8_t> third{0x80};
    EXPECT_EQ(decode_pcm16_chunk(third, carry), (std::vector<float>{-32768.0f / 32768.0f}));
    EXPECT_FALSE(carry.pending);
}

// The audio host's standard output stood in for by a script writing PCM in odd-sized pieces.
class HostReader : public ::testing::Test {
protected:
    void SetUp() override {
        auto ends = SessionCommands::create(8, PlaybackQueue::create(4800), PlaybackQueue::create(4800));
        commands.emplace(ends.commands);
        command_receiver.emplace(std::move(ends.receiver));
        listen = sender->renew();
    }

    // Runs the reader over the script's output until it ends.
    void read_from_script(const std::string& script, std::uint64_t own_generation) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        HostPcmReader context{fds[0], generation, own_generation, sender, rate, ended, commands,
                              [this](std::function<void()> task) { posted.push_back(std::move(task)); },
                              [this] { ++notices; }, 2};
        run_host_pcm_reader(std::move(context));
        if (!test::reap_within(pid, std::chrono::seconds(30))) {
            ADD_FAILURE() << "gave up after 30 s waiting for the end of " << test::describe_process(pid);
            test::kill_child(pid);
        }
    }

    std::vector<float> received_samples() {
        std::vector<float> all;
        while (auto chunk = listen->try_receive()) {
            EXPECT_EQ(chunk->source_kind, 2);
            EXPECT_EQ(chunk->channels, 1);
            EXPECT_EQ(chunk->sample_rate, 44100u);
            all.insert(all.end(), chunk->samples.begin(), chunk->samples.end());
        }
        return all;
    }

    int stops() {
        int n = 0;
        while (auto envelope = command_receiver->try_receive()) {
            EXPECT_EQ(envelope->command, SessionCommand::stop(Direction::Listen));
            ++n;
        }
        return n;
    }

    void run_posted() {
        for (auto& task : posted) task();
        posted.clear();
    }

    OwnerCounter generation = std::make_shared<std::atomic<std::uint64_t>>(5);
    std::shared_ptr<CaptureSender> sender = CaptureSender::create(64);
    std::optional<ChannelReceiver<CaptureChunk>> listen;
    std::shared_ptr<std::atomic<std::uint32_t>> rate = std::make_shared<std::atomic<std::uint32_t>>(44100);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    std::optional<SessionCommands> commands;
    std::optional<ChannelReceiver<SessionCommandEnvelope>> command_receiver;
    std::vector<std::function<void()>> posted;
    int notices = 0;
};

TEST_F(HostReader, TheEndOfTheCurrentCaptureStopsListeningOnceAndTellsTheUser) {
    // -1.0, 0.5 split after its low byte, then 32767/32768.
    read_from_script(R"(printf '\000\200\000'; sleep 0.05; printf '\100\377'; sleep 0.05; printf '\177')", 5);
    EXPECT_EQ(received_samples(), (std::vector<float>{-1.0f, 0.5f, 32767.0f / 32768.0f}));
    EXPECT_TRUE(ended->load());
    EXPECT_EQ(stops(), 1);
    EXPECT_EQ(commands->current_sequence(Direction::Listen), 1u);
    ASSERT_EQ(posted.size(), 1u);
    run_posted();
    EXPECT_EQ(notices, 1);
}

TEST_F(HostReader, AfterANewerCaptureNothingIsSentOrPosted) {
    generation->store(6);
    read_from_script(R"(printf '\000\200\000\100')", 5);
    EXPECT_TRUE(received_samples().empty());
    EXPECT_FALSE(ended->load());
    EXPECT_EQ(stops(), 0);
    EXPECT_TRUE(posted.empty());
}

TEST_F(HostReader, ANewerCaptureBeforeTheUiStepRunsDropsTheNotice) {
    read_from_script("true", 5);
    EXPECT_EQ(stops(), 1);
    generation->store(6);
    run_posted();
    EXPECT_EQ(notices, 0);
}

TEST_F(HostReader, DroppedChunksAreLoggedAtOneTwoFourAndEight) {
    sender = CaptureSender::create(1);
    listen = sender->renew();
    // Eleven reads of two bytes each: one fills the channel, ten are dropped.
    std::string script;
    for (int i = 0; i < 11; ++i) script += "printf '\\001\\000'; sleep 0.02; ";
    StderrCapture err;
    read_from_script(script, 5);
    err.restore();
    std::vector<std::string> lines;
    std::istringstream text(err.text());
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("ORVANE_TAP")) lines.push_back(line);
    }
    ASSERT_FALSE(lines.empty()) << err.text();
    // Reads may merge on a busy machine; every line written is one of the powers of two.
    for (const auto& line : lines) {
        EXPECT_TRUE(line == "ORVANE_TAP capture_queue_dropped_chunks=1" || line == "ORVANE_TAP capture_queue_dropped_chunks=2" ||
                    line == "ORVANE_TAP capture_queue_dropped_chunks=4" || line == "ORVANE_TAP capture_queue_dropped_chunks=8")
            << line;
    }
    EXPECT_EQ(lines.front(), "ORVANE_TAP capture_queue_dropped_chunks=1");
}

class AudioHostLocation : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvane-host-path.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void touch(const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    std::filesystem::path root;
};

TEST_F(AudioHostLocation, FollowsTheVariableThenBesideThenAboveDeps) {
    const platform::MapEnvironment none;
    const platform::MapEnvironment configured(
        std::map<std::string, std::string, std::less<>>{{"ORVANE_AUDIO_HOST", "/no/such/host"}});
    EXPECT_EQ(audio_host_path(configured, root / "deps" / "orvane"), "/no/such/host") << "unchanged, unchecked";

    touch(root / "orvane-audio-host");
    EXPECT_EQ(audio_host_path(none, root / "deps" / "orvane"), root / "orvane-audio-host") << "parent of deps";
    EXPECT_EQ(audio_host_path(none, root / "Deps" / "orvane"), root / "Deps" / "orvane-audio-host")
        << "case differs: the beside candidate";
    EXPECT_EQ(audio_host_path(none, root / "bin" / "orvane"), root / "bin" / "orvane-audio-host") << "neither";
    touch(root / "deps" / "orvane-audio-host");
    EXPECT_EQ(audio_host_path(none, root / "deps" / "orvane"), root / "deps" / "orvane-audio-host") << "beside wins";
    EXPECT_EQ(audio_host_path(none, std::nullopt), std::filesystem::path());
    EXPECT_EQ(audio_host_path(none, std::filesystem::path("orvane")), std::filesystem::path()) << "no parent folder";
}

TEST(AudioHostLocationInTheBuild, TheProgramFindsTheHostBesideIt) {
    // The test program is not the application, but the rule gives a file beside it.
    const auto path = audio_host_path();
    EXPECT_EQ(path.filename(), "orvane-audio-host");
}

}  // namespace
}  // namespace orvane::audio_sources
