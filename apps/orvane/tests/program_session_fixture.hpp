// A meeting session of the real program on its own PulseAudio daemon, for tests that inject a
// fault while it runs: the cables of orvane-driver-setup, a speaker and a microphone fed with a
// spoken sentence, the fake services on 127.0.0.1, a stored login and a personal Doubao key,
// and the test control channel. The daemon can be killed and brought back with the same devices.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orvane/test/build_paths.hpp"
#include "fake_services_program.hpp"
#include "process_test_support.hpp"
#include "program_run_support.hpp"

namespace orvane::program_test {

// The recording as samples (mono float32 at 48 kHz).
inline std::vector<float> recorded_samples(const std::filesystem::path& file) {
    const std::string bytes = read_file(file);
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// The strength of `frequency` in the loudest 400 ms of the recording (100 ms steps).
inline double loudest_tone(const std::filesystem::path& file, double frequency) {
    constexpr std::size_t kWindow = 19200;
    constexpr std::size_t kStep = 4800;
    const std::vector<float> samples = recorded_samples(file);
    std::span<const float> best;
    double best_rms = -1.0;
    for (std::size_t at = 0; at + kWindow <= samples.size(); at += kStep) {
        const std::span<const float> window(samples.data() + at, kWindow);
        if (const double level = platform::test::rms(window); level > best_rms) {
            best_rms = level;
            best = window;
        }
    }
    return best.empty() ? 0.0 : platform::test::tone_amplitude(best, frequency);
}

// The Doubao fake's reply tone.
inline constexpr double kReplyTone = 700.0;
// The strength from which a reply counts as heard. On the virtual microphone the fake's tone
// measures up to 0.15 in its loudest 400 ms, and down to 0.09 on a busy machine, where a
// moment of silence in the playback or the recording lowers it; a recording without a reply
// measures near 0.
inline constexpr double kReplyHeard = 0.05;

// What the program tests on a private daemon share: the fake services in the daemon's folder
// with the program's environment pointed at them, a stored login, a spoken sentence and the
// test control channel.
struct ProgramWithFakes : ::testing::Test {
    void TearDown() override {
        last_run.reset();
        fifo.reset();
        test::FakeServicesProgram::forget_for_programs();
        forget_program_environment();
    }

    // Once the daemon runs and the settings are written: starts the fakes (serving
    // `account_routes` besides their own), stores the login of `refresh_token`, speaks
    // `sentence` into `speech` and opens the control channel.
    void start_fakes(const std::string& refresh_token, const std::string& sentence,
                     const std::string& account_routes = {}) {
        ASSERT_NO_FATAL_FAILURE(start_fakes_signed_in(fake, daemon->folder(), refresh_token, account_routes));
        ASSERT_NO_FATAL_FAILURE(write_spoken_sentence(daemon->folder(), sentence, speech));
        fifo.emplace(daemon->folder());
    }

    // The settings of a user past the first start who translates the meeting from `mic` (a
    // capture end's name) into English with their own Doubao key; `rest` follows them.
    void write_personal_doubao_settings(const std::string& mic, const std::string& rest = {}) {
        std::ofstream(config / "Orvane" / "settings.toml") << "provider = \"doubao\"\n"
                                                              "access_mode = \"personal_key\"\n"
                                                              "access_mode_user_selected = true\n"
                                                              "direction = \"zh-en\"\n"
                                                              "mic_source = \"uid:" << mic << "\"\n"
                                                              "listen_source = \"off\"\n"
                                                              "onboarding_complete = true\n" << rest;
    }

    void control(const std::string& commands) { fifo->send(commands); }

    // Starts the program, sends `commands` (ending with quit) once it runs and waits for its end,
    // which must be a clean one; the run stays in `last_run` for the test to read.
    ProgramRun& run_commands_to_quit(const std::string& commands) {
        return run_until_quit(last_run, {}, commands, [this](const std::string& text) { control(text); });
    }

    std::unique_ptr<fakes::PulseDaemon> daemon;
    std::filesystem::path config;
    std::filesystem::path speech;
    std::optional<test::FakeServicesProgram> fake;
    std::optional<ControlFifo> fifo;
    std::optional<ProgramRun> last_run;
};

struct ProgramSessionFixture : ProgramWithFakes {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        ASSERT_NO_FATAL_FAILURE(add_devices());

        config = use_program_environment(daemon->folder(), "fault-doubao-key");
        write_personal_doubao_settings("FaultMic.capture");
        // A Chinese sentence cut to 1.5 s: the fake answers each full second of sound.
        ASSERT_NO_FATAL_FAILURE(start_fakes("fault-refresh-token", "大家好，欢迎参加今天的会议，我们先看一下项目的进度。"));
    }

    // The cables (as orvane-driver-setup makes them), the default speaker and the microphone.
    void add_devices() {
        ASSERT_NO_FATAL_FAILURE(add_cables_and_speakers());
        ASSERT_TRUE(daemon->add_microphone("FaultMic", "Fault Mic"));
    }
    void add_cables_and_speakers() {
        const auto setup = std::filesystem::path(orvane::build_paths::orvane_program).parent_path() / "orvane-driver-setup";
        const auto installed = fakes::run_command({setup.string()});
        ASSERT_EQ(installed.status, 0) << installed.ending;
        ASSERT_TRUE(daemon->add_sink("FaultSpeakers", "Fault Speakers"));
        ASSERT_EQ(daemon->pactl({"set-default-sink", "FaultSpeakers"}).status, 0);
    }

    // The sound server starts again and its devices come back.
    void restart_sound_server() {
        ASSERT_TRUE(daemon->restart_server());
        ASSERT_NO_FATAL_FAILURE(add_devices());
    }

    // Plays the sentence into the microphone's sink once.
    void speak() {
        EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "FaultMic", speech.string()}).status, 0);
    }
    // The start button pressed as the user presses it; returns once the service's session has
    // started.
    void start_session(ProgramRun& run) {
        control(press_start());
        if (!run.wait_out("ORVANE_CMD Speak DoubaoAst route=Live\n")) {
            // What the window said instead.
            control("print status_text\nprint notice_text\nprint translating\nprint microphone_ready\n"
                    "print virtual_devices_missing\nprint translation_output_ready\n");
            (void)run.wait_out("ORVANE_TEST translation_output_ready=");
            FAIL() << "the start sent no command\n" << run.out() << run.err();
        }
        ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target=en\n"); }, 60s))
            << fake->out() << run.err();
        control("wait status_text 会话已开始 30000\n");
    }
    // Once the program runs: the session started as above and the sentence spoken once; returns
    // when the service has answered it.
    void start_session_and_hear_a_reply(ProgramRun& run) {
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        ASSERT_NO_FATAL_FAILURE(start_session(run));
        speak();
        ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao reply 1\n"); }, 60s))
            << fake->out() << run.err();
    }
};

}  // namespace orvane::program_test
