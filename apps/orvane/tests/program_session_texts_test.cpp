// What the real window tells after a session has failed, seen from outside (a private X display,
// the fake services, a private sound server): a sign-out during a failed meeting leaves nothing
// of the meeting on the sign-in page; Retry of a failed meeting starts a session that carries no
// failure cause; a venue session whose sound server went away is told as the sound service's
// loss in both languages, and starts again once the service is back; the venue page's
// descriptions hold in a narrow and a wide window. Each case looks at the window in both
// languages at 980x760 and 1280x880; ORVANE_TEST_SHOTS names a folder that keeps its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orvane/fakes/virtual_display.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/ui/runtime_text.hpp"
#include "program_session_fixture.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace program_test;

const std::string kSoundServerLostEn =
    "The sound service is unavailable and interpretation stopped. Start again once the sound service is back.";

struct ProgramSessionTexts : ProgramWithFakes {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        ASSERT_NO_FATAL_FAILURE(add_devices());
        config = use_program_environment(daemon->folder(), "texts-doubao-key");
        write_personal_doubao_settings("TextsMic.capture", "configuration_coach_complete = true\n"
                                       "[venue]\n"
                                       "input = \"uid:TextsMic.capture\"\n"
                                       "output = \"uid:TextsSpeakers\"\n"
                                       "provider = \"doubao\"\n"
                                       "source_language = \"zh\"\n"
                                       "target_language = \"en\"\n"
                                       "multi_output = true\n"
                                       "[[venue.additional_outputs]]\n"
                                       "output = \"uid:HallThree\"\n"
                                       "target_language = \"en\"\n"
                                       "[[venue.additional_outputs]]\n"
                                       "output = \"uid:HallTwo\"\n"
                                       "target_language = \"en\"\n");
        // The service takes the sign-out.
        ASSERT_NO_FATAL_FAILURE(start_fakes("texts-refresh-token", "大家好，欢迎参加今天的会议。",
                                            R"({"POST /v1/auth/logout": [{"status": 200, "json": {}}]})"));
        auto shown = fakes::VirtualDisplay::start(daemon->folder());
        ASSERT_TRUE(shown) << shown.error();
        display = std::move(*shown);
        run.emplace(std::vector<std::string>{}, std::vector<std::string>{}, display->program_environment());
        ASSERT_TRUE(run->started());
        ASSERT_TRUE(run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << run->out() << run->err();
        ASSERT_NO_FATAL_FAILURE(step("wait signed_in true 30000\n", "the sign-in"));
    }

    void add_devices() {
        const auto setup = fs::path(orvane::build_paths::orvane_program).parent_path() / "orvane-driver-setup";
        const auto installed = fakes::run_command({setup.string()});
        ASSERT_EQ(installed.status, 0) << installed.ending;
        ASSERT_TRUE(daemon->add_sink("TextsSpeakers", "Texts Speakers"));
        ASSERT_TRUE(daemon->add_sink("HallTwo", "Hall Two"));
        ASSERT_TRUE(daemon->add_sink("HallThree", "Hall Three"));
        ASSERT_EQ(daemon->pactl({"set-default-sink", "TextsSpeakers"}).status, 0);
        ASSERT_TRUE(daemon->add_microphone("TextsMic", "Texts Mic"));
    }

    // The value the next print of `name` answers, once it has come.
    std::string print(const std::string& name) {
        return print_next(*run, [this](const std::string& text) { control(text); }, name).value_or("<no answer>");
    }

    // Sends `commands`, then waits until the channel has answered everything before: the
    // program still runs, took every step and kept every wait.
    void step(const std::string& commands, const std::string& what) {
        control(commands + "print session_busy\n");
        const bool answered = run->wait_out("ORVANE_TEST session_busy=", ++answers);
        ASSERT_TRUE(run->expect_running("after " + what)) << what;
        ASSERT_TRUE(answered) << what << "\n" << run->out();
        EXPECT_EQ(run->out().find("ORVANE_TEST timeout"), std::string::npos) << what << "\n" << run->out();
        EXPECT_EQ(run->out().find("ORVANE_TEST error"), std::string::npos) << what << "\n" << run->out();
    }

    fs::path dump(const std::string& name) {
        const fs::path folder = daemon->folder() / name;
        control("dump " + folder.string() + "\n");
        EXPECT_TRUE(run->wait_out("ORVANE_TEST dump=" + folder.string() + "\n")) << run->out() << run->err_tail();
        return folder;
    }

    // Sizes the window as a desktop does.
    void window_size(int width, int height) {
        const auto id = fakes::run_command({"env", "DISPLAY=" + display->name(), "xdotool", "search", "--name", "^Orvane"});
        ASSERT_EQ(id.status, 0) << id.ending;
        const std::string window = id.out.substr(0, id.out.find('\n'));
        const auto sized = fakes::run_command({"env", "DISPLAY=" + display->name(), "xdotool", "windowsize", "--sync",
                                               window, std::to_string(width), std::to_string(height)});
        ASSERT_EQ(sized.status, 0) << sized.ending;
        shown_width = width;
        ASSERT_NO_FATAL_FAILURE(step("", "the window's size"));
    }

    // The window in both languages and both sizes: `check` looks at each dump (its folder and
    // whether the interface is English); the pictures go to ORVANE_TEST_SHOTS when it is set.
    // The interface is English again at the end, the window 1280x880.
    void in_both_languages_and_sizes(const std::string& name,
                                     const std::function<void(const fs::path&, bool english)>& check) {
        for (const bool english : {true, false}) {
            ASSERT_NO_FATAL_FAILURE(use_language(english));
            for (const auto& [width, height] : {std::pair{980, 760}, std::pair{1280, 880}}) {
                ASSERT_NO_FATAL_FAILURE(window_size(width, height));
                const std::string shot = name + "-" + (english ? "en" : "zh") + "-" + std::to_string(width) + "x" +
                                         std::to_string(height);
                SCOPED_TRACE(shot);
                const fs::path folder = dump(shot);
                keep_shot(shot);
                check(folder, english);
            }
        }
        ASSERT_NO_FATAL_FAILURE(use_language(true));
    }

    // The window's picture as `name`.png in the folder ORVANE_TEST_SHOTS names, when it is set.
    void keep_shot(const std::string& name) {
        const char* keep = std::getenv("ORVANE_TEST_SHOTS");
        if (keep == nullptr || *keep == '\0') return;
        fs::create_directories(keep);
        const fs::path file = fs::path(keep) / (name + ".png");
        control("shot " + file.string() + "\n");
        EXPECT_TRUE(run->wait_out("ORVANE_TEST shot=" + file.string() + "\n")) << run->out();
    }

    // The interface in English or Chinese, switched by the page's own toggle where it is not.
    void use_language(bool english) {
        if (print("english_ui") == (english ? "true" : "false")) return;
        const bool landing = print("sign_in_page_shown") == "true";
        ASSERT_NO_FATAL_FAILURE(step(switch_language_to(english, landing), english ? "English" : "Chinese"));
    }

    // The header's state chip, labelled `label`, lies whole inside the window, with room on its
    // right, and is not cut.
    void expect_state_chip_inside(const fs::path& folder, const std::string& label) {
        const auto shapes = nlohmann::json::parse(read_file(folder / "shapes.json"));
        const double width = shown_width;
        bool seen = false;
        for (const auto& shape : shapes) {
            if (!shape.at("item").get<std::string>().ends_with("StateChip/pill")) continue;
            seen = true;
            const double right = shape.at("x").get<double>() + shape.at("w").get<double>();
            EXPECT_LE(right, width - 6) << label << ": the chip ends at " << right << " of " << width << ": "
                                        << shape.dump();
            EXPECT_FALSE(shape.contains("cut")) << label << ": " << shape.dump();
        }
        EXPECT_TRUE(seen) << "no state chip: " << shapes.dump();
        expect_shown_texts(folder, {label}, {});
    }

    // The status line under the toolbar, beside the shortcut hint, shows `text` whole: on the
    // hint's first row and the ones under it, never ending in an ellipsis or running past the
    // window.
    void expect_toolbar_line_whole(const fs::path& folder, const std::string& text) {
        const auto texts = nlohmann::json::parse(read_file(folder / "texts.json"));
        const auto key_cap = std::ranges::find_if(
            texts, [](const nlohmann::json& entry) { return entry.at("text") == "Ctrl"; });
        ASSERT_NE(key_cap, texts.end()) << "no shortcut hint under the toolbar: " << texts.dump();
        const double row = key_cap->at("y").get<double>();
        const auto line = std::ranges::find_if(texts, [&](const nlohmann::json& entry) {
            return entry.at("text") == text && std::abs(entry.at("y").get<double>() - row) <= 4;
        });
        ASSERT_NE(line, texts.end()) << "no status line \"" << text << "\" beside the hint: " << texts.dump();
        EXPECT_FALSE(line->value("truncated", false)) << "the status line is cut: " << line->dump();
        EXPECT_LE(line->at("x").get<double>() + line->at("w").get<double>(), key_cap->at("x").get<double>())
            << line->dump();
    }
    // The venue's status line as the window shows it in its language.
    std::string venue_status_line(bool english) {
        const std::string notice = print("venue_notice_text");
        if (notice.empty()) {
            return english ? "Translate venue speech into the target language and play it through your speaker"
                           : "现场发言翻译为目标语言，通过所选扬声器播报";
        }
        return ui::localize_runtime_text_default(notice, english);
    }

    // The shown texts of the dump in `folder`, split into those whose middle lies on the header's
    // state chip and the others.
    static std::pair<std::vector<std::string>, std::vector<std::string>> texts_on_and_off_the_chip(const fs::path& folder) {
        const auto shapes = nlohmann::json::parse(read_file(folder / "shapes.json"));
        const auto pill = std::ranges::find_if(
            shapes, [](const nlohmann::json& shape) { return shape.at("item").get<std::string>().ends_with("StateChip/pill"); });
        std::pair<std::vector<std::string>, std::vector<std::string>> split;
        if (pill == shapes.end()) return split;
        const double x = pill->at("x").get<double>(), y = pill->at("y").get<double>();
        const double w = pill->at("w").get<double>(), h = pill->at("h").get<double>();
        for (const auto& entry : nlohmann::json::parse(read_file(folder / "texts.json"))) {
            const double mid_x = entry.at("x").get<double>() + entry.at("w").get<double>() / 2;
            const double mid_y = entry.at("y").get<double>() + entry.at("h").get<double>() / 2;
            const bool on = mid_x >= x && mid_x <= x + w && mid_y >= y && mid_y <= y + h;
            (on ? split.first : split.second).push_back(entry.at("text").get<std::string>());
        }
        return split;
    }

    std::unique_ptr<fakes::VirtualDisplay> display;
    std::optional<ProgramRun> run;
    std::size_t answers = 0;
    int shown_width = 0;  // the window's width as last sized
};

// A meeting the service's reset failed: Retry starts a new session, which carries no failure
// cause; failed again, then signed out by Settings › Account › Sign out: the sign-in page says
// nothing of the meeting (neither its notice nor its state), in either language or size.
TEST_F(ProgramSessionTexts, ASignOutAfterAFailedMeetingLeavesNothingOfItOnTheSignInPage) {
    const auto start_count = [&] { return count_of(fake->out(), "FAKE doubao start source=zh target=en\n"); };
    ASSERT_NO_FATAL_FAILURE(step(press_start() + "wait status_text 会话已开始 30000\n", "the meeting start"));
    const auto fail_it = [&](const std::string& what) {
        ASSERT_TRUE(fake->tell("reset"));
        ASSERT_NO_FATAL_FAILURE(step("wait status_text 连接失败 60000\n", what));
        ASSERT_EQ(print("meeting_failure_cause"), "1");
    };
    ASSERT_NO_FATAL_FAILURE(fail_it("the reset"));
    const std::size_t sessions = start_count();
    ASSERT_NO_FATAL_FAILURE(step(press("Retry") + "wait status_text 会话已开始 30000\n", "Retry"));
    ASSERT_TRUE(test::wait_until([&] { return start_count() > sessions; }, 60s)) << fake->out();
    EXPECT_EQ(print("translating"), "true");
    EXPECT_EQ(print("session_failed"), "false");
    EXPECT_EQ(print("meeting_failure_cause"), "0") << "the failed session's cause stayed with the new one";

    ASSERT_NO_FATAL_FAILURE(fail_it("the second reset"));
    ASSERT_NO_FATAL_FAILURE(step(press("Settings") + "wait settings_open true 10000\n" + press("Account") +
                                     scroll_to("Sign out") + press("Sign out") +
                                     "wait sign_in_page_shown true 30000\n",
                                 "the sign-out"));
    EXPECT_EQ(print("notice_text"), "");
    EXPECT_EQ(print("meeting_failure_cause"), "0");
    EXPECT_EQ(print("session_failed"), "false");
    in_both_languages_and_sizes("sign-in-after-failed-meeting", [](const fs::path& folder, bool english) {
        const std::vector<std::string> never = {"Speaking: ", "我说：", "connection to the translation service",
                                                "翻译服务连接中断", "Connection lost", "连接已中断"};
        expect_shown_texts(folder, {english ? "Sign in" : "登录"}, never);
    });
    control("quit\n");
    ASSERT_TRUE(run->expect_end(60s));
}

// A venue session whose sound server goes away: the page says the sound service is unavailable
// (never "Reconnect it", as for a lost device), in both languages and sizes; once the service is
// back with its devices, the page's start works again and the session runs.
TEST_F(ProgramSessionTexts, AVenueSessionThatLostItsSoundServerSaysSoAndStartsAgainOnceItIsBack) {
    ASSERT_NO_FATAL_FAILURE(step(press("Venue interpretation") + "wait active_mode 2 10000\nwait venue_can_start true 30000\n",
                                 "opening venue"));
    // The idle page's state chip lies whole inside the window, in both languages and sizes.
    in_both_languages_and_sizes("venue-idle", [this](const fs::path& folder, bool english) {
        expect_state_chip_inside(folder, english ? "Idle" : "未开始");
        expect_toolbar_line_whole(folder, venue_status_line(english));
    });
    ASSERT_NO_FATAL_FAILURE(step(press("Start interpretation") + "wait venue_state 2 30000\n", "the venue start"));
    daemon->kill_server();
    ASSERT_NO_FATAL_FAILURE(step("wait venue_state 5 30000\nwait sound_server_away true 30000\n", "the lost server"));
    ASSERT_TRUE(test::wait_until([&] { return print("venue_notice_text") == ui::kVenueSoundServerLostNotice; }, 30s))
        << print("venue_notice_text");
    // The banner's title and the state chip tell the sound service's loss too, never a device's.
    in_both_languages_and_sizes("venue-sound-server-lost", [this](const fs::path& folder, bool english) {
        expect_shown_texts(folder, {english ? kSoundServerLostEn : std::string(ui::kVenueSoundServerLostNotice)},
                           {"Reconnect it", "请接回", "capture device was disconnected", "采集设备已断开",
                            "An audio device was disconnected", "音频设备已断开"});
        const std::string chip = english ? "No sound service" : "声音服务不可用";
        const std::string title = english ? "The sound service is unavailable" : "声音服务不可用";
        expect_state_chip_inside(folder, chip);
        // The notice beside the start control reads whole, as the banner above says it.
        expect_toolbar_line_whole(folder, english ? kSoundServerLostEn : std::string(ui::kVenueSoundServerLostNotice));
        const auto [on_chip, off_chip] = texts_on_and_off_the_chip(folder);
        EXPECT_EQ(on_chip, std::vector<std::string>{chip}) << nlohmann::json(off_chip);
        EXPECT_NE(std::ranges::find(off_chip, title), off_chip.end()) << title << "\n" << nlohmann::json(off_chip);
    });

    ASSERT_TRUE(daemon->restart_server());
    ASSERT_NO_FATAL_FAILURE(add_devices());
    ASSERT_NO_FATAL_FAILURE(step("wait sound_server_away false 30000\nwait venue_outputs_valid true 30000\n"
                                 "wait venue_can_start true 30000\n",
                                 "the sound server back"));
    // The failure stays told as it was until the next start.
    EXPECT_EQ(print("venue_notice_text"), ui::kVenueSoundServerLostNotice);
    const fs::path offered = dump("venue-sound-server-back");
    const std::string again = any_contains(shown_texts(offered), "Retry") ? "Retry" : "Start again";
    // The server can come back before its devices do: the output row is marked for that moment
    // and the page scrolls to it, so the banner's Retry may need scrolling back to, as a user does.
    ASSERT_NO_FATAL_FAILURE(step("scroll " + again + "\n" + press(again) + "wait venue_state 2 30000\n", again));
    EXPECT_EQ(print("venue_notice_text"), "");
    control("quit\n");
    ASSERT_TRUE(run->expect_end(60s));
}

// A venue session whose third output's speaker goes away (its row the lowest of the page's):
// the page scrolls the marked output row into view above the toolbar, its speaker told as
// disconnected, and the header's state chip lies whole inside the window, in both languages and
// sizes.
TEST_F(ProgramSessionTexts, ALostVenueSpeakerBringsItsMarkedRowIntoView) {
    ASSERT_NO_FATAL_FAILURE(step(press("Venue interpretation") + "wait active_mode 2 10000\nwait venue_can_start true 30000\n",
                                 "opening venue"));
    ASSERT_NO_FATAL_FAILURE(window_size(1280, 880));
    ASSERT_NO_FATAL_FAILURE(step(press("Start interpretation") + "wait venue_state 2 30000\n", "the venue start"));
    // A caption on the page before the speaker goes: the set-up comes back in its place.
    EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "TextsMic", speech.string()}).status, 0);
    ASSERT_TRUE(test::wait_until([&] { return print("venue_caption_rows").find("fake doubao says 1") != std::string::npos; },
                                 60s))
        << run->out() << fake->out();
    ASSERT_TRUE(daemon->remove_cable("HallTwo"));
    ASSERT_NO_FATAL_FAILURE(step("wait venue_state 5 30000\nwait venue_outputs_valid false 30000\n", "the lost speaker"));
    // The first look, before any other move: the row came into view by itself.
    const auto row_in_view = [](const fs::path& folder, bool english) {
        const auto texts = nlohmann::json::parse(read_file(folder / "texts.json"));
        std::optional<double> speaker_bottom;
        std::optional<double> start_top;
        for (const auto& entry : texts) {
            const std::string text = entry.at("text");
            const double y = entry.at("y").get<double>();
            const double bottom = y + entry.at("h").get<double>();
            if (text.find("Hall Two") != std::string::npos && text.find(english ? "Device disconnected" : "设备未连接") == 0) {
                speaker_bottom = bottom;
            }
            // The toolbar's start control, 14 px below the toolbar card's top.
            if (text == (english ? "Start again" : "重新开始")) start_top = y;
        }
        ASSERT_TRUE(speaker_bottom.has_value()) << "no row of the lost speaker: " << texts.dump();
        ASSERT_TRUE(start_top.has_value()) << texts.dump();
        EXPECT_LT(*speaker_bottom, *start_top - 14) << "the marked row lies under the toolbar";
    };
    {
        SCOPED_TRACE("as the speaker went");
        const fs::path first = dump("venue-lost-speaker-first");
        keep_shot("venue-lost-speaker-first-en-1280x880");
        row_in_view(first, true);
    }
    in_both_languages_and_sizes("venue-lost-speaker", [&](const fs::path& folder, bool english) {
        expect_state_chip_inside(folder, english ? "Device disconnected" : "设备已断开");
        row_in_view(folder, english);
        expect_toolbar_line_whole(folder, venue_status_line(english));
    });
    control("quit\n");
    ASSERT_TRUE(run->expect_end(60s));
}

}  // namespace
}  // namespace orvane
