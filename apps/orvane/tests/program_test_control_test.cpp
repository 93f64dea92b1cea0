// The program itself obeys ORVANE_TEST_CONTROL: commands from the FIFO reach the real window
// and quit ends the program normally.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/fakes/virtual_display.hpp"
#include "orvane/platform/child_process.hpp"
#include "fake_audio_host_support.hpp"
#include "program_run_support.hpp"
#include "program_session_fixture.hpp"
#include "settings_test_support.hpp"
#include "audio_test_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// On a sound server of its own: a sink that another test adds to the suite's shared server, and
// takes away again, would be the window's output while it is there (the cables are never the
// speakers), and its loss would write the output notice over the notice line.
using ProgramTestControl = program_test::ProgramFixture;

TEST_F(ProgramTestControl, SetPrintAndQuitThroughTheFifo) {
    // No listen source, and both cables of this test's own server there, so nothing but the
    // commands writes the notice line. A sink of the shared server is there as the program
    // starts, and none of the window's outputs.
    const program_test::SuiteSink shared(suite_server, "OrvaneSharedServerSink");
    const std::string fifo = control_fifo();
    program_test::ProgramRun run({});
    ASSERT_TRUE(run.started());
    EXPECT_EQ(test::send_to_fifo(fifo,
                                 "print translation_outputs\nset notice_text hello world\nprint notice_text\n"
                                 "wait notice_text nope 10\nquit\n",
                                 60s),
              "");
    // quit ends it with status 0; a crash, another status or no end within a minute fails the
    // test, naming the command line, how it ended and the tail of its standard error.
    ASSERT_TRUE(run.expect_end(60s)) << run.out();
    const std::string output = run.out();
    EXPECT_NE(output.find("ORVANE_TEST notice_text=hello world\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ORVANE_TEST timeout notice_text=hello world\n"), std::string::npos) << output;
    const std::string outputs = program_test::printed(output, "translation_outputs");
    EXPECT_NE(outputs, "<not printed>") << output;
    EXPECT_EQ(outputs.find(shared.name()), std::string::npos) << outputs;
}

// A list that `set` gives the window reaches the page that shows it, and the program runs on and
// ends cleanly. The reader thread built the list, so the window's views were handed an object of
// another thread: "Illegal attempt to connect to orvane::ui::ListModel(...) that is in a different
// thread than the QML engine", and within seconds the program was gone.
using ProgramListSet = program_test::ProgramSessionFixture;

TEST_F(ProgramListSet, AListOfFortyRowsReachesTheShownPageAndTheProgramRunsOn) {
    struct Case {
        const char* name;
        const char* provider;
        const char* property;
        // Row i of the 40 as JSON.
        std::string (*row)(int);
        // What brings the page that shows the list.
        std::string show;
        // A text of the first row as the page shows it.
        const char* first_shown;
    };
    const Case cases[] = {
        {"History's records", "doubao", "history_rows",
         [](int i) {
             return fmt::format(R"({{"date":"Today","first_of_date":{1},"id":"record-{0}",)"
                                R"("summary":"10:{0:02} · 5 min","title":"Meeting {0}"}})",
                                i, i == 0 ? "true" : "false");
         },
         program_test::press("History") + "wait active_mode 1 10000\n", "Meeting 0"},
        {"Qwen's voices", "qwen", "qwen_voice_options", [](int i) { return fmt::format(R"("Voice {}")", i); },
         "set qwen_voice_index 0\n", "Voice 0"},
    };
    int steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(config / "Orvane" / "settings.toml")
            << "provider = \"" << c.provider << "\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
            << "listen_source = \"off\"\nonboarding_complete = true\n";
        last_run.emplace(std::vector<std::string>{});
        ASSERT_TRUE(last_run->started());
        ASSERT_TRUE(last_run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << last_run->out() << last_run->err();
        // The venue page's first tick shows the archive's records afresh, which would replace the
        // list set here: it has come once it tells the venue's state.
        ASSERT_TRUE(test::wait_until([&] { return last_run->err().find("ORVANE_VENUE generation=") != std::string::npos; }, 60s,
                                    "the venue page's first tick"))
            << last_run->err_tail();
        std::string rows;
        for (int i = 0; i < 40; ++i) rows += (i == 0 ? "" : ",") + c.row(i);
        // Each dump answers once the window has drawn what the commands before it changed.
        const auto dump = [&](const std::string& commands) {
            const auto folder = daemon->folder() / ("list-" + std::to_string(++steps));
            control(commands + "dump " + folder.string() + "\n");
            const bool answered = last_run->wait_out("ORVANE_TEST dump=" + folder.string() + "\n");
            EXPECT_TRUE(answered) << last_run->how_it_ended() << "\n" << last_run->err_tail();
            return answered ? program_test::shown_texts(folder) : std::vector<std::string>{};
        };
        const auto shown = dump("wait signed_in true 30000\n" + fmt::format("set {} [{}]\n", c.property, rows) + c.show +
                                fmt::format("print {}\n", c.property));
        const std::string printed = program_test::printed(last_run->out(), c.property);
        EXPECT_TRUE(printed == "[" + rows + "]") << c.property << "=" << printed.substr(0, 200);
        EXPECT_TRUE(program_test::any_contains(shown, c.first_shown));
        // The window keeps drawing with the list in it: the program is still there frames later.
        for (int frame = 0; frame < 5 && !HasFailure(); ++frame) (void)dump("");
        control("quit\n");
        EXPECT_TRUE(last_run->expect_end(60s));
        program_test::expect_every_step_taken(*last_run);
        EXPECT_EQ(last_run->err().find("different thread"), std::string::npos) << last_run->err_tail();
        last_run.reset();
        if (HasFailure()) break;
    }
}

// dump writes what the real window shows, in orvane-ui-shot's form: the visible texts with their
// places (and the truncation flag where a text is elided) and the accessible nodes.
using ProgramDump = program_test::ProgramFixture;

TEST_F(ProgramDump, WritesTheShownTextsAndTheAccessibleNodes) {
    control_fifo();
    const auto folder = daemon->folder() / "dump";
    program_test::ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control->send("set notice_text \ndump " + folder.string() + "\nquit\n");
    ASSERT_TRUE(run.expect_end(30s));
    EXPECT_NE(run.out().find("ORVANE_TEST dump=" + folder.string() + "\n"), std::string::npos) << run.out();

    const auto texts = nlohmann::json::parse(program_test::read_file(folder / "texts.json"));
    ASSERT_TRUE(texts.is_array());
    ASSERT_FALSE(texts.empty());
    for (const auto& entry : texts) {
        ASSERT_TRUE(entry.at("text").is_string()) << entry;
        EXPECT_FALSE(entry.at("text").get<std::string>().empty()) << entry;
        for (const char* key : {"x", "y", "w", "h"}) EXPECT_TRUE(entry.at(key).is_number()) << entry;
        if (entry.contains("truncated")) {
            EXPECT_EQ(entry.at("truncated"), true) << entry;
        }
    }
    const auto nodes = nlohmann::json::parse(program_test::read_file(folder / "a11y.json"));
    ASSERT_TRUE(nodes.is_array());
    bool named_button = false;
    for (const auto& node : nodes) {
        ASSERT_TRUE(node.at("role").is_string()) << node;
        ASSERT_TRUE(node.at("name").is_string()) << node;
        named_button = named_button || (node.at("role") == "button" && !node.at("name").get<std::string>().empty());
    }
    EXPECT_TRUE(named_button) << nodes.dump(2);
}

// A SIGTERM while the window is read back for a shot ends the program as any SIGTERM does, with
// status 0, in the window the desktop shows, whose frames a render thread of its own draws: the
// close the signal asks for may come between a shot's fresh frame and its read-back, or just as
// the loop ends with the read-back still queued. Each run is sent a row of shots and the signal
// follows the first one's answer, so it meets the next shot on its way; where on its way depends
// on how fast the machine draws, so the runs send it at a spread of moments after that answer.
// Each shot answers with its whole picture or with the window closed.
using ProgramShot = program_test::ProgramFixture;

TEST_F(ProgramShot, ASigtermWhileShotsAreReadBackEndsTheProgramWithStatusZero) {
    auto display = fakes::VirtualDisplay::start(daemon->folder());
    ASSERT_TRUE(display) << display.error();
    constexpr int kShots = 20;
    for (const int after_ms : {0, 10, 20, 30, 40, 50, 60, 70}) {
        SCOPED_TRACE("SIGTERM " + std::to_string(after_ms) + " ms after the first shot's answer");
        const auto folder = daemon->folder() / ("shots-" + std::to_string(after_ms));
        control_fifo();
        program_test::ProgramRun run({}, {}, (*display)->program_environment());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        std::vector<std::filesystem::path> files;
        std::string commands;
        for (int i = 0; i < kShots; ++i) {
            files.push_back(folder / ("shot-" + std::to_string(i) + ".png"));
            commands += "shot " + files.back().string() + "\n";
        }
        control->send(commands);
        ASSERT_TRUE(run.wait_out("ORVANE_TEST shot=")) << run.out();
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        run.terminate();
        ASSERT_TRUE(run.expect_end(60s)) << "after SIGTERM";

        const std::string out = run.out();
        for (const auto& file : files) {
            if (out.find("ORVANE_TEST shot=" + file.string() + "\n") == std::string::npos) continue;
            const std::string png = program_test::read_file(file);
            EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n")) << file;
            EXPECT_TRUE(png.ends_with(std::string("IEND\xae\x42\x60\x82", 8))) << file;
        }
        EXPECT_EQ(program_test::count_of(out, "ORVANE_TEST error"),
                  program_test::count_of(out, "ORVANE_TEST error the window is closed\n"))
            << out;
    }
}

// The user's steps act on the real window as the pointer and the keyboard do, and refuse a
// control the user could not reach, changing nothing: one hidden (the Audio page's copy buttons,
// which the Windows layout hides), one behind the open settings dialog, one not there at all.
// Escape reaches the window's shortcut, as a key press does.
using ProgramUserSteps = program_test::ProgramSessionFixture;

TEST_F(ProgramUserSteps, PressAndKeysReachShownControlsAndRefuseHiddenOrCoveredOnes) {
    using program_test::press;
    const std::string out =
        run_commands_to_quit("wait signed_in true 30000\n" + press("Settings") + "wait settings_open true 10000\n" +
                             press("Audio devices") + "wait settings_tab 1 10000\n" + "within 1000 " + press("Copy") +
                             "within 1000 " + press("History") + "within 1000 " + press("No such button") +
                             "print active_mode\n" + program_test::press_keys("Escape") +
                             "wait settings_open false 10000\n" + press("History") + "wait active_mode 1 10000\nquit\n")
            .out();
    EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
    EXPECT_NE(out.find("ORVANE_TEST error press refused: \"Copy\" is hidden\n"
                       "ORVANE_TEST error press refused: \"History\" is covered by the modal SettingsDialog\n"
                       "ORVANE_TEST error press refused: no control is named \"No such button\"\n"
                       "ORVANE_TEST active_mode=0\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(program_test::count_of(out, "ORVANE_TEST error"), 3u) << out;
}

// The installing notice takes no pointer input: a press through its dimmed backdrop reaches the
// page, as a click does, where one behind its opaque card, which the user cannot see, is refused.
// Its backdrop stopped the step as a dialog's would ("covered by InstallingVirtualDevicesOverlay").
TEST_F(ProgramUserSteps, APressReachesThePageThroughTheInstallingNoticesBackdropButNotItsCard) {
    using program_test::press;
    const std::string out =
        run_commands_to_quit(std::string("wait signed_in true 30000\nset virtual_devices_installing true\n"
                                         "wait virtual_devices_installing true 10000\nwithin 1000 ") +
                             press("Your own API") + press("History") + "wait active_mode 1 10000\nquit\n")
            .out();
    EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
    EXPECT_NE(out.find("ORVANE_TEST error press refused: \"Your own API\" is covered by InstallingVirtualDevicesOverlay's card\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(program_test::count_of(out, "ORVANE_TEST error"), 1u) << out;
}

// With the settings open, the press and choose steps on a service row act as a click on the
// row does, selecting the service: the row's accessible node lies under the row's whole-row
// mouse area, which takes the click for it.
TEST_F(ProgramUserSteps, PressAndChooseOnAServiceRowSelectTheServiceAsAClickDoes) {
    using program_test::choose;
    using program_test::press;
    const std::string out =
        run_commands_to_quit("wait signed_in true 30000\n" + press("Settings") + "wait settings_open true 10000\n" +
                             "print provider_index\n" + press("Qwen Live · Qwen qwen3.8-livetranslate · Not set") +
                             "wait provider_index 3 10000\n" + choose("Doubao Interpreter") +
                             "wait provider_index 0 10000\nquit\n")
            .out();
    EXPECT_NE(out.find("ORVANE_TEST provider_index=0\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
    EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
}

// A step waits for its control as a user waits to see it: the tour's "Next", pressed at once
// after the sign-in, before the tour's first tick has shown it, reaches the tour. A control that
// never comes is refused with the usual text once the step's bound has passed: the default one,
// or the one `within` gives; the bound runs from when the step was sent, so only its lower end
// is checked.
TEST_F(ProgramUserSteps, AStepWaitsForItsControlAndIsRefusedOnceItsBoundHasPassed) {
    std::ofstream(config / "Orvane" / "settings.toml", std::ios::app) << "configuration_coach_complete = false\n";
    program_test::ProgramRun& run = last_run.emplace(std::vector<std::string>{});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control("wait signed_in true 30000\n" + program_test::press("Next") +
            "wait configuration_guide_step 1 10000\nprint configuration_guide_step\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST configuration_guide_step=")) << run.out();
    EXPECT_EQ(program_test::printed(run.out(), "configuration_guide_step"), "1") << run.out();

    struct Case {
        std::string step;
        std::string refusal;
        std::chrono::milliseconds bound;
    };
    const Case cases[] = {
        {"within 3000 press No such button\n", "press refused: no control is named \"No such button\"", 3000ms},
        {"within 2000 type \"No such field\" text\n", "type refused: no text field is named \"No such field\"", 2000ms},
        {"within 2000 scroll No such text\n", "scroll refused: nothing is named \"No such text\"", 2000ms},
        {"press Not there either\n", "press refused: no control is named \"Not there either\"", 10000ms},
    };
    for (const Case& c : cases) {
        const std::string answer = "ORVANE_TEST error " + c.refusal + "\n";
        const auto sent = std::chrono::steady_clock::now();
        control(c.step);
        ASSERT_TRUE(run.wait_out(answer)) << c.step << run.out();
        EXPECT_GE(std::chrono::steady_clock::now() - sent, c.bound) << c.step;
    }
    control("within soon press Next\nwithin 1000 print signed_in\nquit\n");
    ASSERT_TRUE(run.expect_end(60s));
    const std::string out = run.out();
    EXPECT_EQ(program_test::count_of(out, "ORVANE_TEST error within takes MS (0 to 600000) and a step\n"), 1u) << out;
    EXPECT_EQ(program_test::count_of(out, "ORVANE_TEST error within takes a step: press, choose, type, scroll or key\n"), 1u)
        << out;
    EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
    EXPECT_EQ(program_test::count_of(out, "ORVANE_TEST error"), 6u) << out;
}

// The Translation page's key button lies below the settings dialog's fold: a press is refused
// until the wheel has brought it into view, and the wheel is refused where the user could not
// turn it (behind the key dialog) or on nothing.
TEST_F(ProgramUserSteps, TheWheelBringsAControlIntoViewThatAPressRefusedBelowTheFold) {
    using program_test::press;
    using program_test::scroll_to;
    const std::string out =
        run_commands_to_quit("wait signed_in true 30000\n" + press("Settings") + "wait settings_open true 10000\n" +
                             "within 1000 " + press("Replace key") + "print api_key_dialog_open\n" + scroll_to("Replace key") +
                             press("Replace key") + "wait api_key_dialog_open true 10000\n" + "within 1000 " +
                             scroll_to("Languages") + "within 1000 " + scroll_to("No such text") + program_test::press_keys("Escape") +
                             "wait api_key_dialog_open false 10000\n" + scroll_to("Languages") + press("I speak") +
                             "wait qwen_language_menu 0 10000\nquit\n")
            .out();
    EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
    EXPECT_NE(out.find("ORVANE_TEST error press refused: \"Replace key\" is scrolled out of view\n"
                       "ORVANE_TEST api_key_dialog_open=false\n"
                       "ORVANE_TEST error scroll refused: \"Languages\" is covered by the modal ApiKeyDialog\n"
                       "ORVANE_TEST error scroll refused: nothing is named \"No such text\"\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(program_test::count_of(out, "ORVANE_TEST error"), 3u) << out;
}

// The program lists the processes with the audio host, starts the stored source's capture,
// and reports a host that ends on its own in the status line and the notice. A daemon of its
// own with headphones, so no other start-up notice can arrive after the one looked for.
using ProgramListenSource = program_test::ProgramFixture;

TEST_F(ProgramListenSource, StoredSystemSourceIsCapturedAndItsEndIsReported) {
    ASSERT_TRUE(daemon->add_sink("Phones", "Phones"));
    ASSERT_EQ(daemon->pactl({"set-default-sink", "Phones"}).status, 0);
    test::FakeAudioHost host;
    const auto list_script = (host.folder() / "list-script").string();
    std::ofstream(list_script) << "stdout []\n\n";
    // The capture ends once the test says so, after the window is up.
    const auto go = host.folder() / "go";
    host.script("stderr {\"event\":\"format\",\"sampleRate\":48000}\nwait-file " + go.string() + "\nexit 0\n");
    // With the one-time cable defaults already applied, start-up keeps the stored source even
    // though the daemon's Hi-Fi Cable is ready.
    write_settings("listen_source = \"system\"\nwindows_hifi_default_applied = true\n"
                   "windows_meeting_speaker_default_applied = true\n");
    const std::string fifo = control_fifo();
    ::setenv("ORVANE_AUDIO_HOST", test::FakeAudioHost::program().c_str(), 1);
    ::setenv("ORVANE_FAKE_HOST_LIST_SCRIPT", list_script.c_str(), 1);
    program_test::ProgramRun run({});
    for (const char* name : {"ORVANE_AUDIO_HOST", "ORVANE_FAKE_HOST_LIST_SCRIPT"}) ::unsetenv(name);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    std::ofstream(go) << "";
    const std::string interrupted = "ORVANE_SOURCE_STATE selection=0 source=system ready=false "
                                    "error=Some(\"对方音频采集已中断；请重新选择来源或检查权限\")\n";
    ASSERT_TRUE(test::wait_until([&] { return run.err().find(interrupted) != std::string::npos; }, 30s)) << run.err();
    EXPECT_EQ(test::send_to_fifo(fifo, "wait notice_text 对方音频采集已中断；请重新选择来源 20000\nprint notice_text\nquit\n", 60s),
              "");
    ASSERT_TRUE(run.expect_end(30s)) << run.out();
    const std::string output = run.out();

    const auto runs = host.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].argv, std::vector<std::string>{"--list"});
    EXPECT_EQ(runs[1].argv, (std::vector<std::string>{"--target", "system", "--exclude-pids", std::to_string(run.pid())}));
    EXPECT_NE(output.find("ORVANE_TAP source=系统声音（所有应用）\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("ORVANE_TEST timeout"), std::string::npos) << output;
    EXPECT_NE(output.find("ORVANE_TEST notice_text=对方音频采集已中断；请重新选择来源\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ORVANE_TAP_CHILD reaped pid=" + std::to_string(runs[1].pid) + " status=Ok(exit status: 0)\n"),
              std::string::npos)
        << output;
}

}  // namespace
}  // namespace orvane
