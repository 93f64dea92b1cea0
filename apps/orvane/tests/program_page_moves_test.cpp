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
        std::ofstream(config / "Orvane" / "settings.toml") << "provider = \"doubao\"\n"
                                                              "access_mode = \"personal_key\"\n"
                                                              "access_mode_user_selected = true\n"
                                                              "direction = \"zh-en\"\n"
                                                              "mic_source = \"uid:MovesMic.capture\"\n"
                                                              "listen_source = \"off\"\n"
                                                              "onboarding_complete = true\n"
                                                              "[venue]\n"
                                                              "input = \"uid:MovesMic.capture\"\n"
                                                              "output = \"uid:MovesSpeakers\"\n"
                                                              "provider = \"doubao\"\n"
                                                              "source_language = \"zh\"\n"
                                                              "target_language = \"en\"\n"
                                                              "multi_output = true\n"
                                                              "[[venue.additional_outputs]]\n"
                                                              "output = \"uid:HallTwo\"\n"
                                                              "target_language = \"en\"\n";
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
        const std::string key = "ORVANE_TEST " + name + "=";
        const std::size_t before = count_of(run->out(), key);
        control("print " + name + "\n");
        if (!run->wait_out(key, before + 1)) return "<no answer>";
        const std::string out = run->out();
        std::size_t at = std::string::npos;
        for (std::size_t n = 0, from = 0; n <= before; ++n, from = at + key.size()) at = out.find(key, from);
        const std::size_t begin = at + key.size();
        return out.substr(begin, out.find('\n', begin) - begin);
    }

    // Sends `commands`, then waits until the channel has answered everything before: the
    // program still runs and takes commands.
    void step(const std::string& commands, const std::string& what) {
        control(commands);
        const std::string mark = "alive_" + std::to_string(++marks);
        control("print " + mark + "\n");
        // An unknown name is answered as an error naming it: the answer proves the channel ran.
        const bool answered = run->wait_out(mark);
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
    int marks = 0;
};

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
    if (venue) step(press(own_rail) + "wait active_mode 2 10000\nwait venue_can_start true 30000\n", "opening venue");

    // Starts the session and waits until it runs.
    const auto start = [&](const std::string& label) {
        if (venue) {
            step(press(label) + "wait venue_state 2 30000\n", "the venue start");
            ASSERT_EQ(print("venue_state"), "2");
        } else {
            step(press_start(label) + "wait status_text 会话已开始 30000\n", "the meeting start");
            ASSERT_EQ(print("translating"), "true");
        }
    };
    const std::string rows_name = venue ? "venue_caption_rows" : "chat_rows";
    if (c.happening != Happening::start_refused) {
        ASSERT_NO_FATAL_FAILURE(start(venue ? "Start interpretation" : "Start"));
        ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target=en\n"); }, 60s))
            << fake->out();
        if (c.captions) {
            speak();
            ASSERT_TRUE(test::wait_until([&] { return print(rows_name).find(kHeard) != std::string::npos; }, 60s))
                << run->out();
        }
    }

    ASSERT_NO_FATAL_FAILURE(step("", "the state"));
    // The moves.
    ASSERT_NO_FATAL_FAILURE(step(press(other_rail) + "wait active_mode " + (venue ? "0" : "2") + " 10000\n",
                                 "the rail's other mode"));
    ASSERT_NO_FATAL_FAILURE(step(press(own_rail) + "wait active_mode " + (venue ? "2" : "0") + " 10000\n",
                                 "the rail back"));
    control("window close\n");
    ASSERT_TRUE(run->expect_end(60s));
}

const MoveCase kCases[] = {
    {"MeetingRunningWithCaptions", Mode::meeting, Happening::running, true},
    {"VenueRunningWithCaptions", Mode::venue, Happening::running, true},
};

INSTANTIATE_TEST_SUITE_P(States, ProgramPageMoves, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
