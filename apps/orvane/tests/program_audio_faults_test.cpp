// Audio faults a user meets, injected into the real program on its own PulseAudio daemon: the
// sound server killed and started again (idle and mid-session), and the microphone unplugged
// and plugged in again during a session. The program must come back on its own, say what is
// wrong while it lasts, and take the notice down once it works again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_session_fixture.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

constexpr const char* kVirtualMicReady = "ORVANE_VIRTUAL_MIC ready=true rate=48000 error=None\n";
constexpr const char* kOutputReady = "ORVANE_OUTPUT_STATE ready=true device=Fault Speakers rate=48000 error=None\n";
constexpr const char* kMicrophoneReady = "ORVANE_MIC_STATE selected=Some(\"uid:FaultMic.capture\") ready=true error=None\n";
constexpr const char* kServerAway = "声音服务不可用，恢复后会自动重新连接";
// The same after a start it refused, and after an install it refused.
constexpr const char* kServerAwayStart = "声音服务不可用，恢复前无法开始翻译";
constexpr const char* kServerAwayInstall = "声音服务不可用，恢复前无法安装虚拟声卡";
// What a device said in the moment before the program saw the server go, in the user's terms.
constexpr const char* kDeviceGoneNotices[] = {"虚拟麦克风不可用：设备未连接", "译语输出不可用：设备未连接",
                                              "所选麦克风不可用，正在重试：设备未连接"};

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class ProgramAudioFaults : public ProgramSessionFixture {
protected:
    // Waits (up to `limit`) until the program's standard error holds `line` `times` times.
    static bool wait_err(const ProgramRun& run, const std::string& line, std::size_t times,
                         std::chrono::milliseconds limit) {
        return test::wait_until([&] { return count_of(run.err(), line) >= times; }, limit);
    }

    // Kills the sound server and checks that the window says the devices are gone.
    void kill_sound_server(ProgramRun& run) {
        daemon->kill_server();
        ASSERT_TRUE(wait_err(run, "ORVANE_AUDIO server=lost", 1, 20s)) << run.err();
        ASSERT_TRUE(wait_err(run, "ORVANE_VIRTUAL_MIC ready=false", 1, 20s)) << run.err();
        ASSERT_TRUE(wait_err(run, "ORVANE_OUTPUT_STATE ready=false", 1, 20s)) << run.err();
        const std::size_t answers = count_of(run.out(), "ORVANE_TEST notice_text=");
        control("wait virtual_devices_missing true 20000\nwait translation_output_ready false 20000\n"
                "print notice_text\n");
        ASSERT_TRUE(run.wait_out("ORVANE_TEST notice_text=", answers + 1)) << run.out();
        EXPECT_TRUE(truthful_outage_notice(printed(run.out(), "notice_text"))) << printed(run.out(), "notice_text");
    }

    // A notice the outage may show: the server's own, or a device's in the moment before the
    // program saw the server go.
    static bool truthful_outage_notice(const std::string& notice) {
        if (notice == kServerAway) return true;
        for (const char* device : kDeviceGoneNotices) {
            if (notice == device) return true;
        }
        return false;
    }

    // The value `name` has now, as the control channel prints it.
    std::string ask(ProgramRun& run, const std::string& name) {
        const std::string key = "ORVANE_TEST " + name + "=";
        const std::size_t answers = count_of(run.out(), key);
        control("print " + name + "\n");
        if (!run.wait_out(key, answers + 1)) return "<no answer>";
        return printed(run.out(), name);
    }

    // Starts the server again with its devices; the virtual microphone and the output must open
    // again on their own, and the window must show it (in a session the status line says the
    // virtual microphone recovered; idle, a device refresh may have taken the line since). The
    // bounds leave a busy machine room: a daemon's restart and a stream's open take seconds there.
    void bring_sound_server_back(ProgramRun& run, bool in_session) {
        ASSERT_NO_FATAL_FAILURE(restart_sound_server());
        ASSERT_TRUE(wait_err(run, kVirtualMicReady, 2, 30s)) << run.how_it_ended() << "\n" << run.err();
        ASSERT_TRUE(wait_err(run, kOutputReady, 2, 30s)) << run.how_it_ended() << "\n" << run.err();
        const std::size_t answers = count_of(run.out(), "ORVANE_TEST notice_text=");
        control("wait virtual_devices_missing false 30000\nwait translation_output_ready true 30000\n"
                "print status_text\nprint notice_text\n");
        ASSERT_TRUE(run.wait_out("ORVANE_TEST notice_text=", answers + 1)) << run.out();
        if (in_session) {
            EXPECT_EQ(printed(run.out(), "status_text"), "虚拟麦克风已恢复") << run.err();
        }
        // The microphone may come back after the virtual microphone and the output: its notice
        // goes once it does.
        EXPECT_TRUE(notice_clears(run, 30s)) << printed(run.out(), "notice_text") << "\n" << run.err();
    }

    // Asks for the notice line until it is empty or `limit` has passed.
    bool notice_clears(ProgramRun& run, std::chrono::milliseconds limit) {
        return test::wait_until(
            [&] {
                const std::size_t answers = count_of(run.out(), "ORVANE_TEST notice_text=");
                control("print notice_text\n");
                return run.wait_out("ORVANE_TEST notice_text=", answers + 1) &&
                       printed(run.out(), "notice_text").empty();
            },
            limit);
    }
};

TEST_F(ProgramAudioFaults, IdleTheVirtualMicrophoneAndTheOutputReopenAfterASoundServerRestart) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_TRUE(wait_err(run, kOutputReady, 1, 30s)) << run.err();

    ASSERT_NO_FATAL_FAILURE(kill_sound_server(run));
    ASSERT_NO_FATAL_FAILURE(bring_sound_server_back(run, false));

    // The program was never restarted: a session starts on the devices that came back.
    ASSERT_NO_FATAL_FAILURE(start_session(run));
    control("print translating\nprint virtual_devices_missing\n" + press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
    EXPECT_NE(run.out().find("ORVANE_TEST translating=true\n"), std::string::npos) << run.out();
    EXPECT_NE(run.out().find("ORVANE_TEST virtual_devices_missing=false\n"), std::string::npos) << run.out();
}

// With the sound server away for a minute the window said "虚拟麦克风不可用：configured Output
// endpoint OrvaneVirtualMic is unavailable" for a second, then "刷新音频来源失败，保留原选择：
// Cannot enumerate Windows audio driver identities" for the rest; the microphone row kept naming
// the microphone; Start did nothing under "准备就绪"; after the return the refresh failure could
// stay until the next start.
TEST_F(ProgramAudioFaults, WhileTheSoundServerIsAwayTheWindowSaysSoAndStartTellsWhy) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_TRUE(wait_err(run, kOutputReady, 1, 30s)) << run.err();
    ASSERT_TRUE(test::wait_until([&] { return ask(run, "microphone_name") == "输入 Fault Mic"; }, 20s)) << run.err();
    ASSERT_TRUE(test::wait_until([&] { return ask(run, "signed_in") == "true"; }, 30s)) << run.err();
    ASSERT_NO_FATAL_FAILURE(kill_sound_server(run));
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::wait_until([&] { return ask(run, "notice_text") == kServerAway; }, 20s)) << run.err();

    // The device rows read not connected, naming the microphone as it was listed.
    EXPECT_TRUE(test::wait_until(
        [&] { return ask(run, "microphone_name") == "输入 设备未连接 · Fault Mic"; }, 30s))
        << printed(run.out(), "microphone_name");
    EXPECT_EQ(ask(run, "microphone_ready"), "false");

    // The start pill says why it cannot start, in either language; the start shortcut, which
    // the user can still press, says it in the notice line.
    const fs::path english = daemon->folder() / "away-en";
    const fs::path chinese = daemon->folder() / "away-zh";
    control("wait sound_server_away true 30000\ndump " + english.string() + "\n" + press_keys("Ctrl+Return") +
            switch_language_to(false) + "dump " + chinese.string() + "\n" + switch_language_to(true));
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + chinese.string() + "\n")) << run.out() << run.err();
    EXPECT_EQ(ask(run, "translating"), "false");
    EXPECT_EQ(ask(run, "notice_text"), kServerAwayStart);
    const std::vector<std::string> english_texts = shown_texts(english);
    EXPECT_TRUE(any_contains(english_texts, "The sound service is unavailable; audio reconnects when it returns"))
        << nlohmann::json(english_texts);
    EXPECT_TRUE(any_contains(english_texts, "No sound service")) << nlohmann::json(english_texts);
    EXPECT_TRUE(any_contains(english_texts, "Device disconnected · Fault Mic")) << nlohmann::json(english_texts);
    const std::vector<std::string> chinese_texts = shown_texts(chinese);
    EXPECT_TRUE(any_contains(chinese_texts, kServerAwayStart)) << nlohmann::json(chinese_texts);
    EXPECT_TRUE(any_contains(chinese_texts, "设备未连接 · Fault Mic")) << nlohmann::json(chinese_texts);
    for (const auto* texts : {&english_texts, &chinese_texts}) {
        for (const char* raw : {"Cannot enumerate", "endpoint", "Choose audio", "选择音频来源", "刷新音频来源失败",
                                "FaultMic.capture"}) {
            EXPECT_FALSE(any_contains(*texts, raw)) << raw << "\n" << nlohmann::json(*texts);
        }
    }

    // The notice keeps saying it for the whole outage, whatever the device checks meet meanwhile.
    std::size_t samples = 0;
    while (std::chrono::steady_clock::now() - killed < 30s) {
        const std::string notice = ask(run, "notice_text");
        ASSERT_EQ(notice, kServerAwayStart) << "after " << samples << " samples\n" << run.err();
        ++samples;
        std::this_thread::sleep_for(500ms);
    }

    // Back: every notice of the outage clears and a start runs.
    ASSERT_NO_FATAL_FAILURE(bring_sound_server_back(run, false));
    ASSERT_TRUE(test::wait_until([&] { return ask(run, "microphone_name") == "输入 Fault Mic"; }, 20s)) << run.err();
    control("wait sound_server_away false 30000\n");
    ASSERT_NO_FATAL_FAILURE(start_session(run));
    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
    for (const char* raw : {"Cannot enumerate", "endpoint", "刷新音频来源失败"}) {
        EXPECT_EQ(run.out().find(raw), std::string::npos) << raw << "\n" << run.out();
    }
}

// Ten seconds into an outage the window said the cables were missing ("Bundled audio component
// is not installed" with Install, "Windows audio routes not configured" on the rail), though
// orvane-driver-setup had made them; Install then failed with "虚拟声卡安装失败：Cannot enumerate
// Windows audio driver identities", which replaced the outage's notice.
TEST_F(ProgramAudioFaults, WhileTheSoundServerIsAwayTheCablesAreNotCalledMissingAndInstallTellsTheOutage) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_TRUE(wait_err(run, kOutputReady, 1, 30s)) << run.err();
    ASSERT_TRUE(test::wait_until([&] { return ask(run, "signed_in") == "true"; }, 30s)) << run.err();
    ASSERT_TRUE(test::wait_until([&] { return ask(run, "microphone_name") == "输入 Fault Mic"; }, 20s)) << run.err();
    ASSERT_EQ(ask(run, "virtual_devices_missing"), "false") << "the cables were made before the start";
    ASSERT_NO_FATAL_FAILURE(kill_sound_server(run));
    const auto killed = std::chrono::steady_clock::now();
    control("wait sound_server_away true 30000\n");

    // What the window shows, in English (the window's language) and then in Chinese.
    std::size_t dumps = 0;
    auto dump_both = [&]() -> std::pair<std::vector<std::string>, std::vector<std::string>> {
        const fs::path english = daemon->folder() / ("cables-en-" + std::to_string(dumps));
        const fs::path chinese = daemon->folder() / ("cables-zh-" + std::to_string(dumps));
        ++dumps;
        control("dump " + english.string() + "\n" + switch_language_to(false) + "dump " + chinese.string() + "\n" +
                switch_language_to(true));
        if (!run.wait_out("ORVANE_TEST dump=" + chinese.string() + "\n")) return {};
        return {shown_texts(english), shown_texts(chinese)};
    };
    // No text says the cables or routes are missing; the rows say they cannot be checked, and
    // the device rows keep the names the devices were listed under.
    auto expect_nothing_called_missing = [&](const std::vector<std::string>& english,
                                             const std::vector<std::string>& chinese) {
        ASSERT_FALSE(english.empty()) << run.out();
        for (const char* missing : {"not installed", "Not installed", "not configured", "Not configured",
                                    "Install the bundled", "FaultMic.capture"}) {
            EXPECT_FALSE(any_contains(english, missing)) << missing << "\n" << nlohmann::json(english);
        }
        EXPECT_EQ(std::count(english.begin(), english.end(), "Install"), 0) << nlohmann::json(english);
        for (const char* missing : {"未安装", "尚未安装", "未配置", "安装内置音频组件", "FaultMic.capture"}) {
            EXPECT_FALSE(any_contains(chinese, missing)) << missing << "\n" << nlohmann::json(chinese);
        }
        EXPECT_EQ(std::count(chinese.begin(), chinese.end(), "安装"), 0) << nlohmann::json(chinese);
        for (const char* shown : {"Can't check Windows audio routes", "Can't check while the sound service is unavailable",
                                  "Device disconnected · Fault Mic"}) {
            EXPECT_TRUE(any_contains(english, shown)) << shown << "\n" << nlohmann::json(english);
        }
        for (const char* shown : {"Windows 音频路由暂时无法检查", "声音服务不可用，暂时无法检查", "设备未连接 · Fault Mic"}) {
            EXPECT_TRUE(any_contains(chinese, shown)) << shown << "\n" << nlohmann::json(chinese);
        }
    };
    {
        const auto [english, chinese] = dump_both();
        ASSERT_NO_FATAL_FAILURE(expect_nothing_called_missing(english, chinese));
    }

    // Ten seconds in, the install prompt (open as the user left it) is answered with Install:
    // nothing is installed, the prompt closes and the notice says why.
    while (std::chrono::steady_clock::now() - killed < 10s) std::this_thread::sleep_for(200ms);
    control("set virtual_device_prompt_visible true\n" + press("Install") +
            "wait virtual_device_prompt_visible false 30000\n");
    ASSERT_TRUE(test::wait_until([&] { return ask(run, "notice_text") == kServerAwayInstall; }, 30s))
        << printed(run.out(), "notice_text") << "\n" << run.err();
    EXPECT_EQ(ask(run, "virtual_devices_installing"), "false");
    EXPECT_NE(run.err().find("ORVANE_DRIVERS install refused: the sound server is away"), std::string::npos) << run.err();

    // The notice stays for the outage's 30 s, and nothing says the cables are missing.
    std::size_t samples = 0;
    while (std::chrono::steady_clock::now() - killed < 30s) {
        ASSERT_EQ(ask(run, "notice_text"), kServerAwayInstall) << "after " << samples << " samples\n" << run.err();
        ++samples;
        std::this_thread::sleep_for(500ms);
    }
    {
        const auto [english, chinese] = dump_both();
        ASSERT_NO_FATAL_FAILURE(expect_nothing_called_missing(english, chinese));
        EXPECT_TRUE(any_contains(english, "The sound service is unavailable; the virtual devices can't be installed until it returns"))
            << nlohmann::json(english);
        EXPECT_TRUE(any_contains(chinese, kServerAwayInstall)) << nlohmann::json(chinese);
    }

    // Back: the notice goes and the cables read ready again.
    ASSERT_NO_FATAL_FAILURE(bring_sound_server_back(run, false));
    control("wait sound_server_away false 30000\nwait virtual_devices_missing false 30000\n");
    EXPECT_EQ(ask(run, "virtual_devices_missing"), "false");
    control("quit\n");
    ASSERT_TRUE(run.expect_end(30s));
    EXPECT_EQ(run.err().find("ORVANE_DRIVERS install unavailable"), std::string::npos) << run.err();
    EXPECT_EQ(run.out().find("Cannot enumerate"), std::string::npos) << run.out();
}

// While the sound server was away the Audio page still called the Hi-Fi Cable ready ("Ready",
// "Installed · endpoints ready") and offered its cable test, where the virtual devices' row said
// it could not be checked. The walk's scenario of that page fed "Ready" by hand, in English even
// for the Chinese shot: its values are held to what the program writes here, in each language.
TEST_F(ProgramAudioFaults, WhileTheSoundServerIsAwayTheAudioPageCallsNoCableReady) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_TRUE(wait_err(run, kOutputReady, 1, 30s)) << run.err();
    ASSERT_TRUE(test::wait_until([&] { return ask(run, "signed_in") == "true"; }, 30s)) << run.err();
    ASSERT_TRUE(test::wait_until([&] { return ask(run, "hifi_cable_ready") == "true"; }, 30s))
        << "the cables were made before the start\n" << run.err();

    // The Audio page shown and dumped in the window's language, with the program's own values of
    // the cable rows printed; the language button is on the rail, which the settings cover.
    const std::vector<std::string> values = {"hifi_cable_ready",  "hifi_cable_missing",         "hifi_cable_status_text",
                                             "hifi_cable_status_detail", "virtual_devices_missing",
                                             "virtual_devices_status_text", "sound_server_away"};
    std::size_t dumps = 0;
    auto audio_page = [&](bool english) -> std::pair<std::vector<std::string>, std::map<std::string, std::string>> {
        const fs::path folder = daemon->folder() / ("audio-page-" + std::to_string(dumps++));
        std::string commands = press(english ? "Settings" : "设置") + "wait settings_open true 10000\n" +
                               press(english ? "Audio devices" : "音频设备") + "wait settings_tab 1 10000\n" +
                               "wait audio_devices_refreshing false 60000\ndump " + folder.string() + "\n";
        for (const std::string& name : values) commands += "print " + name + "\n";
        control(commands + press(english ? "Close settings" : "关闭设置") + "wait settings_open false 10000\n");
        if (!run.wait_out("ORVANE_TEST dump=" + folder.string() + "\n")) return {};
        if (!run.wait_out("ORVANE_TEST " + values.back() + "=", dumps)) return {};
        std::map<std::string, std::string> printed_values;
        for (const std::string& name : values) printed_values[name] = printed(run.out(), name);
        return {shown_texts(folder), printed_values};
    };
    const auto count = [](const std::vector<std::string>& texts, const std::string& text) {
        return std::count(texts.begin(), texts.end(), text);
    };

    // Before the outage the page calls the cable ready and offers its test: what the test looks
    // for below is there to be found.
    {
        const auto [texts, printed_values] = audio_page(true);
        ASSERT_FALSE(texts.empty()) << run.out() << run.err();
        EXPECT_GE(count(texts, "Ready"), 2) << nlohmann::json(texts);
        EXPECT_TRUE(any_contains(texts, "Meeting stopped · test cables")) << nlohmann::json(texts);
    }

    ASSERT_NO_FATAL_FAILURE(kill_sound_server(run));
    control("wait sound_server_away true 10000\n");
    const auto [english, english_values] = audio_page(true);
    control(switch_language_to(false));
    const auto [chinese, chinese_values] = audio_page(false);
    control(switch_language_to(true));
    ASSERT_FALSE(english.empty()) << run.out() << run.err();
    ASSERT_FALSE(chinese.empty()) << run.out() << run.err();

    // Both cable rows say they cannot be checked; neither is called ready, installed or missing,
    // and neither the cable test nor an install is offered.
    EXPECT_EQ(count(english, "Can't check now"), 2) << nlohmann::json(english);
    EXPECT_EQ(count(chinese, "暂时无法检查"), 2) << nlohmann::json(chinese);
    EXPECT_TRUE(any_contains(english, "Can't check while the sound service is unavailable")) << nlohmann::json(english);
    EXPECT_TRUE(any_contains(chinese, "声音服务不可用，暂时无法检查")) << nlohmann::json(chinese);
    EXPECT_EQ(count(english, "Ready"), 0) << nlohmann::json(english);
    for (const char* ready : {"Installed · endpoints ready", "Meeting stopped · test cables", "Testing…",
                              "Install Hi-Fi Cable", "Install virtual devices", "Not installed"}) {
        EXPECT_FALSE(any_contains(english, ready)) << ready << "\n" << nlohmann::json(english);
    }
    for (const char* ready : {"已就绪", "端点就绪", "会议已停止，检测双线路", "安装 Hi-Fi Cable", "安装虚拟声卡", "未安装"}) {
        EXPECT_FALSE(any_contains(chinese, ready)) << ready << "\n" << nlohmann::json(chinese);
    }

    // The walk's scenario of this page sets what the program has set here: its window values,
    // and the cable texts in each language.
    const fs::path scenario_file = fs::path(orvane::build_paths::ui_shots_dir) / "walk" / "audio-page-sound-server-away.json";
    const nlohmann::json scenario = nlohmann::json::parse(read_file(scenario_file), nullptr, false);
    ASSERT_TRUE(scenario.is_object()) << scenario_file;
    for (const char* name : {"hifi_cable_ready", "hifi_cable_missing", "virtual_devices_missing", "sound_server_away"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(scenario["main"].contains(name));
        EXPECT_EQ(scenario["main"][name].dump(), english_values.at(name));
        EXPECT_EQ(english_values.at(name), chinese_values.at(name));
    }
    for (const auto& [lang, program_values] : {std::pair{"en", english_values}, std::pair{"zh", chinese_values}}) {
        for (const char* name : {"hifi_cable_status_text", "hifi_cable_status_detail", "virtual_devices_status_text"}) {
            SCOPED_TRACE(std::string(lang) + " " + name);
            ASSERT_TRUE(scenario["composed"][lang].contains(name));
            EXPECT_EQ(scenario["composed"][lang][name].get<std::string>(), program_values.at(name));
        }
    }

    ASSERT_NO_FATAL_FAILURE(bring_sound_server_back(run, false));
    control("wait sound_server_away false 10000\nwait hifi_cable_ready true 10000\nquit\n");
    ASSERT_TRUE(run.expect_end(30s));
}

// The server's devices come back one by one: the microphone only after the device lists were
// read as the server returned. It is listed once it is back, and a session starts on it.
TEST_F(ProgramAudioFaults, AMicrophoneThatReturnsAfterTheSoundServerIsListedAndAStartUsesIt) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_TRUE(wait_err(run, kOutputReady, 1, 30s)) << run.err();
    ASSERT_NO_FATAL_FAILURE(kill_sound_server(run));

    const std::size_t lists_before = count_of(run.err(), "ORVANE_CATALOG applied");
    ASSERT_TRUE(daemon->restart_server());
    ASSERT_NO_FATAL_FAILURE(add_cables_and_speakers());
    ASSERT_TRUE(wait_err(run, kVirtualMicReady, 2, 30s)) << run.how_it_ended() << "\n" << run.err();
    ASSERT_TRUE(wait_err(run, kOutputReady, 2, 30s)) << run.how_it_ended() << "\n" << run.err();
    ASSERT_TRUE(test::wait_until([&] { return count_of(run.err(), "ORVANE_CATALOG applied") > lists_before; }, 20s))
        << run.err();

    ASSERT_TRUE(daemon->add_microphone("FaultMic", "Fault Mic"));
    ASSERT_TRUE(wait_err(run, kMicrophoneReady, 2, 30s)) << run.err();
    // Listed by its name and ready, as the window shows it.
    control("wait microphone_name 输入 Fault Mic 20000\nwait microphone_ready true 30000\n"
            "wait any_direction_ready true 30000\nprint microphone_name\nprint microphone_ready\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST microphone_ready=")) << run.out();
    EXPECT_EQ(printed(run.out(), "microphone_name"), "输入 Fault Mic") << run.err();
    EXPECT_EQ(printed(run.out(), "microphone_ready"), "true") << run.err();
    ASSERT_NO_FATAL_FAILURE(start_session(run));
    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
}

TEST_F(ProgramAudioFaults, MidSessionTheNextReplyIsHeardOnTheVirtualMicrophoneAfterASoundServerRestart) {
    const auto first_file = daemon->folder() / "before.f32";
    auto first = daemon->record("OrvaneVirtualMic.capture", first_file);
    ASSERT_TRUE(first) << first.error();

    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(start_session_and_hear_a_reply(run));
    ASSERT_TRUE(test::wait_until([&] { return loudest_tone(first_file, kReplyTone) > kReplyHeard; }, 30s)) << run.err();

    ASSERT_NO_FATAL_FAILURE(kill_sound_server(run));
    first->stop();
    // The session carries on while the devices are away.
    control("print translating\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST translating=true\n")) << run.out();

    ASSERT_NO_FATAL_FAILURE(bring_sound_server_back(run, true));
    ASSERT_TRUE(wait_err(run, kMicrophoneReady, 2, 30s)) << run.err();
    const auto second_file = daemon->folder() / "after.f32";
    auto second = daemon->record("OrvaneVirtualMic.capture", second_file);
    ASSERT_TRUE(second) << second.error();
    // The first sentence may have given more than one reply (one per second of speech), the
    // last of them while the devices were away: wait for a reply to this sentence.
    const std::size_t replies_before = count_of(fake->out(), "FAKE doubao reply ");
    speak();
    ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao reply ") > replies_before; }, 60s))
        << "no reply to the sentence spoken after the restart\n"
        << fake->out() << run.err();
    ASSERT_TRUE(test::wait_until([&] { return loudest_tone(second_file, kReplyTone) > kReplyHeard; }, 30s))
        << "the reply after the restart is not heard on the virtual microphone (its tone measures "
        << loudest_tone(second_file, kReplyTone) << ")\n"
        << fake->out() << run.err();

    control("print translating\n" + press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
    EXPECT_EQ(count_of(run.out(), "ORVANE_TEST translating=true\n"), 2u) << run.out();
}

// The microphone unplugged mid-session: its notice shows while it is gone and goes once it is
// back; the translation of the next sentence reaches the virtual microphone.
TEST_F(ProgramAudioFaults, AMicrophonePluggedInAgainClearsItsNoticeAndTranslationResumes) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_NO_FATAL_FAILURE(start_session(run));
    ASSERT_TRUE(wait_err(run, kMicrophoneReady, 1, 30s)) << run.err();

    ASSERT_TRUE(daemon->remove_cable("FaultMic"));
    // The device lists are read again as the microphone goes, which can tell the window it is
    // not ready before the microphone's own retry does: the notice is waited for, as a user
    // waits to read it.
    control("wait microphone_ready false 20000\nwait notice_text 所选麦克风不可用，正在重试：设备未连接 20000\n"
            "print notice_text\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST notice_text=")) << run.out();
    EXPECT_TRUE(starts_with(printed(run.out(), "notice_text"), "所选麦克风不可用，正在重试："))
        << printed(run.out(), "notice_text");

    ASSERT_TRUE(daemon->add_microphone("FaultMic", "Fault Mic"));
    ASSERT_TRUE(wait_err(run, kMicrophoneReady, 2, 30s)) << run.err();
    control("wait microphone_ready true 30000\nprint notice_text\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST notice_text=", 2)) << run.out();
    EXPECT_EQ(printed(run.out(), "notice_text"), "") << run.out();

    const auto recording_file = daemon->folder() / "virtual-mic.f32";
    auto recording = daemon->record("OrvaneVirtualMic.capture", recording_file);
    ASSERT_TRUE(recording) << recording.error();
    speak();
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao reply 1\n"); }, 60s)) << fake->out() << run.err();
    ASSERT_TRUE(test::wait_until([&] { return loudest_tone(recording_file, kReplyTone) > kReplyHeard; }, 30s)) << run.err();

    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
}

// A second speaker, and the default one (a headset) unplugged and plugged back mid-session: the
// translated speech moves with the system's default, and each time, within a second or two,
// the speaker list's first entry "System default · <device>" names the device it plays on and
// the list holds the devices that are there. The list once kept naming the unplugged headset.
TEST_F(ProgramAudioFaults, TheSystemDefaultEntryNamesTheDeviceThatPlaysAfterTheDefaultComesAndGoes) {
    ASSERT_TRUE(daemon->add_sink("FaultHeadset", "Fault Headset"));
    ASSERT_EQ(daemon->pactl({"set-default-sink", "FaultHeadset"}).status, 0);
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_NO_FATAL_FAILURE(start_session(run));

    // The speaker list's entries and the device the speech plays on, as the window has them.
    struct Shown {
        std::vector<std::string> outputs;
        std::string playing;
    };
    const auto shown_now = [&] {
        Shown shown;
        const auto list = nlohmann::json::parse(ask(run, "translation_outputs"), nullptr, false);
        if (list.is_array()) {
            for (const auto& entry : list) shown.outputs.push_back(entry.is_string() ? entry.get<std::string>() : entry.dump());
        }
        shown.playing = ask(run, "translation_output_name");
        return shown;
    };
    // The list speaks the interface language.
    const std::string default_prefix = ask(run, "english_ui") == "true" ? "System default · " : "系统默认 · ";
    using Clock = std::chrono::steady_clock;
    // Waits until the default entry and the playing device both name `device` and the list holds
    // it once (and `gone` not at all); returns how long that took.
    const auto wait_for_default = [&](const std::string& device, const std::string& gone) {
        const auto from = Clock::now();
        Shown shown;
        const bool held = test::wait_until(
            [&] {
                shown = shown_now();
                const bool listed = std::count(shown.outputs.begin(), shown.outputs.end(), device) == 1;
                const bool gone_listed =
                    !gone.empty() && std::find(shown.outputs.begin(), shown.outputs.end(), gone) != shown.outputs.end();
                return !shown.outputs.empty() && shown.outputs[0] == default_prefix + device &&
                       shown.playing == "译语输出 " + device && listed && !gone_listed;
            },
            30s);
        EXPECT_TRUE(held) << "waited for " << device << "; shown " << nlohmann::json(shown.outputs).dump() << " playing "
                          << shown.playing << "\n" << run.err();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
    };
    ASSERT_NO_FATAL_FAILURE((void)wait_for_default("Fault Headset", ""));

    // The headset unplugged: the server's default is the speakers, and so is the entry.
    ASSERT_TRUE(daemon->remove_cable("FaultHeadset"));
    const auto unplugged = wait_for_default("Fault Speakers", "Fault Headset");
    // Plugged back: the server makes it the default again, and the speech and the entry follow.
    ASSERT_TRUE(daemon->add_sink("FaultHeadset", "Fault Headset"));
    const auto plugged = wait_for_default("Fault Headset", "");
    const auto server_default = daemon->pactl({"get-default-sink"});
    EXPECT_NE(server_default.out.find("FaultHeadset"), std::string::npos) << server_default.out;
    std::cout << "default entry followed the unplug in " << unplugged.count() << " ms and the plug-in in "
              << plugged.count() << " ms\n";
    control("print translating\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST translating=")) << run.out();
    EXPECT_EQ(printed(run.out(), "translating"), "true") << "the session goes on";

    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
}

}  // namespace
}  // namespace orvane
