// The language chips' list in the real program, with a service's own list of meeting languages:
// it opens on the chosen language, however far down that language lies.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "orvane/api/language_pair.hpp"
#include "orvane/ui/language_lists.hpp"
#include "orvane/ui/window_commands.hpp"
#include "program_session_fixture.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using program_test::press;

using ProgramLanguageMenu = program_test::ProgramSessionFixture;

// The program lays Doubao's two meeting languages into the chips' list; a service that lists
// more is laid in as the window's list update lays it, for the English interface: the update runs
// on a headless window here and its properties go to the program's window in the same order.
std::string laid_in_lists(ProviderKind service, const LanguagePair& pair) {
    auto window = ui::MainWindow::create_headless();
    window->set_english_ui(true);
    ui::apply_meeting_language_lists(*window, service, false, pair);
    ui::ManualUiLoop loop;
    ui::ManualLoopPump pump(loop);
    ui::WindowCommandInterpreter reader(window, pump);
    std::string commands;
    for (const char* name : {"meeting_language_options_ready", "meeting_source_index", "meeting_language_position",
                             "meeting_source_choice", "meeting_target_choice", "meeting_language_row_offsets",
                             "speak_source_code", "speak_target_code", "meeting_source_label", "meeting_target_label",
                             "meeting_language_native_names", "meeting_source_allowed", "meeting_target_allowed",
                             "meeting_language_options", "meeting_source_choices", "meeting_target_choices"}) {
        const ui::CommandResult printed = reader.execute(std::string("print ") + name);
        EXPECT_EQ(printed.status, ui::CommandResult::Status::ok) << name << ": " << printed.error;
        if (printed.lines.size() != 1) continue;
        // "NAME=<value>" as "set NAME <value>".
        std::string line = printed.lines.front();
        line[line.find('=')] = ' ';
        commands += "set " + line + "\n";
    }
    return commands;
}

// OpenAI lists thirteen meeting languages; Italian, the last, is row 12 of the grouped list
// (top 715, below its heading, a gap and ten rows of two lines). The list opened at −114 and
// showed 114 to 692 of it, so the chosen language was out of view.
TEST_F(ProgramLanguageMenu, TheListOpensOnTheChosenLanguage) {
    struct Case {
        const char* name;
        const char* source;
        const char* target;
        const char* chip;     // the language chip that opens the side's list
        const char* native;   // the chosen row's first line
        const char* english;  // and its second
        const char* heading;  // the list's heading, at its top
    };
    const Case cases[] = {
        {"I speak the last language", "it", "en", "I speak Italian", "italiano", "Italian", "Language I speak"},
        {"they speak the last language", "en", "it", "They speak Italian", "italiano", "Italian", "Language they speak"},
        {"a language high in the list", "en", "zh", "They speak Chinese", "中文", "Chinese", "Language they speak"},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(config / "Orvane" / "settings.toml")
            << "provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
            << "ui_language = \"en\"\nlisten_source = \"off\"\n"
            << "onboarding_complete = true\nconfiguration_coach_complete = true\n";
        last_run.emplace(std::vector<std::string>{});
        ASSERT_TRUE(last_run->started());
        const auto folder = daemon->folder() / ("menu-" + std::to_string(++runs));
        const auto pair = resolve_language_pair(c.source, c.target);
        ASSERT_TRUE(pair.has_value());
        control("wait signed_in true 30000\n" + laid_in_lists(ProviderKind::OpenAiTranslate, *pair) + press(c.chip) + "wait language_menu_open true 10000\n" +
                "print language_menu_scroll\ndump " + folder.string() + "\nshot " + folder.string() + ".png\nquit\n");
        ASSERT_TRUE(last_run->expect_end(90s)) << last_run->out() << last_run->err_tail();
        const std::string out = last_run->out();
        ASSERT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
        ASSERT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;

        // The list's card stands at y 50, 580 high, and shows its content 1 px inside its border;
        // the chosen row's two lines lie within that.
        const auto texts = nlohmann::json::parse(program_test::read_file(folder / "texts.json"));
        const std::string scroll = program_test::printed(out, "language_menu_scroll");
        bool row_found = false;
        for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
            if (texts[i].at("text") != c.native || texts[i + 1].at("text") != c.english) continue;
            row_found = true;
            const double top = texts[i].at("y").get<double>();
            const double bottom = texts[i + 1].at("y").get<double>() + texts[i + 1].at("h").get<double>();
            EXPECT_GE(top, 51.0) << "scrolled by " << scroll;
            EXPECT_LE(bottom, 50.0 + 580 - 1) << "scrolled by " << scroll;
        }
        ASSERT_TRUE(row_found) << texts.dump();
        // A row already in view leaves the list at its top.
        if (std::string(c.native) == "中文") {
            EXPECT_EQ(scroll, "0");
        }
        bool heading_shown = false;
        for (const auto& text : texts) heading_shown = heading_shown || text.at("text") == c.heading;
        EXPECT_TRUE(heading_shown) << texts.dump();
    }
}

}  // namespace
}  // namespace orvane
