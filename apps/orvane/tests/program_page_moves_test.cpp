// Every move a user makes between pages, from every state a session page can be in, in the real
// window (a private X display, the fake services, a private sound server): the other mode by a
// click in the rail and by the keyboard, History and back, Settings and back, the interface
// language, a narrow window, Start again or Retry, and last the title bar's close. After each
// move the program still answers, the page shows its own mode's cause in the interface's
// language, a failed meeting's captions are still there, a failed venue session shows its set-up
// again, and the close ends cleanly with the session's record whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "orvane/fakes/virtual_display.hpp"
#include "orvane/test/build_paths.hpp"
#include "program_session_fixture.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace program_test;

enum class Mode { meeting, venue };

// What the session went through before the moves.
enum class Happening {
    running,            // it simply runs
    reset,              // the service reset the connection
    stalled,            // the service holds its replies (told, still waiting)
    speaker_unplugged,  // output 2's speaker unloaded mid-session
    server_restarted,   // the sound server restarted mid-session
    start_refused,      // output 2's speaker unloaded just before Start
    stopped,            // stopped by the user
};

struct MoveCase {
    const char* name;
    Mode mode;
    Happening happening;
    bool captions;  // a caption was on the page before it happened

    friend void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }
};

// Texts of one interface language.
struct Told {
    std::vector<std::string> zh;
    std::vector<std::string> en;
    const std::vector<std::string>& in(bool english) const { return english ? en : zh; }
};

constexpr std::string_view kHeard = "fake doubao heard 1";

struct ProgramPageMoves : ProgramWithFakes, ::testing::WithParamInterface<MoveCase> {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        ASSERT_NO_FATAL_FAILURE(add_devices());
        config = use_program_environment(daemon->folder(), "moves-doubao-key");
        write_personal_doubao_settings("MovesMic.capture", "[venue]\n"
                                       "input = \"uid:MovesMic.capture\"\n"
                                       "output = \"uid:MovesSpeakers\"\n"
                                       "provider = \"doubao\"\n"
                                       "source_language = \"zh\"\n"
                                       "target_language = \"en\"\n"
                                       "multi_output = true\n"
                                       "[[venue.additional_outputs]]\n"
                                       "output = \"uid:HallTwo\"\n"
                                       "target_language = \"en\"\n");
        ASSERT_NO_FATAL_FAILURE(start_fakes("moves-refresh-token", "大家好，欢迎参加今天的会议，我们先看一下项目的进度。"));
    }

    void add_devices() {
        const auto setup = fs::path(orvane::build_paths::orvane_program).parent_path() / "orvane-driver-setup";
        const auto installed = fakes::run_command({setup.string()});
        ASSERT_EQ(installed.status, 0) << installed.ending;
        ASSERT_TRUE(daemon->add_sink("MovesSpeakers", "Moves Speakers"));
        ASSERT_TRUE(daemon->add_sink("HallTwo", "Hall Two"));
        ASSERT_EQ(daemon->pactl({"set-default-sink", "MovesSpeakers"}).status, 0);
        ASSERT_TRUE(daemon->add_microphone("MovesMic", "Moves Mic"));
    }

    void speak() {
        EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "MovesMic", speech.string()}).status, 0);
    }

    // The value the next print of `name` answers, once it has come.
    std::string print(const std::string& name) {
        return print_next(*run, [this](const std::string& text) { control(text); }, name).value_or("<no answer>");
    }

    // Sends `commands`, then waits until the channel has answered everything before: the
    // program still runs and takes commands.
    void step(const std::string& commands, const std::string& what) {
        control(commands + "print session_busy\n");
        const bool answered = run->wait_out("ORVANE_TEST session_busy=", ++answers);
        ASSERT_TRUE(run->expect_running("after " + what)) << what;
        ASSERT_TRUE(answered) << what << "\n" << run->out();
    }

    fs::path dump(const std::string& name) {
        const fs::path folder = daemon->folder() / (std::string(GetParam().name) + "-" + name);
        control("dump " + folder.string() + "\n");
        EXPECT_TRUE(run->wait_out("ORVANE_TEST dump=" + folder.string() + "\n")) << run->out() << run->err_tail();
        return folder;
    }

    std::unique_ptr<fakes::VirtualDisplay> display;
    std::optional<ProgramRun> run;
    std::size_t answers = 0;
};

const std::string kStallEn = "The translation service is not responding; waiting";
const std::string kStallZh = "翻译服务暂无响应，正在等待";
const std::string kUnpluggedEn =
    "Venue speaker 2 (Hall Two) was disconnected and interpretation stopped. Reconnect it or choose another speaker, "
    "then start again.";
const std::string kUnpluggedZh = "会场第2路扬声器（Hall Two）已断开，口译已停止；请接回或另选扬声器后重新开始";
const std::string kRefusedEn =
    "Venue speaker 2 (Hall Two) is unavailable, so interpretation did not start. Reconnect it or choose another "
    "speaker, then start again.";
const std::string kRefusedZh = "会场第2路扬声器（Hall Two）不可用，口译未开始；请接回或另选扬声器后重新开始";

// What the page of the case's own mode tells of what happened, in each language.
Told told_by_the_page(const MoveCase& c) {
    switch (c.happening) {
        case Happening::reset:
            return {{"连接已中断", "我说：翻译服务连接已中断"},
                    {"Connection lost", "Speaking: The connection to the translation service was interrupted"}};
        case Happening::stalled:
            return {{kStallZh}, {kStallEn}};
        case Happening::speaker_unplugged:
            return {{kUnpluggedZh, "设备已断开", "播报扬声器"}, {kUnpluggedEn, "Device disconnected", "Playback speaker"}};
        case Happening::start_refused:
            return {{kRefusedZh, "设备不可用", "播报扬声器"}, {kRefusedEn, "Device unavailable", "Playback speaker"}};
        default:
            return {};
    }
}

// What only the page of the case's own mode may tell: the other mode's page never shows it.
Told own_words(const MoveCase& c) {
    switch (c.happening) {
        case Happening::reset:
            return {{"连接已中断", "翻译服务连接已中断"}, {"Connection lost", "was interrupted"}};
        case Happening::stalled:
            return {{kStallZh}, {kStallEn}};
        case Happening::speaker_unplugged:
            return {{kUnpluggedZh, "设备已断开"}, {kUnpluggedEn, "Device disconnected"}};
        case Happening::start_refused:
            return {{kRefusedZh, "设备不可用"}, {kRefusedEn, "Device unavailable"}};
        default:
            return {};
    }
}

bool failed(const MoveCase& c) {
    return c.happening == Happening::reset || c.happening == Happening::speaker_unplugged ||
           c.happening == Happening::start_refused;
}

// The caption's translation stands on the page of its own mode: in a meeting while it runs or
// after it failed; in a venue session only while it runs.
bool captions_on_the_page(const MoveCase& c) {
    if (!c.captions) return false;
    if (c.mode == Mode::venue) return c.happening == Happening::running || c.happening == Happening::server_restarted;
    return c.happening != Happening::stopped;
}

constexpr std::string_view kSaid = "fake doubao says 1";

TEST_P(ProgramPageMoves, EveryMoveLeavesTheProgramRunningAndThePageTrue) {
    const MoveCase& c = GetParam();
    auto shown = fakes::VirtualDisplay::start(daemon->folder());
    ASSERT_TRUE(shown) << shown.error();
    display = std::move(*shown);
    run.emplace(std::vector<std::string>{}, std::vector<std::string>{}, display->program_environment());
    ASSERT_TRUE(run->started());
    ASSERT_TRUE(run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << run->out() << run->err();
    control("wait signed_in true 30000\n");

    const bool venue = c.mode == Mode::venue;
    const std::string own_rail = venue ? "Venue interpretation" : "Meeting translation";
    const std::string other_rail = venue ? "Meeting translation" : "Venue interpretation";
    const std::string own_mode = venue ? "2" : "0";
    const std::string rows_name = venue ? "venue_caption_rows" : "chat_rows";
    if (venue) {
        ASSERT_NO_FATAL_FAILURE(
            step(press(own_rail) + "wait active_mode 2 10000\nwait venue_can_start true 30000\n", "opening venue"));
    }

    // The session started by the page's start control (`label` names it), once it runs.
    const auto start = [&](const std::string& label) {
        const std::size_t sessions = count_of(fake->out(), "FAKE doubao start source=zh target=en\n");
        if (venue) {
            ASSERT_NO_FATAL_FAILURE(step("wait venue_can_start true 30000\n" + press(label) +
                                             "wait venue_state 2 30000\n",
                                         "the venue start"));
            ASSERT_EQ(print("venue_state"), "2");
        } else {
            ASSERT_NO_FATAL_FAILURE(
                step(press_start(label) + "wait status_text 会话已开始 30000\n", "the meeting start"));
            ASSERT_EQ(print("translating"), "true");
        }
        const std::size_t outputs = venue ? 2 : 1;
        ASSERT_TRUE(test::wait_until(
            [&] { return count_of(fake->out(), "FAKE doubao start source=zh target=en\n") >= sessions + outputs; }, 60s))
            << fake->out() << run->err_tail();
    };
    const auto stop = [&] {
        if (venue) {
            ASSERT_NO_FATAL_FAILURE(step(press("Stop") + "wait venue_running false 30000\n", "the stop"));
        } else {
            ASSERT_NO_FATAL_FAILURE(step(press_stop(), "the stop"));
        }
    };

    // The state.
    if (c.happening == Happening::start_refused) {
        // The press must come before the page's next device listing sees the speaker gone; one
        // that comes after finds Start disabled, so the speaker goes back and it is tried again.
        bool refused = false;
        for (int attempt = 0; attempt < 8 && !refused; ++attempt) {
            const std::size_t presses_refused = count_of(run->out(), "ORVANE_TEST error");
            ASSERT_TRUE(daemon->remove_cable("HallTwo"));
            control("within 3000 press Start interpretation\n");
            ASSERT_TRUE(test::wait_until(
                [&] {
                    refused = print("venue_notice_text") == kRefusedZh;
                    return refused || count_of(run->out(), "ORVANE_TEST error") > presses_refused;
                },
                30s))
                << run->out() << run->err_tail();
            if (!refused) {
                ASSERT_TRUE(daemon->add_sink("HallTwo", "Hall Two"));
                ASSERT_NO_FATAL_FAILURE(step("wait venue_can_start true 30000\n", "the speaker back"));
            }
        }
        ASSERT_TRUE(refused) << run->out() << run->err_tail();
        ASSERT_NO_FATAL_FAILURE(step("wait venue_outputs_valid false 30000\n", "the refusal"));
    } else {
        ASSERT_NO_FATAL_FAILURE(start(venue ? "Start interpretation" : "Start"));
        if (c.captions) {
            speak();
            ASSERT_TRUE(test::wait_until([&] { return print(rows_name).find(kSaid) != std::string::npos; }, 60s))
                << run->out() << fake->out();
        }
        switch (c.happening) {
            case Happening::reset:
                ASSERT_TRUE(fake->tell("reset"));
                ASSERT_NO_FATAL_FAILURE(step("wait status_text 连接失败 60000\n", "the reset"));
                ASSERT_EQ(print("status_text"), "连接失败");
                break;
            case Happening::stalled:
                ASSERT_TRUE(fake->tell("stall 600000"));
                ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE stall ms=600000\n"); }, 30s)) << fake->out();
                speak();
                speak();
                ASSERT_NO_FATAL_FAILURE(step("wait status_text " + kStallEn + " 60000\n", "the stall"));
                ASSERT_EQ(print("status_text"), kStallEn);
                break;
            case Happening::speaker_unplugged:
                ASSERT_TRUE(daemon->remove_cable("HallTwo"));
                ASSERT_NO_FATAL_FAILURE(step("wait venue_state 5 30000\n", "the lost speaker"));
                ASSERT_EQ(print("venue_notice_text"), kUnpluggedZh);
                break;
            case Happening::server_restarted:
                daemon->kill_server();
                ASSERT_TRUE(daemon->restart_server());
                ASSERT_NO_FATAL_FAILURE(add_devices());
                ASSERT_NO_FATAL_FAILURE(step(venue ? "wait venue_outputs_valid true 30000\n"
                                                   : "wait translation_output_ready true 30000\n",
                                             "the sound server back"));
                if (venue) {
                    // The venue session either goes on (it translates the next speech) or the
                    // restart failed it: the moves start from whichever it is.
                    speak();
                    ASSERT_TRUE(test::wait_until(
                        [&] {
                            return print("venue_state") == "5" ||
                                   print(rows_name).find(c.captions ? "fake doubao says 2" : "fake doubao says 1") !=
                                       std::string::npos;
                        },
                        60s))
                        << run->out() << fake->out();
                }
                break;
            case Happening::stopped:
                ASSERT_NO_FATAL_FAILURE(stop());
                break;
            default:
                break;
        }
    }
    // A sound server that came back leaves a venue session running or failed by it; either is
    // the state the moves start from.
    const bool venue_ended = venue && c.happening == Happening::server_restarted && print("venue_state") == "5";

    Told page_tells = told_by_the_page(c);
    const Told own = own_words(c);
    // A venue session that went on after the sound server's restart translated the speech said
    // to tell it apart from a failed one.
    const bool spoke_after_restart = venue && c.happening == Happening::server_restarted;
    bool captions_kept = (captions_on_the_page(c) || spoke_after_restart) && !venue_ended;
    // The page of the case's own mode, as it must stand in `english`.
    const auto check_own_page = [&](const std::string& after, bool english) {
        SCOPED_TRACE("the own page after " + after + (english ? " (English)" : " (Chinese)"));
        const fs::path folder = dump(after + (english ? "-en" : "-zh"));
        ASSERT_EQ(print("active_mode"), own_mode);
        std::vector<std::string> told = page_tells.in(english);
        std::vector<std::string> never;
        if (captions_kept) {
            told.emplace_back(kSaid);
        } else {
            never.emplace_back(kSaid);
        }
        // Nothing of the other interface language's own words.
        for (const std::string& text : page_tells.in(!english)) never.push_back(text);
        expect_shown_texts(folder, told, never);
    };
    const auto check_other_page = [&](const std::string& after) {
        SCOPED_TRACE("the other page after " + after);
        const fs::path folder = dump(after);
        ASSERT_EQ(print("active_mode"), venue ? "0" : "2");
        std::vector<std::string> never = own.en;
        never.emplace_back(kSaid);
        expect_shown_texts(folder, {}, never);
    };
    const auto xdotool = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"env", "DISPLAY=" + display->name(), "xdotool"});
        return fakes::run_command(arguments);
    };
    // Tab, as the user does, until the keyboard focus is on the control named `name`.
    const auto tab_to = [&](const std::string& name) {
        for (int tab = 0; tab < 60; ++tab) {
            const fs::path folder = dump("tab-" + std::to_string(tab));
            const auto focus = nlohmann::json::parse(read_file(folder / "focus.json"));
            if (focus.contains("name") && focus["name"].is_string() && focus["name"] == name) return true;
            step(press_keys("Tab"), "Tab");
        }
        return false;
    };

    ASSERT_NO_FATAL_FAILURE(check_own_page("the state", true));

    // History and back; Settings and back.
    ASSERT_NO_FATAL_FAILURE(step(press("History") + "wait active_mode 1 10000\n", "History"));
    ASSERT_NO_FATAL_FAILURE(step(press(own_rail) + "wait active_mode " + own_mode + " 10000\n", "back from History"));
    ASSERT_NO_FATAL_FAILURE(check_own_page("history", true));
    ASSERT_NO_FATAL_FAILURE(step(press("Settings") + "wait settings_open true 10000\n", "Settings"));
    ASSERT_NO_FATAL_FAILURE(step(press("Close settings") + "wait settings_open false 10000\n", "back from Settings"));
    ASSERT_NO_FATAL_FAILURE(check_own_page("settings", true));

    // The interface language, there and back.
    ASSERT_NO_FATAL_FAILURE(step(switch_language_to(false), "Chinese"));
    ASSERT_NO_FATAL_FAILURE(check_own_page("language", false));
    ASSERT_NO_FATAL_FAILURE(step(switch_language_to(true), "English"));
    ASSERT_NO_FATAL_FAILURE(check_own_page("language-back", true));

    // A narrow window and back.
    const auto window_id = xdotool({"search", "--name", "^Orvane"});
    ASSERT_EQ(window_id.status, 0) << window_id.ending;
    const std::string id = window_id.out.substr(0, window_id.out.find('\n'));
    ASSERT_EQ(xdotool({"windowsize", "--sync", id, "980", "760"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(step("", "the narrow window"));
    ASSERT_NO_FATAL_FAILURE(check_own_page("narrow", true));
    ASSERT_EQ(xdotool({"windowsize", "--sync", id, "1280", "880"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(step("", "the wide window"));
    ASSERT_NO_FATAL_FAILURE(check_own_page("wide", true));

    // The other mode by a click in the rail, and back by the keyboard (Tab to the mode's entry,
    // Space); then the keyboard to the other mode and a click back. Choosing the other mode
    // stops a session that runs; a failure stays told on its own page.
    ASSERT_NO_FATAL_FAILURE(step(press(other_rail) + "wait active_mode " + (venue ? "0" : "2") + " 10000\n",
                                 "the rail's other mode"));
    ASSERT_NO_FATAL_FAILURE(check_other_page("rail-click"));
    if (!failed(c) && !venue_ended) {
        page_tells = {};
        captions_kept = false;
    }
    ASSERT_TRUE(tab_to(own_rail)) << "Tab never reached " << own_rail;
    ASSERT_NO_FATAL_FAILURE(step(press_keys("Space") + "wait active_mode " + own_mode + " 10000\n", "Space on the rail"));
    ASSERT_NO_FATAL_FAILURE(check_own_page("rail-keys", true));
    ASSERT_NO_FATAL_FAILURE(step(press(other_rail) + "wait active_mode " + (venue ? "0" : "2") + " 10000\n",
                                 "the rail's other mode again"));
    ASSERT_NO_FATAL_FAILURE(step(press(own_rail) + "wait active_mode " + own_mode + " 10000\n", "the rail back"));
    ASSERT_NO_FATAL_FAILURE(check_own_page("click-back", true));

    // Start again (Retry where the page offers it), then the title bar's close.
    if (c.happening == Happening::speaker_unplugged || c.happening == Happening::start_refused) {
        ASSERT_TRUE(daemon->add_sink("HallTwo", "Hall Two"));
        // Start waits until the page's device list has the speaker again: a failed session's
        // start is offered while the speaker is still missing, and pressed before the lists
        // caught up it is refused once more.
        ASSERT_NO_FATAL_FAILURE(
            step("wait venue_outputs_valid true 30000\nwait venue_can_start true 30000\n", "the speaker back"));
        const fs::path offered = dump("retry-offered");
        const bool retry = any_contains(shown_texts(offered), "Retry");
        ASSERT_NO_FATAL_FAILURE(start(retry ? "Retry" : "Start again"));
    } else if (failed(c) || venue_ended || (venue && print("venue_state") == "5")) {
        // A venue session the sound server's restart failed may have ended only during the moves.
        ASSERT_NO_FATAL_FAILURE(start("Start again"));
    } else {
        // Stopped, by the user or by the mode switch.
        if (c.happening == Happening::stalled) {
            ASSERT_TRUE(fake->tell("stall 0"));
        }
        ASSERT_NO_FATAL_FAILURE(start(venue ? "Start interpretation" : "Start"));
    }
    ASSERT_NO_FATAL_FAILURE(step("", "the start again"));
    control("window close\n");
    ASSERT_TRUE(run->expect_end(60s));
    EXPECT_EQ(run->out().find("ORVANE_TEST error"), std::string::npos) << run->out();

    // Every record on disk is whole, and the captions said are in one of them.
    std::string records;
    const fs::path sessions = config / "Orvane" / "sessions";
    if (fs::exists(sessions)) {
        for (const auto& entry : fs::recursive_directory_iterator(sessions)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
            const std::string text = read_file(entry.path());
            EXPECT_TRUE(nlohmann::json::accept(text)) << entry.path() << "\n" << text;
            records += text;
        }
    }
    if (c.captions) {
        EXPECT_NE(records.find(kSaid), std::string::npos) << records;
    }
}

const MoveCase kCases[] = {
    {"MeetingRunning", Mode::meeting, Happening::running, false},
    {"MeetingRunningWithCaptions", Mode::meeting, Happening::running, true},
    {"VenueRunning", Mode::venue, Happening::running, false},
    {"VenueRunningWithCaptions", Mode::venue, Happening::running, true},
    {"MeetingReset", Mode::meeting, Happening::reset, false},
    {"MeetingResetWithCaptions", Mode::meeting, Happening::reset, true},
    {"MeetingStalled", Mode::meeting, Happening::stalled, false},
    {"MeetingStalledWithCaptions", Mode::meeting, Happening::stalled, true},
    {"VenueSpeakerUnplugged", Mode::venue, Happening::speaker_unplugged, false},
    {"VenueSpeakerUnpluggedWithCaptions", Mode::venue, Happening::speaker_unplugged, true},
    {"MeetingSoundServerRestarted", Mode::meeting, Happening::server_restarted, false},
    {"MeetingSoundServerRestartedWithCaptions", Mode::meeting, Happening::server_restarted, true},
    {"VenueSoundServerRestarted", Mode::venue, Happening::server_restarted, false},
    {"VenueSoundServerRestartedWithCaptions", Mode::venue, Happening::server_restarted, true},
    {"VenueStartRefused", Mode::venue, Happening::start_refused, false},
    {"MeetingStopped", Mode::meeting, Happening::stopped, false},
    {"MeetingStoppedWithCaptions", Mode::meeting, Happening::stopped, true},
    {"VenueStopped", Mode::venue, Happening::stopped, false},
    {"VenueStoppedWithCaptions", Mode::venue, Happening::stopped, true},
};

INSTANTIATE_TEST_SUITE_P(States, ProgramPageMoves, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
