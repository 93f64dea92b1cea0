// The real program on a private PulseAudio daemon: its start-up lines in order, the engine loop
// running, a quit or SIGTERM that ends it with status 0, the device listing mode, and an
// unreadable credentials file that is reported and left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "audio_test_support.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/platform/child_process.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using fakes::CableSpec;

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

// A program run with both output streams collected as they come.
class ProgramRun {
public:
    explicit ProgramRun(std::vector<std::string> args) {
        platform::ChildSpec spec;
        spec.program = ORVANE_PROGRAM_PATH;
        spec.arguments = std::move(args);
        spec.stdout_stream = platform::ChildStdio::pipe();
        spec.stderr_stream = platform::ChildStdio::pipe();
        auto child = platform::spawn_child(spec);
        if (!child) {
            ADD_FAILURE() << child.error().display();
            return;
        }
        child_ = std::move(*child);
        readers_.emplace_back([this, fd = child_->take_stdout()] { collect(fd.get(), out_); });
        readers_.emplace_back([this, fd = child_->take_stderr()] { collect(fd.get(), err_); });
    }
    ~ProgramRun() {
        if (child_) (void)child_->kill();
        for (auto& reader : readers_) reader.join();
    }

    bool started() const { return child_ != nullptr; }
    void terminate() { ASSERT_TRUE(child_->terminate().has_value()); }
    std::string out() const {
        std::lock_guard lock(mutex_);
        return out_;
    }
    std::string err() const {
        std::lock_guard lock(mutex_);
        return err_;
    }
    bool wait_out(const std::string& needle, std::size_t times = 1) const {
        return test::wait_until([&] { return count_of(out(), needle) >= times; }, 60s);
    }
    // The exit status when the program ends within `limit`, once both streams have been read to
    // their end (or a little later, when something the program started still holds them).
    std::optional<platform::ExitStatus> wait_exit(std::chrono::milliseconds limit) {
        auto status = child_->wait_for(limit);
        if (!status || !*status) return std::nullopt;
        (void)test::wait_until([this] { return streams_ended_.load() == 2; }, 10s);
        return **status;
    }

private:
    void collect(int fd, std::string& into) {
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (got < 0) {
                if (errno == EINTR) continue;
                break;
            }
            std::lock_guard lock(mutex_);
            into.append(buffer, static_cast<std::size_t>(got));
        }
        streams_ended_.fetch_add(1);
    }

    std::unique_ptr<platform::ChildProcess> child_;
    mutable std::mutex mutex_;
    std::string out_;
    std::string err_;
    std::atomic<int> streams_ended_{0};
    std::vector<std::thread> readers_;
};

// A daemon with both cables and a configuration folder whose settings store the cable routes.
struct ProgramFixture : ::testing::Test {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
        ASSERT_TRUE(daemon->add_cable(CableSpec::listen()));
        config = daemon->folder() / "config";
        std::filesystem::create_directories(config / "Orvane");
        std::ofstream(config / "Orvane" / "settings.toml")
            << "listen_source = \"off\"\n"
               "[windows_audio]\n"
               "speak_render_id = \"OrvaneVirtualMic\"\n"
               "speak_capture_id = \"OrvaneVirtualMic.capture\"\n"
               "listen_render_id = \"OrvaneMeetingBus\"\n"
               "listen_capture_id = \"OrvaneMeetingBus.capture\"\n";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ORVANE_DOUBAO_API_KEY", "doubao-test-key", 1);
        for (const char* name : {"ORVANE_AUDIO_HOST", "APPDATA", "USERPROFILE", "ORVANE_GEMINI_API_KEY",
                                 "ORVANE_QWEN_API_KEY", "ORVANE_QWEN_WORKSPACE_ID", "ORVANE_OPENAI_API_KEY",
                                 "ORVANE_TEST_CONTROL"}) {
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        ::unsetenv("ORVANE_DOUBAO_API_KEY");
        ::unsetenv("ORVANE_TEST_CONTROL");
    }

    // A control FIFO the next program run reads.
    std::string control_fifo() {
        const std::string fifo = (daemon->folder() / "control").string();
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ::setenv("ORVANE_TEST_CONTROL", fifo.c_str(), 1);
        return fifo;
    }

    std::unique_ptr<fakes::PulseDaemon> daemon;
    std::filesystem::path config;
};

using ProgramStartup = ProgramFixture;

TEST_F(ProgramStartup, NormalStartWritesItsLinesInOrderAndQuitEndsWithStatusZero) {
    const std::string fifo = control_fifo();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << "quit\n";
    }
    const auto status = run.wait_exit(9s);
    ASSERT_TRUE(status) << "the program did not end within 9 s\n" << run.err();
    EXPECT_TRUE(status->success()) << status->display();

    const std::string out = run.out();
    const std::vector<std::string> lines = {
        "ORVANE_UI speak=我说 listen=我听 providers=豆包同声传译 2.0,Gemini 3.5 Live Translate,OpenAI "
        "gpt-realtime-translate,千问 qwen3.8-livetranslate\n",
        "ORVANE_DEVICES speak_inputs=",
        "ORVANE_HELPER ",
        "ORVANE_OUTPUT opened=OrvaneVirtualMic rate=48000\n",
        "ORVANE_CREDENTIALS doubao=true qwen=false qwen_workspace=false gemini=false\n",
        "ORVANE_WINDOW title=Orvane\nORVANE_ENGINE loop=running\n",
    };
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const auto at = out.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << out;
        from = at + line.size();
    }
    EXPECT_EQ(count_of(out, "ORVANE_ENGINE loop=running\n"), 2u) << out;
    EXPECT_EQ(run.err().find("shutdown usage confirmation timed out"), std::string::npos) << run.err();
}

TEST_F(ProgramStartup, SigtermClosesTheWindowAndEndsWithStatusZero) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    run.terminate();
    const auto status = run.wait_exit(9s);
    ASSERT_TRUE(status) << "the program did not end within 9 s\n" << run.err();
    EXPECT_TRUE(status->success()) << status->display() << "\n" << run.err();
}

TEST_F(ProgramStartup, UnreadableCredentialsAreReportedNoticedAndLeftAlone) {
    const auto file = config / "Orvane" / "credentials.dpapi";
    const std::string sealed = "sealed under another key: not ours to read \x01\x02\x03";
    std::ofstream(file, std::ios::binary) << sealed;
    const std::string fifo = control_fifo();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << "print notice_text\nquit\n";
    }
    const auto status = run.wait_exit(9s);
    ASSERT_TRUE(status && status->success()) << run.err();
    EXPECT_NE(run.err().find("ORVANE_CREDENTIALS file unreadable: "), std::string::npos) << run.err();
    EXPECT_EQ(run.err().find("not ours"), std::string::npos) << "no file content in the log";
    EXPECT_NE(run.out().find("ORVANE_TEST notice_text=本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥\n"),
              std::string::npos)
        << run.out();
    EXPECT_NE(run.out().find("ORVANE_CREDENTIALS doubao=true "), std::string::npos) << "the environment's key";
    EXPECT_EQ(read_file(file), sealed) << "the file is unchanged";
}

TEST_F(ProgramStartup, HifiSetupOpensTheCableGuide) {
    const std::string fifo = control_fifo();
    ProgramRun run({"--hifi-setup"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << "print hifi_cable_guide_open\nquit\n";
    }
    const auto status = run.wait_exit(9s);
    ASSERT_TRUE(status && status->success()) << run.err();
    EXPECT_NE(run.out().find("ORVANE_TEST hifi_cable_guide_open=true\n"), std::string::npos) << run.out();
}

using ProgramListing = ProgramFixture;

TEST_F(ProgramListing, ListsCaptureEndpointsFirstWithoutMonitorsAndOpensNoWindow) {
    ProgramRun run({"--hifi-setup", "--list-audio-devices"});
    ASSERT_TRUE(run.started());
    const auto status = run.wait_exit(60s);
    ASSERT_TRUE(status) << run.err();
    EXPECT_TRUE(status->success()) << status->display() << "\n" << run.err();
    const std::string out = run.out();
    EXPECT_NE(out.find("ORVANE_DEVICE direction=Input id=\"OrvaneVirtualMic.capture\" label=\"OrvaneVirtualMic\" "
                       "rate=48000 channels=2\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ORVANE_DEVICE direction=Output id=\"OrvaneMeetingBus\" "), std::string::npos) << out;
    EXPECT_EQ(out.find(".monitor\""), std::string::npos) << out;
    EXPECT_EQ(out.find("ORVANE_WINDOW"), std::string::npos) << out;
    std::istringstream lines(out);
    bool output_seen = false;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(line.starts_with("ORVANE_DEVICE direction=")) << line;
        const bool output = line.starts_with("ORVANE_DEVICE direction=Output");
        EXPECT_FALSE(output_seen && !output) << "capture endpoints come first: " << line;
        output_seen = output_seen || output;
    }
}

TEST_F(ProgramListing, WithoutASoundServerTheListingFailsWithStatusOne) {
    ::setenv("PULSE_SERVER", (daemon->folder() / "no-such-socket").c_str(), 1);
    ProgramRun run({"--list-audio-devices"});
    ASSERT_TRUE(run.started());
    const auto status = run.wait_exit(60s);
    ::setenv("PULSE_SERVER", daemon->server().c_str(), 1);
    ASSERT_TRUE(status) << run.err();
    EXPECT_EQ(status->kind, platform::ExitStatus::Kind::exited);
    EXPECT_EQ(status->value, 1) << run.out() << run.err();
    EXPECT_NE(run.err().find("ORVANE_DEVICES "), std::string::npos) << run.err();
    EXPECT_EQ(run.out().find("ORVANE_DEVICE "), std::string::npos) << run.out();
}

}  // namespace
}  // namespace orvane
