// The real program on a private PulseAudio daemon: its start-up lines in order, the engine loop
// running, a quit or SIGTERM that ends it with status 0, the device listing mode, an unreadable
// credentials file that is reported and left alone, folders named in Chinese, the stored
// microphone opened or shown as not connected, the voice choices published before the window
// shows, and the start-up steps that cannot do their work
// (no audio host, a refused service address, unusable session records) without stopping the
// program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orvane/ui/startup_ui.hpp"
#include "program_meeting_support.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

using ProgramStartup = ProgramFixture;

TEST_F(ProgramStartup, NormalStartWritesItsLinesInOrderAndQuitEndsWithStatusZero) {
    const std::string fifo = control_fifo();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << "quit\n";
    }
    ASSERT_TRUE(run.expect_end(60s));

    expect_start_up_lines(run.out());
    EXPECT_EQ(run.err().find("shutdown usage confirmation timed out"), std::string::npos) << run.err();
}

// What start-up writes replaces the window's declared values and bindings in the real program:
// with the English interface a binding would read English, start-up's writes are the
// application's own (Chinese) texts, which the window shows through its localizer.
TEST_F(ProgramStartup, StartUpWritesItsValuesOverTheWindowsDeclaredOnes) {
    write_settings("ui_language = \"en\"\nlisten_source = \"off\"\n");
    enum class Match { Exact, Prefix, Not };
    struct Expected {
        const char* name;
        std::string value;  // the value, its start, or the declared value it must have left
        Match match = Match::Exact;
    };
    const ui::StartupTexts texts = ui::StartupTexts::standard();
    const std::vector<Expected> expected = {
        {"windows_platform", "true"},
        {"english_ui", "true"},
        {"speak_label", texts.speak_label},
        {"listen_label", texts.listen_label},
        {"doubao_provider_name", texts.doubao_provider_name},
        {"qwen_provider_name", texts.qwen_provider_name},
        {"meeting_app_device_hint", texts.meeting_app_device_hint},
        {"meeting_bus_speaker_hint", texts.meeting_bus_speaker_hint},
        {"process_capture_hint", texts.process_capture_hint},
        {"system_capture_hint", texts.system_capture_hint},
        {"microphone_name", "输入 ", Match::Prefix},
        {"translation_output_name", "译语输出 ", Match::Prefix},
        // The output timer writes it in the interface language.
        {"translation_audio_queue_text", "Translation audio queued: checking", Match::Not},
        {"api_key_status_text", "已配置密钥"},
        {"sign_in_required", "true"},
        {"status_text", "空闲"},
    };
    std::string commands;
    for (const Expected& e : expected) commands += std::string("print ") + e.name + "\n";
    const ProgramRun& run = run_every_step({}, commands + "quit\n");
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const std::string shown = printed(run.out(), e.name);
        switch (e.match) {
            case Match::Exact:
                EXPECT_EQ(shown, e.value);
                break;
            case Match::Prefix:
                EXPECT_EQ(shown.rfind(e.value, 0), 0u) << shown;
                break;
            case Match::Not:
                EXPECT_NE(shown, e.value);
                EXPECT_NE(shown, "<not printed>");
                break;
        }
    }
}

// Start-up publishes the voice choices (installing the voice manager shows the voice
// selection), so the pickers open with the labels and rows every later pick publishes, never the
// window's declared "女声 · Tina · 甜美温暖" rows: nothing changes on the first pick.
TEST_F(ProgramStartup, StartUpPublishesTheVoiceChoices) {
    struct Case {
        const char* name;
        std::string settings;
        bool english;
        const char* qwen_index;
        const char* doubao_index;
    };
    const std::string chinese_qwen =
        R"(["系统音色 · Tina · 甜美温暖","系统音色 · Serena · 温柔","系统音色 · Cindy · 台湾口音","系统音色 · Ethan · 阳光",)"
        R"("系统音色 · Raymond · 清亮","系统音色 · Harvey · 低沉温和","实时克隆输入声音"])";
    const std::string chinese_doubao = R"(["实时克隆输入声音","系统音色 · VV · 女声","系统音色 · 京腔侃爷 · 男声"])";
    const std::string english_qwen =
        R"(["System · Tina · Sweet, warm","System · Serena · Gentle","System · Cindy · Taiwanese accent",)"
        R"("System · Ethan · Sunny","System · Raymond · Clear","System · Harvey · Deep, mild",)"
        R"("Clone input voice in real time"])";
    const std::string english_doubao =
        R"(["Clone input voice in real time","System · VV · Female","System · Jingqiangkanye · Male"])";
    const std::vector<Case> cases = {
        // The live clones are the default voices.
        {"defaults", "", false, "6", "0"},
        {"built-in voices", "provider = \"qwen\"\nqwen_voice = \"Harvey\"\ndoubao_voice = \"zh_female_vv_uranus_bigtts\"\n",
         false, "5", "1"},
        {"English interface", "qwen_voice = \"Ethan\"\ndoubao_voice = \"zh_male_jingqiangkanye_emo_mars_bigtts\"\n",
         true, "3", "2"},
        // A Doubao id of no row speaks with the live clone; a saved Qwen clone that is gone has no row.
        {"voices of no row", "doubao_voice = \"S_gone\"\nselected_qwen_clone = \"qwen-gone\"\n", false, "-1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_settings(std::string("listen_source = \"off\"\nui_language = \"") + (c.english ? "en" : "zh") + "\"\n" +
                       c.settings);
        const ProgramRun& run = run_every_step(
            {}, "print qwen_voice_options\nprint doubao_voice_options\nprint qwen_voice_index\n"
                "print doubao_voice_index\nquit\n");
        EXPECT_EQ(printed(run.out(), "qwen_voice_options"), c.english ? english_qwen : chinese_qwen);
        EXPECT_EQ(printed(run.out(), "doubao_voice_options"), c.english ? english_doubao : chinese_doubao);
        EXPECT_EQ(printed(run.out(), "qwen_voice_index"), c.qwen_index);
        EXPECT_EQ(printed(run.out(), "doubao_voice_index"), c.doubao_index);
    }
}

TEST_F(ProgramStartup, SigtermClosesTheWindowAndEndsWithStatusZero) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    run.terminate();
    ASSERT_TRUE(run.expect_end(60s)) << "after SIGTERM";
}

// Signed in, so that the key dialog can be used.
using ProgramStartupSignedIn = MeetingProgramFixture;

TEST_F(ProgramStartupSignedIn, UnreadableCredentialsAreReportedNoticedAndLeftAlone) {
    const auto file = config / "Orvane" / "credentials.dpapi";
    const std::string sealed = "sealed under another key: not ours to read \x01\x02\x03";
    std::ofstream(file, std::ios::binary) << sealed;
    // A key saved through the key dialog: the key handler refuses to write over the file it
    // could not read.
    const ProgramRun& run = run_commands_to_quit("wait signed_in true 30000\nprint notice_text\n" +
                                                 save_key_in_dialog("typed-key-over-unreadable") +
                                                 "print api_key_save_state\nprint notice_text\nquit\n");
    expect_every_step_taken(run);
    EXPECT_NE(run.out().find("ORVANE_TEST api_key_save_state=3\nORVANE_TEST notice_text=凭据文件读取失败，未写入新密钥。文件：" +
                             file.string() + "；如需重新开始，请移走该文件后重启 Orvane，再重新保存 API 密钥\n"),
              std::string::npos)
        << run.out();
    EXPECT_NE(run.err().find("ORVANE_CREDENTIALS file unreadable: "), std::string::npos) << run.err();
    EXPECT_EQ(run.err().find("not ours"), std::string::npos) << "no file content in the log";
    EXPECT_NE(run.out().find("ORVANE_TEST notice_text=本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥。文件：" +
                             file.string() + "；如需重新开始，请移走该文件后重启 Orvane，再重新保存 API 密钥\n"),
              std::string::npos)
        << run.out();
    EXPECT_NE(run.out().find("ORVANE_CREDENTIALS doubao=true "), std::string::npos) << "the environment's key";
    EXPECT_EQ(read_file(file), sealed) << "the file is unchanged";
}

// A user whose folders are named outside any Windows code page: the configuration folder (the
// settings, the sealed keys), the sealing key's data folder, the state folder and the control
// FIFO all sit in folders named in Chinese. The program reads its stored cable routes there
// (the output it opens is the stored one), shows the settings file's path as it is, and names
// the key file it cannot open, in that folder, letter for letter.
TEST_F(ProgramStartup, WorksWithItsFoldersNamedInChinese) {
    const std::filesystem::path home = daemon->folder() / "张三的资料" / "配置与数据";
    config = use_program_environment(home, "doubao-test-key");
    write_settings("listen_source = \"off\"\n");
    const auto file = config / "Orvane" / "credentials.dpapi";
    std::ofstream(file, std::ios::binary) << "sealed under another key";
    std::filesystem::create_directories(home / "控制");
    control.emplace(home / "控制");
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control->send("print settings_file_path\nprint notice_text\nquit\n");
    ASSERT_TRUE(run.expect_end(60s));

    expect_start_up_lines(run.out());
    EXPECT_EQ(printed(run.out(), "settings_file_path"), (config / "Orvane" / "settings.toml").string()) << run.out();
    EXPECT_NE(printed(run.out(), "notice_text").find("文件：" + file.string() + "；"), std::string::npos) << run.out();
    EXPECT_EQ(read_file(file), "sealed under another key") << "the file is unchanged";
}

TEST_F(ProgramStartup, AnOutputFollowerThatCannotStartNamesTheOutputNotFound) {
    // A stored output that is neither "default" nor a "uid:" choice: the follower refuses it.
    write_settings("listen_source = \"off\"\nlisten_output = \"speakers\"\n");
    const std::string fifo = control_fifo();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << "print translation_output_name\nprint translation_output_ready\nquit\n";
    }
    ASSERT_TRUE(run.expect_end(60s));
    EXPECT_NE(run.err().find("ORVANE_HEADPHONES "), std::string::npos) << run.err();
    EXPECT_NE(run.out().find("ORVANE_TEST translation_output_name=译语输出 未找到\n"
                             "ORVANE_TEST translation_output_ready=false\n"),
              std::string::npos)
        << run.out();
}

TEST_F(ProgramStartup, HifiSetupOpensTheCableGuide) {
    const std::string fifo = control_fifo();
    ProgramRun run({"--hifi-setup"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << "print hifi_cable_guide_open\nprint hifi_guide_step\nquit\n";
    }
    ASSERT_TRUE(run.expect_end(60s));
    EXPECT_NE(run.out().find("ORVANE_TEST hifi_cable_guide_open=true\nORVANE_TEST hifi_guide_step=0\n"),
              std::string::npos)
        << run.out();
}

// One start-up step that cannot do its work: the program still opens, says so on standard
// error and in the window, and the window's close still ends it with status 0.
struct StartStepFault {
    std::string name;
    // Variables of this run only (taken back after it).
    std::vector<std::pair<std::string, std::string>> environment;
    // A file that takes the place of a folder the program wants, under the configuration folder.
    std::string file_in_place_of;
    std::string commands;
    std::string error_line;
    // Control answers, in this order (each a whole line, or a line's start).
    std::vector<std::string> answers;
    // What shutting down must not write on standard error.
    std::string not_at_exit;

    friend void PrintTo(const StartStepFault& fault, std::ostream* out) { *out << fault.name; }
};

class ProgramStartStepFaults : public ProgramFixture, public ::testing::WithParamInterface<StartStepFault> {};

TEST_P(ProgramStartStepFaults, TheProgramStartsWithoutTheStepAndSaysWhy) {
    const StartStepFault& fault = GetParam();
    for (const auto& [name, value] : fault.environment) {
        const std::string expanded = value == "@missing" ? (daemon->folder() / "no-such-program").string() : value;
        ::setenv(name.c_str(), expanded.c_str(), 1);
    }
    if (!fault.file_in_place_of.empty()) std::ofstream(config / "Orvane" / fault.file_in_place_of) << "not a folder\n";
    const std::string fifo = control_fifo();
    ProgramRun run({});
    for (const auto& [name, value] : fault.environment) ::unsetenv(name.c_str());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << fault.commands << "quit\n";
    }
    ASSERT_TRUE(run.expect_end(60s));

    const std::string out = run.out();
    const std::string err = run.err();
    if (!fault.error_line.empty()) {
        EXPECT_NE(("\n" + err).find("\n" + fault.error_line), std::string::npos) << err;
    }
    std::size_t from = out.find("ORVANE_ENGINE loop=running\n");
    for (const std::string& answer : fault.answers) {
        const auto at = out.find("\nORVANE_TEST " + answer, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << answer << "\n" << out;
        from = at + answer.size();
    }
    if (!fault.not_at_exit.empty()) {
        EXPECT_EQ(err.find(fault.not_at_exit), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ProgramStartStepFaults,
    ::testing::Values(
        // The audio host cannot list the processes: the fixed sources (in the default English
        // interface), the stored routes' meeting bus among them.
        StartStepFault{"AudioHostMissing",
                       {{"ORVANE_AUDIO_HOST", "@missing"}},
                       "",
                       "print listen_sources\nprint listen_source_index\n",
                       "ORVANE_SOURCES ",
                       {"listen_sources=[\"Off\",\"Meeting speakers · Hi-Fi Cable (recommended)\","
                        "\"System audio (all apps)\"]\n",
                        "listen_source_index=0\n"},
                       ""},
        // No account client: the account page says why, and nothing waits for the service.
        StartStepFault{"ServiceAddressRefused",
                       {{"ORVANE_SERVER_URL", "http://orvane.invalid"}},
                       "",
                       "print account_status_text\nprint account_service_available\n",
                       "",
                       {"account_status_text=Orvane 服务地址无效，请检查 ORVANE_SERVER_URL\n",
                        "account_service_available=false\n"},
                       ""},
        // The session records cannot be opened: no history, its notice says why, and the
        // exit does not try to close a record.
        StartStepFault{"HistoryFolderUnusable",
                       {},
                       "sessions",
                       "print history_notice_text\n",
                       "ORVANE_ARCHIVE unavailable: ",
                       {"history_notice_text=会话记录不可用："},
                       "finish on exit failed"}),
    [](const ::testing::TestParamInfo<StartStepFault>& info) { return info.param.name; });

// The stored microphone at start: a present one is opened, counted and named; one that is not
// plugged in stays the choice, shown as not connected, and nothing is opened for it.
struct StartMicrophone {
    std::string name;
    bool plugged_in = false;
    std::string devices_line;
    std::vector<std::string> answers;

    friend void PrintTo(const StartMicrophone& mic, std::ostream* out) { *out << mic.name; }
};

class ProgramStartMicrophone : public ProgramFixture, public ::testing::WithParamInterface<StartMicrophone> {};

TEST_P(ProgramStartMicrophone, TheStoredMicrophoneIsTheChoiceWhetherOrNotItIsThere) {
    const StartMicrophone& mic = GetParam();
    if (mic.plugged_in) {
        ASSERT_TRUE(daemon->add_microphone("DeskMic", "Desk Mic"));
    }
    write_settings("listen_source = \"off\"\nmic_source = \"uid:DeskMic.capture\"\n");
    const std::string fifo = control_fifo();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << "print microphone_name\nprint microphone_ready\nprint any_direction_ready\nprint notice_text\nquit\n";
    }
    ASSERT_TRUE(run.expect_end(60s));

    const std::string out = run.out();
    EXPECT_NE(out.find(mic.devices_line), std::string::npos) << out;
    EXPECT_EQ(out.find("ORVANE_MIC opened=Desk Mic\n") != std::string::npos, mic.plugged_in) << out;
    std::size_t from = out.find("ORVANE_ENGINE loop=running\n");
    for (const std::string& answer : mic.answers) {
        const auto at = out.find("\nORVANE_TEST " + answer, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << answer << "\n" << out;
        from = at + answer.size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stored, ProgramStartMicrophone,
    ::testing::Values(StartMicrophone{"PluggedIn",
                                      true,
                                      "ORVANE_DEVICES speak_inputs=1 ",
                                      {"microphone_name=输入 Desk Mic\n", "microphone_ready=true\n",
                                       "any_direction_ready=true\n"}},
                      // Nothing can be translated: neither direction has both of its devices.
                      StartMicrophone{"NotPluggedIn",
                                      false,
                                      "ORVANE_DEVICES speak_inputs=0 ",
                                      {"microphone_name=输入 设备未连接 · DeskMic.capture\n", "microphone_ready=false\n",
                                       "any_direction_ready=false\n",
                                       "notice_text=请选择至少一路可用音频来源，并检查输出设备\n"}}),
    [](const ::testing::TestParamInfo<StartMicrophone>& info) { return info.param.name; });

using ProgramListing = ProgramFixture;

TEST_F(ProgramListing, ListsCaptureEndpointsFirstWithoutMonitorsAndOpensNoWindow) {
    ProgramRun run({"--hifi-setup", "--list-audio-devices"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.expect_end(60s));
    const std::string out = run.out();
    EXPECT_NE(out.find("ORVANE_DEVICE direction=Input id=\"OrvaneVirtualMic.capture\" label=\"OrvaneVirtualMic\" "
                       "rate=48000 channels=2\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ORVANE_DEVICE direction=Output id=\"OrvaneMeetingBus\" "), std::string::npos) << out;
    EXPECT_EQ(out.find(".monitor\""), std::string::npos) << out;
    EXPECT_EQ(out.find("ORVANE_WINDOW"), std::string::npos) << out;
    std::istringstream lines(out);
    bool output_seen = false;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(line.starts_with("ORVANE_DEVICE direction=")) << line;
        const bool output = line.starts_with("ORVANE_DEVICE direction=Output");
        EXPECT_FALSE(output_seen && !output) << "capture endpoints come first: " << line;
        output_seen = output_seen || output;
    }
}

TEST_F(ProgramListing, WithoutASoundServerTheListingFailsWithStatusOne) {
    ::setenv("PULSE_SERVER", (daemon->folder() / "no-such-socket").c_str(), 1);
    ProgramRun run({"--list-audio-devices"});
    ASSERT_TRUE(run.started());
    const bool ended_as_expected = run.expect_end(60s, platform::ExitStatus::exited(1));
    ::setenv("PULSE_SERVER", daemon->server().c_str(), 1);
    ASSERT_TRUE(ended_as_expected) << run.out();
    EXPECT_NE(run.err().find("ORVANE_DEVICES "), std::string::npos) << run.err();
    EXPECT_EQ(run.out().find("ORVANE_DEVICE "), std::string::npos) << run.out();
}

}  // namespace
}  // namespace orvane
