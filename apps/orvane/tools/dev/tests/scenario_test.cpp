// orvane-dev scenario: the runner with an install of the test's own, the text of session
// commands, and the real program over a scenario file.
#include "dev_run.hpp"
#include "orvane/test/build_paths.hpp"
#include "scenario.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "orvane/platform/child_process.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::dev {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_run::kFailed;
using test_run::kOk;
using test_run::kWrongCall;

// Sequence numbers run separately for each direction: Speak gets 1, 2 and 3, while the Listen
// start sent between them gets 1.
TEST(SessionCommandText, NamesKindDirectionSequenceAndForAStartItsRoute) {
    auto ends = SessionCommands::create(8, PlaybackQueue::create(16), PlaybackQueue::create(16));
    (void)ends.commands.send_stop(Direction::Speak);
    (void)ends.commands.send_stop(Direction::Speak);
    (void)ends.commands.send_next(
        SessionCommand::start(LanguagePair::zh_to_en(), Direction::Listen, ProviderKind::QwenLiveTranslate));
    (void)ends.commands.send_next(SessionCommand::start(LanguagePair::zh_to_en(), Direction::Speak, ProviderKind::DoubaoAst));
    // The commands were all sent before this loop, so an empty result means the queue is drained
    // and ends it.
    std::vector<std::string> lines;
    while (auto envelope = ends.receiver.try_receive()) lines.push_back(format_session_command(*envelope));
    // Both starts are given the same zh-to-en pair, yet Listen prints en>zh: its route is the
    // reverse of the spoken one. A stop prints no route.
    const std::vector<std::string> expected = {"Stop Speak 1", "Stop Speak 2", "Start Listen 1 QwenLiveTranslate en>zh",
                                               "Start Speak 3 DoubaoAst zh>en"};
    EXPECT_EQ(lines, expected);
}

// Stands in for a subsystem's install: a handler that stops a direction and posts its result
// to the UI loop as a worker would.
void install_test_handlers(ScenarioContext& context) {
    // The handler keeps a reference to the context, so the context must outlive the window's use
    // of it.
    context.window->on_set_speak_monitor_volume([&context](int volume) {
        (void)context.command_channel.commands.send_stop(Direction::Speak);
        // The value changes when the loop runs this task, not during the invoke, and that's why
        // the scenario below waits for it. The weak handle turns the task into a no-op if the
        // window has gone by then.
        context.loop->post([weak = context.weak_window, volume] {
            // 150 becomes 100, while 40 is kept as it is.
            if (auto window = weak.upgrade()) window->set_speak_monitor_volume(volume > 100 ? 100 : volume);
        });
        (void)lock_settings(*context.settings);
    });
}

// Shared by the runs inside this process and those of the real program, so that both kinds of test
// compare the same three things.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs the scenario in this process with default settings, an in-memory launcher and the test
// handlers alone, so the product's own handlers play no part.
Outcome run_lines(const std::string& text) {
    const ScenarioInstall installs[] = {&install_test_handlers};
    auto context = make_scenario_context(Settings{}, std::make_shared<platform::MemoryLauncher>(), installs);
    std::istringstream input(text);
    Outcome run{0, {}, {}};
    // The runner hands over lines without their newline; the two callbacks add it, so the expected
    // texts below have one after each line.
    run.code = run_scenario(
        *context, input, "test.scenario", [&](std::string_view line) { run.out += std::string(line) + "\n"; },
        [&](std::string_view line) { run.err += std::string(line) + "\n"; });
    return run;
}

TEST(Scenario, RunsCommandsThroughTheInstalledHandlers) {
    // The first print-commands finds nothing sent and prints nothing. Each invoke then sends one
    // stop, the second print-commands shows both and empties the queue, and the third is silent
    // again.
    const auto run = run_lines(
        "# volumes above 100 are limited\n"
        "print-commands\n"
        "invoke set_speak_monitor_volume 150\n"
        "wait speak_monitor_volume 100 20000\n"
        "print speak_monitor_volume\n"
        "invoke set_speak_monitor_volume 40\n"
        "sleep 10\n"
        "print-commands\n"
        "print-commands\n"
        "set english_ui true\n"
        "print english_ui\n");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "speak_monitor_volume=100\nStop Speak 1\nStop Speak 2\nenglish_ui=true\n");
    EXPECT_EQ(run.err, "");
}

TEST(Scenario, StopsAtATimeoutOrABadLine) {
    // Nothing changes the value during the 20 ms, so the wait gives up.
    const auto timeout = run_lines("set english_ui true\nwait english_ui false 20\nprint english_ui\n");
    EXPECT_EQ(timeout.code, 1);
    // A timeout reports the value it found and ends the scenario: the print on the line after it
    // leaves no output.
    EXPECT_EQ(timeout.out, "timeout english_ui=true\n");

    // Lines run as they are reached, so the first print still takes effect before the bad line
    // stops the run.
    const auto bad = run_lines("print english_ui\n\nset english_ui maybe\nprint english_ui\n");
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.out, "english_ui=false\n");
    EXPECT_EQ(bad.err, "test.scenario:3: english_ui takes true or false\n");
    // A word too many after a command is a bad line as well, not something to ignore.
    EXPECT_EQ(run_lines("print-commands now\n").code, 2);
}

// The program itself, with the settings of a configuration folder of the test's own.
class DevProgram : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/orvane-dev-test.XXXXXX";
        dir_ = ::mkdtemp(pattern);
        fs::create_directories(dir_ / "config");
    }
    void TearDown() override {
        // The overload with an error code doesn't throw, so a failed removal can't turn a passed
        // test into a failed one.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // orvane-dev with `arguments` ("@" stands for the file holding `scenario`), which ends with
    // `expected_status`; any other end fails the test, naming it.
    Outcome run(std::vector<std::string> arguments, int expected_status, const std::string& scenario = {}) {
        // Written on each call, even when the scenario is empty, so text from an earlier run never
        // remains.
        std::ofstream(dir_ / "test.scenario") << scenario;
        for (auto& argument : arguments) {
            if (argument == "@") argument = (dir_ / "test.scenario").string();
        }
        // These three variables are the whole environment. The config folder is the same for all
        // runs of one test, so saved settings carry over from one run to the next.
        auto finished = test_run::run_dev(std::move(arguments),
                                          {"XDG_CONFIG_HOME=" + (dir_ / "config").string(), "HOME=" + dir_.string(),
                                           "PATH=/usr/bin:/bin"},
                                          expected_status);
        // The real status isn't handed on: -1 just marks an unexpected end, which run_dev has
        // already reported as a failure.
        return {finished.ended_as_expected ? expected_status : -1, std::move(finished.out), std::move(finished.err)};
    }

    fs::path dir_;
};

TEST_F(DevProgram, RunsAScenarioFile) {
    // The value is the rest of the line, spaces included. The closing print-commands adds nothing,
    // since setting a property sends no session command.
    const auto run_ok = run({"scenario", "@"}, kOk, "set history_notice_text 已删除 1 条\nprint history_notice_text\nprint-commands\n");
    EXPECT_EQ(run_ok.out, "history_notice_text=已删除 1 条\n");

    const auto timed_out = run({"scenario", "@"}, kFailed, "wait signed_in true 30\nprint signed_in\n");
    EXPECT_EQ(timed_out.out, "timeout signed_in=false\n");

    // A scenario file that can't be read counts as a wrong call, status 2, and not as a failed
    // scenario.
    const auto missing = run({"scenario", (dir_ / "absent").string()}, kWrongCall);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
}

TEST_F(DevProgram, SettingsHandlersSaveTheLimitedMonitorVolumeAndStopBothDirections) {
    // There is no wait between the invoke and the print, so the real handler must have stored the
    // limited value by the time it returns.
    const auto run_ok = run({"scenario", "@"}, kOk,
                            "invoke set_speak_monitor_volume 150\n"
                            "print speak_monitor_volume\n"
                            "invoke meeting_language_selected 0 1\n"
                            "print-commands\n");
    // Numbers count per direction, so both lines end in 1: over the two handlers each direction
    // was stopped once.
    EXPECT_EQ(run_ok.out, "speak_monitor_volume=100\nStop Speak 1\nStop Listen 1\n");
    // Read after the program has ended, so this checks what was really saved and not a value held
    // in memory.
    std::ifstream file(dir_ / "config" / "Orvane" / "settings.toml");
    const std::string saved((std::istreambuf_iterator<char>(file)), {});
    // The newline belongs to the search text; without it a value such as 1000 would match too.
    EXPECT_NE(saved.find("speak_monitor_volume = 100\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("direction = \"en-zh\"\n"), std::string::npos) << saved;
}

TEST_F(DevProgram, AccountHandlersSwitchToPersonalKeysAndCopy) {
    // The same switch is asked for twice: first with the venue running, when it's refused with a
    // notice, then with it stopped, when it goes through.
    const auto run_ok = run({"scenario", "@"}, kOk,
                            "set venue_running true\n"
                            "invoke set_access_mode false\n"
                            "print notice_text\n"
                            "set venue_running false\n"
                            "invoke set_access_mode false\n"
                            "print-commands\n"
                            "invoke copy_text rch_link\n"
                            "print toast_text\n");
    // Both stops carry the number 1, which shows that the refused attempt sent none.
    EXPECT_EQ(run_ok.out, "notice_text=先停止翻译，再切换服务方式\nStop Speak 1\nStop Listen 1\ntoast_text=已复制\n");
    std::ifstream file(dir_ / "config" / "Orvane" / "settings.toml");
    const std::string saved((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(saved.find("access_mode = \"personal_key\"\n"), std::string::npos) << saved;
    // The choice is saved together with a mark that the user made it, so both lines must be in the
    // file.
    EXPECT_NE(saved.find("access_mode_user_selected = true\n"), std::string::npos) << saved;
}

TEST_F(DevProgram, MeetingHandlersRefuseASignedOutStartAndStopBothDirectionsOnADirectionChange) {
    // The flag is set by hand before the toggle, as if the switch had already moved. The refused
    // start must put it back to false, or the window would show a translation that isn't running.
    const auto run_ok = run({"scenario", "@"}, kOk,
                            "set translating true\n"
                            "invoke toggle_translation\n"
                            "print notice_text\n"
                            "print translating\n"
                            "invoke set_direction 1\n"
                            "print status_text\n"
                            "print-commands\n"
                            "invoke stop_translation\n"
                            "print status_text\n"
                            "print-commands\n");
    // The direction change and the explicit stop each stop both directions, hence the numbers 1
    // and then 2. The refused start sent no command before them.
    EXPECT_EQ(run_ok.out,
              "notice_text=需要登录\ntranslating=false\nstatus_text=方向已更改\nStop Speak 1\nStop Listen 1\n"
              "status_text=已停止\nStop Speak 2\nStop Listen 2\n");
}

TEST_F(DevProgram, UnknownCommandsShowTheUsage) {
    // The message repeats the unknown word and is followed by the usage, both on standard error.
    const auto unknown = run({"frobnicate"}, kWrongCall);
    EXPECT_NE(unknown.err.find("unknown command \"frobnicate\""), std::string::npos);
    EXPECT_NE(unknown.err.find("scenario FILE"), std::string::npos);
    (void)run({}, kWrongCall);
    // Help that was asked for is a success and goes to standard output, unlike the usage after a
    // wrong call.
    EXPECT_TRUE(run({"--help"}, kOk).out.starts_with("usage: orvane-dev "));
}

}  // namespace
}  // namespace orvane::dev
