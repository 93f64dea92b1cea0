// The PulseAudio loopback against the test daemon: real players, real monitor streams.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "orvane/platform/process_loopback.hpp"
#include "orvane/test/program_ending.hpp"
#include "process_test_support.hpp"

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRate = 48000;

// Tones are unique per test: with the suite running in parallel, an exclude-mode capture
// also hears the other tests' players. Each is a whole number of cycles in the half second
// that is measured, so one tone does not leak into another's measurement.
class PulseLoopbackTest : public testing::Test {
protected:
    void SetUp() override {
        if (!test::pulse_available()) GTEST_SKIP() << "needs the test PulseAudio daemon (PULSE_SERVER unset)";
    }
    void TearDown() override {
        for (const auto& file : files_) std::filesystem::remove(file);
    }

    std::filesystem::path tone(double frequency, double amplitude) {
        const auto path = std::filesystem::temp_directory_path() /
                          fmt::format("orvane-loopback-{}-{}.wav", ::getpid(), files_.size());
        test::write_tone_wav(path, frequency, amplitude, 30.0);
        files_.push_back(path);
        return path;
    }

    std::unique_ptr<LoopbackClient> open(LoopbackParams params) {
        auto client = loopback_->activate(params, 10s);
        EXPECT_TRUE(client.has_value()) << (client ? "" : client.error().text);
        if (!client) return nullptr;
        auto initialized = (*client)->initialize({kRate, 2});
        EXPECT_TRUE(initialized.has_value()) << (initialized ? "" : initialized.error().text);
        auto started = (*client)->start();
        EXPECT_TRUE(started.has_value()) << (started ? "" : started.error().text);
        return std::move(*client);
    }

    SystemProcessInfo processes_;
    std::unique_ptr<ProcessLoopback> loopback_ = system_process_loopback(processes_);
    std::vector<std::filesystem::path> files_;
};

struct Captured {
    std::vector<float> mono;  // every packet, silent ones as zeros
    std::size_t packets = 0;
    std::size_t silent_packets = 0;
    std::size_t sounding_frames = 0;  // frames of packets that were not silent
};

// Reads packets until `enough` says so or the limit passes.
Captured capture_until(LoopbackClient& client, const std::function<bool(const Captured&)>& enough,
                       std::chrono::seconds limit = 20s) {
    Captured captured;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!enough(captured) && std::chrono::steady_clock::now() < deadline) {
        const LoopbackWait waited = client.wait(250ms);
        EXPECT_NE(waited, LoopbackWait::Failed);
        if (waited != LoopbackWait::Signalled) continue;
        for (;;) {
            auto frames = client.next_packet_frames();
            EXPECT_TRUE(frames.has_value());
            if (!frames || *frames == 0) break;
            auto packet = client.get_buffer();
            EXPECT_TRUE(packet.has_value());
            if (!packet) break;
            EXPECT_EQ(packet->frames, *frames);
            ++captured.packets;
            const bool silent = (packet->flags & kLoopbackSilent) != 0;
            if (silent) ++captured.silent_packets;
            for (std::uint32_t i = 0; i < packet->frames; ++i) {
                captured.mono.push_back(silent ? 0.0f : (packet->data[2 * i] + packet->data[2 * i + 1]) / 2.0f);
            }
            if (!silent) captured.sounding_frames += packet->frames;
            EXPECT_TRUE(client.release_buffer(packet->frames).has_value());
        }
    }
    return captured;
}

// The last `seconds` of the capture.
std::span<const float> tail(const Captured& captured, double seconds) {
    const auto n = std::min(captured.mono.size(), static_cast<std::size_t>(seconds * kRate));
    return std::span(captured.mono).last(n);
}

// Whether the last half second holds the tone at its amplitude (which it only does once the
// half second lies wholly after the stream's start).
bool has_tone(const Captured& captured, double frequency, double amplitude) {
    const auto last = tail(captured, 0.5);
    return last.size() == kRate / 2 && std::abs(test::tone_amplitude(last, frequency) - amplitude) < 0.03;
}

// The index of the sink input that `pid` owns, from pactl; a pactl that does not end with
// status 0 fails the test, saying how it ended and what it said on standard error, rather than
// reading as no such stream.
std::optional<std::uint32_t> sink_input_of(pid_t pid) {
    FILE* pipe = ::popen("pactl list sink-inputs 2>&1", "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "pactl list sink-inputs could not be started: " << std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    if (const int status = ::pclose(pipe); status != 0) {
        ADD_FAILURE() << "pactl list sink-inputs ended with " << orvane::test::system_status_words(status)
                      << " where exit status 0 was expected; it said:\n" << orvane::test::error_tail(text);
        return std::nullopt;
    }
    std::istringstream lines(text);
    std::string line;
    std::optional<std::uint32_t> current;
    const std::string owner = fmt::format("application.process.id = \"{}\"", pid);
    while (std::getline(lines, line)) {
        if (line.rfind("Sink Input #", 0) == 0) current = static_cast<std::uint32_t>(std::stoul(line.substr(12)));
        if (current && line.find(owner) != std::string::npos) return current;
    }
    return std::nullopt;
}

TEST_F(PulseLoopbackTest, IncludeModeHearsTheTargetAndNotItsNeighbour) {
    test::Child target({"paplay", tone(440.0, 0.5).string()});
    test::Child neighbour({"paplay", tone(1000.0, 0.3).string()});
    auto client = open({static_cast<Pid>(target.pid()), LoopbackMode::IncludeTargetProcessTree});
    ASSERT_TRUE(client);
    // A second of the target's stream, and then a last half second clear of the gaps a busy
    // machine puts into a player's stream (they arrive as silent packets).
    const Captured captured = capture_until(
        *client, [](const Captured& c) { return c.sounding_frames >= kRate && has_tone(c, 440.0, 0.5); });
    ASSERT_GE(captured.sounding_frames, kRate) << "the target's stream was never captured";
    const auto last = tail(captured, 0.5);
    EXPECT_NEAR(test::tone_amplitude(last, 440.0), 0.5, 0.03);
    EXPECT_LT(test::tone_amplitude(last, 1000.0), 0.03);  // the neighbour plays at 0.3
    EXPECT_NEAR(test::rms(last), 0.5 / std::sqrt(2.0), 0.03);
}

TEST_F(PulseLoopbackTest, IncludeModeHearsEveryProcessBelowTheTarget) {
    test::Child first({"paplay", tone(524.0, 0.4).string()});
    test::Child second({"paplay", tone(1500.0, 0.2).string()});
    // Both players are children of this test process.
    auto client = open({static_cast<Pid>(::getpid()), LoopbackMode::IncludeTargetProcessTree});
    ASSERT_TRUE(client);
    const Captured captured =
        capture_until(*client, [](const Captured& c) { return has_tone(c, 524.0, 0.4) && has_tone(c, 1500.0, 0.2); });
    EXPECT_TRUE(has_tone(captured, 524.0, 0.4));
    EXPECT_TRUE(has_tone(captured, 1500.0, 0.2));
}

TEST_F(PulseLoopbackTest, ExcludeModeHearsEverythingButTheExcludedTree) {
    test::Child excluded({"paplay", tone(612.0, 0.4).string()});
    test::Child other({"paplay", tone(1310.0, 0.3).string()});
    auto client = open({static_cast<Pid>(excluded.pid()), LoopbackMode::ExcludeTargetProcessTree});
    ASSERT_TRUE(client);
    const Captured captured = capture_until(*client, [](const Captured& c) { return has_tone(c, 1310.0, 0.3); });
    EXPECT_TRUE(has_tone(captured, 1310.0, 0.3));
    // The excluded tree plays at 0.4; a gap's click under load leaks a few thousandths into
    // every bin, so anything well below the tone's own level means it was left out.
    EXPECT_LT(test::tone_amplitude(tail(captured, 0.5), 612.0), 0.03);
}

TEST_F(PulseLoopbackTest, PicksUpAStreamThatStartsDuringTheCapture) {
    // The target tree is this test process, which plays nothing yet.
    auto client = open({static_cast<Pid>(::getpid()), LoopbackMode::IncludeTargetProcessTree});
    ASSERT_TRUE(client);
    const Captured before = capture_until(*client, [](const Captured& c) { return c.packets >= 10; });
    EXPECT_EQ(before.silent_packets, before.packets);
    test::Child late({"paplay", tone(734.0, 0.4).string()});
    const Captured after = capture_until(*client, [](const Captured& c) { return has_tone(c, 734.0, 0.4); });
    EXPECT_TRUE(has_tone(after, 734.0, 0.4));
}

TEST_F(PulseLoopbackTest, FollowsAStreamThatMovesToAnotherSink) {
    test::Child target({"paplay", "--device=OrvaneMeetingBus", tone(878.0, 0.4).string()});
    auto client = open({static_cast<Pid>(target.pid()), LoopbackMode::IncludeTargetProcessTree});
    ASSERT_TRUE(client);
    const Captured before = capture_until(*client, [](const Captured& c) { return has_tone(c, 878.0, 0.4); });
    ASSERT_TRUE(has_tone(before, 878.0, 0.4));
    const auto index = sink_input_of(target.pid());
    ASSERT_TRUE(index.has_value());
    const std::string move = fmt::format("pactl move-sink-input {} OrvaneVirtualMic", *index);
    const int move_status = std::system(move.c_str());
    ASSERT_EQ(move_status, 0) << move << " ended with " << orvane::test::system_status_words(move_status);
    // Moving ends the old monitor stream; the capture opens a new one on the new sink.
    const Captured moved =
        capture_until(*client, [](const Captured& c) { return c.mono.size() >= kRate && has_tone(c, 878.0, 0.4); });
    EXPECT_TRUE(has_tone(moved, 878.0, 0.4));
}

TEST_F(PulseLoopbackTest, DeliversSilentPacketsWhileNothingInScopePlays) {
    test::Child quiet({"sleep", "60"});
    auto client = open({static_cast<Pid>(quiet.pid()), LoopbackMode::IncludeTargetProcessTree});
    ASSERT_TRUE(client);
    EXPECT_EQ(client->buffer_frames(), 480u * 64);
    const Captured captured = capture_until(*client, [](const Captured& c) { return c.packets >= 20; });
    EXPECT_GE(captured.packets, 20u);
    EXPECT_EQ(captured.silent_packets, captured.packets);
    EXPECT_EQ(captured.mono.size(), captured.packets * 480);
    client->stop();
    client->stop();  // idempotent
}

TEST_F(PulseLoopbackTest, RefusesFormatsAndReleasesItCannotHonour) {
    auto activated = loopback_->activate({static_cast<Pid>(::getpid()), LoopbackMode::IncludeTargetProcessTree}, 10s);
    ASSERT_TRUE(activated.has_value());
    LoopbackClient& client = **activated;
    EXPECT_EQ(client.initialize({kRate, 0}).error().text, "Invalid argument (pulse error 3)");
    EXPECT_EQ(client.initialize({0, 2}).error().text, "Invalid argument (pulse error 3)");
    EXPECT_FALSE(client.start().has_value()) << "start before initialize";
    ASSERT_TRUE(client.initialize({kRate, 2}).has_value());
    EXPECT_FALSE(client.initialize({kRate, 2}).has_value()) << "a second initialize";
    ASSERT_TRUE(client.start().has_value());
    ASSERT_EQ(client.wait(5s), LoopbackWait::Signalled);
    auto packet = client.get_buffer();
    ASSERT_TRUE(packet.has_value());
    ASSERT_GT(packet->frames, 0u);
    EXPECT_FALSE(client.release_buffer(packet->frames + 1).has_value());
    EXPECT_TRUE(client.release_buffer(packet->frames).has_value());
}

TEST(PulseLoopbackActivation, ReportsAnUnreachableServer) {
    const std::string socket = (std::filesystem::temp_directory_path() / "orvane-no-such-pulse-socket").string();
    test::ScopedEnv server("PULSE_SERVER", ("unix:" + socket).c_str());
    SystemProcessInfo processes;
    const auto loopback = system_process_loopback(processes);
    auto client = loopback->activate({1, LoopbackMode::ExcludeTargetProcessTree}, 10s);
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error().kind, ActivationError::Kind::Failed);
    EXPECT_EQ(client.error().text, "Connection refused (pulse error 6)");
}

TEST(PulseLoopbackActivation, TimesOutWhenTheServerNeverAnswers) {
    // A socket that takes connections into its backlog and never says a word.
    const auto path = std::filesystem::temp_directory_path() / fmt::format("orvane-silent-pulse-{}", ::getpid());
    std::filesystem::remove(path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    test::ScopedEnv server("PULSE_SERVER", ("unix:" + path.string()).c_str());

    SystemProcessInfo processes;
    const auto loopback = system_process_loopback(processes);
    const auto begun = std::chrono::steady_clock::now();
    auto client = loopback->activate({1, LoopbackMode::ExcludeTargetProcessTree}, 300ms);
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error().kind, ActivationError::Kind::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - begun, 300ms);
    ::close(listener);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace orvane::platform
