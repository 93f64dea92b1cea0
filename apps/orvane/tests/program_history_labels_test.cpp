// The History page of the real program after a meeting on the user's own key: the record keeps
// the service text the program stored ("Doubao AST 2.0 · 个人 API"), and each interface shows
// it in its own language.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_session_fixture.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

// The English History page showed "个人 API" on every record made on a personal key.
TEST_F(ProgramSessionFixture, TheHistoryPageShowsTheStoredServiceTextInTheInterfaceLanguage) {
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(start_session_and_hear_a_reply(run));

    const fs::path english = daemon->folder() / "history-en";
    const fs::path chinese = daemon->folder() / "history-zh";
    control(press_stop() + press("History") + "wait active_mode 1 10000\ndump " + english.string() + "\n" +
            switch_language_to(false) + "dump " + chinese.string() + "\nquit\n");
    const auto status = run.wait_exit(60s);
    ASSERT_TRUE(status && status->success()) << run.out() << run.err();

    const std::vector<std::string> english_texts = shown_texts(english);
    EXPECT_TRUE(any_contains(english_texts, "Doubao AST 2.0 · Your own API")) << nlohmann::json(english_texts);
    EXPECT_FALSE(any_contains(english_texts, "个人 API")) << nlohmann::json(english_texts);
    const std::vector<std::string> chinese_texts = shown_texts(chinese);
    EXPECT_TRUE(any_contains(chinese_texts, "Doubao AST 2.0 · 个人 API")) << nlohmann::json(chinese_texts);
    EXPECT_FALSE(any_contains(chinese_texts, "Your own API")) << nlohmann::json(chinese_texts);

    // The record itself keeps what the program stored.
    std::vector<std::string> providers;
    for (const auto& entry : fs::directory_iterator(config / "Orvane" / "sessions")) {
        if (entry.path().extension() != ".json") continue;
        providers.push_back(nlohmann::json::parse(read_file(entry.path())).at("provider").get<std::string>());
    }
    EXPECT_EQ(providers, std::vector<std::string>{"Doubao AST 2.0 · 个人 API"});
}

}  // namespace
}  // namespace orvane
