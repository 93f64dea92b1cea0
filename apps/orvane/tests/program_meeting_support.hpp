// A meeting program against the fake services: a private PulseAudio daemon with the cables of
// orvane-driver-setup, a speaker and a microphone that a spoken sentence can be played into; the
// fake services on 127.0.0.1; a stored login and a personal Doubao key; the test control channel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fake_services_program.hpp"
#include "program_run_support.hpp"

namespace orvane::program_test {

using namespace std::chrono_literals;

struct MeetingProgramFixture : ::testing::Test {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        install_cables_with_driver_setup();
        ASSERT_TRUE(daemon->add_sink("E2ESpeakers", "E2E Speakers"));
        ASSERT_EQ(daemon->pactl({"set-default-sink", "E2ESpeakers"}).status, 0);
        ASSERT_TRUE(daemon->add_microphone("E2EMic", "E2E Mic"));

        config = daemon->folder() / "config";
        std::filesystem::create_directories(config / "Orvane");
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (daemon->folder() / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (daemon->folder() / "state").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ORVANE_DOUBAO_API_KEY", "e2e-doubao-key", 1);
        for (const char* name : {"ORVANE_AUDIO_HOST", "APPDATA", "USERPROFILE", "ORVANE_GEMINI_API_KEY",
                                 "ORVANE_QWEN_API_KEY", "ORVANE_QWEN_WORKSPACE_ID", "ORVANE_OPENAI_API_KEY"}) {
            ::unsetenv(name);
        }
        std::ofstream(config / "Orvane" / "settings.toml")
            << "provider = \"doubao\"\n"
               "access_mode = \"personal_key\"\n"
               "access_mode_user_selected = true\n"
               "direction = \"zh-en\"\n"
               "mic_source = \"uid:E2EMic.capture\"\n"
               "listen_source = \"off\"\n"
               "onboarding_complete = true\n";

        std::filesystem::create_directories(daemon->folder() / "fake");
        fake.emplace(daemon->folder() / "fake", fake_account_routes());
        ASSERT_TRUE(fake->use_for_programs());
        store_login("e2e-refresh-token");

        // A Chinese sentence cut to 1.5 s: the fake answers each full second of sound, so this
        // is one reply.
        const auto sentence = daemon->folder() / "sentence.wav";
        speech = daemon->folder() / "speech.wav";
        ASSERT_EQ(fakes::run_command({"espeak-ng", "-v", "cmn", "-w", sentence.string(),
                                      "大家好，欢迎参加今天的会议，我们先看一下项目的进度。"})
                      .status,
                  0);
        ASSERT_EQ(fakes::run_command({"sox", sentence.string(), speech.string(), "trim", "0", "1.5"}).status, 0);
        fifo.emplace(daemon->folder());
    }
    void TearDown() override {
        fifo.reset();
        test::FakeServicesProgram::forget_for_programs();
        for (const char* name : {"ORVANE_DOUBAO_API_KEY", "XDG_DATA_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
    }

    // Account routes the fake serves besides its defaults (a routes file's JSON text); none by
    // default.
    virtual std::string fake_account_routes() const { return {}; }

    void control(const std::string& commands) { fifo->send(commands); }
    // Plays the sentence into the microphone's sink once.
    void speak() {
        EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "E2EMic", speech.string()}).status, 0);
    }

    std::unique_ptr<fakes::PulseDaemon> daemon;
    std::filesystem::path config;
    std::filesystem::path speech;
    std::optional<test::FakeServicesProgram> fake;
    std::optional<ControlFifo> fifo;
};

}  // namespace orvane::program_test
