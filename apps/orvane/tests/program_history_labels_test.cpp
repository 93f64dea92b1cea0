// The History page of the real program after a meeting on the user's own key: the record keeps
// the service text the program stored ("Doubao AST 2.0 · 个人 API"), and each interface shows
// it in its own language, whole, in the record's row at the default window size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "program_session_fixture.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

// The shown texts of a dump that end with `suffix`, each with whether the window cut it.
std::vector<std::pair<std::string, bool>> texts_ending_with(const fs::path& folder, const std::string& suffix) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& entry : nlohmann::json::parse(read_file(folder / "texts.json"))) {
        const std::string text = entry.at("text").get<std::string>();
        if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.emplace_back(text, entry.value("truncated", false));
        }
    }
    return out;
}

// The English History page showed "个人 API" on every record made on a personal key, and then
// cut the row's line ("17:01 · 1 min · Doubao AST 2.0 · Your ow…").
TEST_F(ProgramSessionFixture, TheHistoryPageShowsTheStoredServiceTextInTheInterfaceLanguage) {
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(start_session_and_hear_a_reply(run));

    const fs::path english = daemon->folder() / "history-en";
    const fs::path chinese = daemon->folder() / "history-zh";
    control(press_stop() + press("History") + "wait active_mode 1 10000\ndump " + english.string() + "\n" +
            switch_language_to(false) + "dump " + chinese.string() + "\nquit\n");
    ASSERT_TRUE(run.expect_end(60s));

    const std::vector<std::string> english_texts = shown_texts(english);
    EXPECT_FALSE(any_contains(english_texts, "个人 API")) << nlohmann::json(english_texts);
    const std::vector<std::string> chinese_texts = shown_texts(chinese);
    EXPECT_FALSE(any_contains(chinese_texts, "Your own API")) << nlohmann::json(chinese_texts);
    // The row: start, minutes, the service and the access, nothing cut.
    const auto english_rows = texts_ending_with(english, " min · Doubao · Your own API");
    ASSERT_EQ(english_rows.size(), 1U) << nlohmann::json(english_texts);
    EXPECT_FALSE(english_rows.front().second) << english_rows.front().first;
    const auto chinese_rows = texts_ending_with(chinese, " 分钟 · 豆包 · 个人 API");
    ASSERT_EQ(chinese_rows.size(), 1U) << nlohmann::json(chinese_texts);
    EXPECT_FALSE(chinese_rows.front().second) << chinese_rows.front().first;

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
