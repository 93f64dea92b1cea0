// A meeting program against the fake services: a private PulseAudio daemon with the cables of
// orvane-driver-setup, a speaker and a microphone that a spoken sentence can be played into; the
// fake services on 127.0.0.1; a stored login and a personal Doubao key; the test control channel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "program_session_fixture.hpp"

namespace orvane::program_test {

using namespace std::chrono_literals;

struct MeetingProgramFixture : ProgramWithFakes {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        install_cables_with_driver_setup();
        ASSERT_TRUE(daemon->add_sink("E2ESpeakers", "E2E Speakers"));
        ASSERT_EQ(daemon->pactl({"set-default-sink", "E2ESpeakers"}).status, 0);
        ASSERT_TRUE(daemon->add_microphone("E2EMic", "E2E Mic"));

        config = use_program_environment(daemon->folder(), "e2e-doubao-key");
        std::ofstream(config / "Orvane" / "settings.toml")
            << "provider = \"doubao\"\n"
               "access_mode = \"personal_key\"\n"
               "access_mode_user_selected = true\n"
               "direction = \"zh-en\"\n"
               "mic_source = \"uid:E2EMic.capture\"\n"
               "listen_source = \"off\"\n"
               "onboarding_complete = true\n";
        // A Chinese sentence cut to 1.5 s: the fake answers each full second of sound, so this
        // is one reply.
        ASSERT_NO_FATAL_FAILURE(
            start_fakes("e2e-refresh-token", "大家好，欢迎参加今天的会议，我们先看一下项目的进度。", fake_account_routes()));
    }

    // Account routes the fake serves besides its defaults (a routes file's JSON text); none by
    // default.
    virtual std::string fake_account_routes() const { return {}; }

    // Gives the fake's account `route` these answers from now on (the last one repeats).
    void answer(const std::string& route, const nlohmann::json& answers) {
        const std::filesystem::path file = daemon->folder() / ("routes-" + std::to_string(++route_files) + ".json");
        std::ofstream(file) << nlohmann::json{{route, answers}}.dump();
        ASSERT_TRUE(fake->tell("routes " + file.string()));
        ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE routes " + file.string() + "\n"); }, 30s))
            << fake->out();
    }
    int route_files = 0;

    // Plays the sentence into the microphone's sink once.
    void speak() {
        EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "E2EMic", speech.string()}).status, 0);
    }
};

}  // namespace orvane::program_test
