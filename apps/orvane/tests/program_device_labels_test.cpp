// What the real program shows about the cables and devices right after it starts, before any
// refresh: the meeting route labels name the cable ends, the cable statuses follow what the
// daemon has, and the device and source lists speak the interface language. Then the paths
// that redraw them (a source pick, a refresh, a language switch) keep them right.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_services_program.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

// Whether the UTF-8 text holds a Han character or CJK punctuation (full-width brackets, the
// ideographic comma and full stop): what an English window must not show in a system text.
bool has_chinese(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        if (length == 3 && i + 2 < text.size()) {
            const char32_t code = ((byte & 0x0F) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            if ((code >= 0x3000 && code <= 0x303F) || (code >= 0x3400 && code <= 0x9FFF) ||
                (code >= 0xFF00 && code <= 0xFFEF)) {
                return true;
            }
        }
        i += length;
    }
    return false;
}

TEST(ProgramDeviceLabelsSupport, ChineseIsFoundInTextsAndPunctuationOnly) {
    EXPECT_TRUE(has_chinese("关闭"));
    EXPECT_TRUE(has_chinese("Meeting speakers · Hi-Fi Cable（推荐）"));
    EXPECT_TRUE(has_chinese("Off（"));
    EXPECT_FALSE(has_chinese("Meeting speakers · Hi-Fi Cable (recommended)"));
    EXPECT_FALSE(has_chinese("System default · Café — “Ünïcode”"));
}

// The first value of "ORVANE_TEST name=value" in the program's output; empty when absent.
std::string first_printed(const std::string& out, const std::string& name) {
    const std::string key = "ORVANE_TEST " + name + "=";
    const auto at = out.find(key);
    if (at == std::string::npos) return {};
    const auto from = at + key.size();
    return out.substr(from, out.find('\n', from) - from);
}

using ProgramDeviceLabels = ProgramFixture;

constexpr char kPrintStartUpValues[] =
    "print meeting_microphone_label\nprint meeting_speaker_label\nprint hifi_cable_ready\nprint hifi_cable_missing\n"
    "print hifi_cable_status_text\nprint virtual_devices_status_text\nprint virtual_devices_not_installed\n"
    "print microphones\nprint listen_sources\nprint translation_outputs\n";

TEST_F(ProgramDeviceLabels, RightAfterStartUpTheCablesAndListsAreShownInTheInterfaceLanguage) {
    struct Case {
        const char* language;
        const char* ready;
        std::vector<std::string> sources;
        const char* default_output;
    };
    const Case cases[] = {
        {"en", "Ready", {"\"Off\"", "\"Meeting speakers · Hi-Fi Cable (recommended)\"", "\"System audio (all apps)\""},
         "[\"System default"},
        {"zh", "已就绪", {"\"关闭\"", "\"会议扬声器 · Hi-Fi Cable（推荐）\"", "\"系统声音（所有应用）\""}, "[\"系统默认"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        write_settings(std::string("ui_language = \"") + c.language + "\"\nlisten_source = \"meeting-bus\"\n");
        const ProgramRun& done = run_every_step({}, std::string(kPrintStartUpValues) + "quit\n");
        const std::string out = done.out();
        // Nothing asked the device catalog for a refresh: these are the start-up values.
        EXPECT_EQ(done.err().find("ORVANE_CATALOG applied"), std::string::npos) << done.err();

        EXPECT_EQ(first_printed(out, "meeting_microphone_label"), "OrvaneVirtualMic") << out;
        EXPECT_EQ(first_printed(out, "meeting_speaker_label"), "OrvaneMeetingBus") << out;
        EXPECT_EQ(first_printed(out, "hifi_cable_ready"), "true") << out;
        EXPECT_EQ(first_printed(out, "hifi_cable_missing"), "false") << out;
        EXPECT_EQ(first_printed(out, "hifi_cable_status_text"), c.ready) << out;
        EXPECT_EQ(first_printed(out, "virtual_devices_status_text"), c.ready) << out;
        EXPECT_EQ(first_printed(out, "virtual_devices_not_installed"), "false") << out;

        const std::string microphones = first_printed(out, "microphones");
        const std::string sources = first_printed(out, "listen_sources");
        const std::string outputs = first_printed(out, "translation_outputs");
        EXPECT_TRUE(microphones.starts_with(std::string("[") + c.sources[0])) << microphones;
        for (const std::string& source : c.sources) EXPECT_NE(sources.find(source), std::string::npos) << sources;
        EXPECT_TRUE(outputs.starts_with(c.default_output)) << outputs;
        if (std::string_view(c.language) == "en") {
            for (const std::string* list : {&microphones, &sources, &outputs}) EXPECT_FALSE(has_chinese(*list)) << *list;
        }
        last_run.reset();
    }
}

// Signed in through the fake services: the settings and their pickers are the signed-in window's.
struct ProgramDeviceLabelsSignedIn : ProgramDeviceLabels {
    void SetUp() override {
        ProgramDeviceLabels::SetUp();
        ASSERT_NO_FATAL_FAILURE(start_fakes_signed_in(fake, daemon->folder(), "labels-refresh-token"));
    }
    void TearDown() override {
        last_run.reset();
        test::FakeServicesProgram::forget_for_programs();
        ProgramDeviceLabels::TearDown();
    }

    std::optional<test::FakeServicesProgram> fake;
};

TEST_F(ProgramDeviceLabelsSignedIn, ASourcePickARefreshAndALanguageSwitchKeepTheRouteLabelsOnTheCables) {
    write_settings("ui_language = \"en\"\nlisten_source = \"off\"\n");
    const ProgramRun& done = run_every_step(
        {},
        // Off: the speaker route is the headphones. The Audio page's source row opens its picker
        // (asking for fresh device lists); the meeting bus there names its cable.
        "wait signed_in true 30000\nprint meeting_speaker_label\n" + press("Settings") +
            press("Audio devices") + "wait settings_tab 1 10000\n" +
            press("Other-side audio source: Off") + "wait device_picker_open true 10000\n"
            "wait audio_devices_refreshing false 60000\n" + choose("Meeting speakers · Hi-Fi Cable (recommended)") +
            "wait device_picker_open false 10000\nprint meeting_speaker_label\n" + press("Refresh devices") +
            "wait audio_devices_refreshing false 60000\n"
            "print meeting_microphone_label\nprint meeting_speaker_label\nprint listen_sources\n" +
            press("Close settings") + "wait settings_open false 10000\n" + switch_language_to(false) +
            "print meeting_microphone_label\nprint meeting_speaker_label\nprint microphones\nprint listen_sources\n"
            "quit\n");
    const std::string out = done.out();
    EXPECT_NE(done.err().find("ORVANE_CATALOG applied"), std::string::npos) << done.err();
    const std::vector<std::string> expected = {
        "ORVANE_TEST meeting_speaker_label=Your headphones · capture meeting app in Orvane\n",
        "ORVANE_TEST meeting_speaker_label=OrvaneMeetingBus\n",
        "ORVANE_TEST meeting_microphone_label=OrvaneVirtualMic\nORVANE_TEST meeting_speaker_label=OrvaneMeetingBus\n"
        "ORVANE_TEST listen_sources=",
        "ORVANE_TEST meeting_microphone_label=OrvaneVirtualMic\nORVANE_TEST meeting_speaker_label=OrvaneMeetingBus\n"
        "ORVANE_TEST microphones=[\"关闭\"",
    };
    ASSERT_NO_FATAL_FAILURE(expect_in_order(out, expected));
    // The refreshed list in English, then the same list after the switch to Chinese.
    const auto english_at = out.find("ORVANE_TEST listen_sources=");
    const auto chinese_at = out.find("ORVANE_TEST listen_sources=", english_at + 1);
    ASSERT_NE(chinese_at, std::string::npos) << out;
    const std::string english = out.substr(english_at, out.find('\n', english_at) - english_at);
    const std::string chinese = out.substr(chinese_at, out.find('\n', chinese_at) - chinese_at);
    for (const char* label : {"\"Off\"", "\"Meeting speakers · Hi-Fi Cable (recommended)\"", "\"System audio (all apps)\""}) {
        EXPECT_NE(english.find(label), std::string::npos) << english;
    }
    EXPECT_FALSE(has_chinese(english)) << english;
    for (const char* label : {"\"关闭\"", "\"会议扬声器 · Hi-Fi Cable（推荐）\"", "\"系统声音（所有应用）\""}) {
        EXPECT_NE(chinese.find(label), std::string::npos) << chinese;
    }
}

// The incoming-audio list that a refresh shows is the one start-up showed, entry for entry: the
// meeting speaker stays second, after "Off" and ahead of "System audio" and the applications.
TEST_F(ProgramDeviceLabelsSignedIn, ARefreshShowsTheIncomingAudioListInItsStartUpOrder) {
    write_settings("ui_language = \"en\"\nlisten_source = \"system\"\n");
    const ProgramRun& done = run_every_step(
        {}, "print listen_sources\nwait signed_in true 30000\n" + press("Settings") + press("Audio devices") +
                "wait settings_tab 1 10000\n" + press("Refresh devices") +
                "wait audio_devices_refreshing false 60000\nprint listen_sources\nquit\n");
    const std::string out = done.out();
    EXPECT_NE(done.err().find("ORVANE_CATALOG applied"), std::string::npos) << done.err();
    const std::string key = "ORVANE_TEST listen_sources=";
    const auto startup_at = out.find(key);
    const auto refreshed_at = out.find(key, startup_at + 1);
    ASSERT_NE(refreshed_at, std::string::npos) << out;
    const std::string at_startup = out.substr(startup_at, out.find('\n', startup_at) - startup_at);
    const std::string refreshed = out.substr(refreshed_at, out.find('\n', refreshed_at) - refreshed_at);
    EXPECT_TRUE(at_startup.starts_with(key +
                                       "[\"Off\",\"Meeting speakers · Hi-Fi Cable (recommended)\",\"System audio (all apps)\""))
        << at_startup;
    EXPECT_EQ(refreshed, at_startup);
}

// The Audio page's cable status kept the language it was worded in ("Ready" in the Chinese
// window, "已就绪" in the English one) until "Refresh devices".
TEST_F(ProgramDeviceLabelsSignedIn, TheCableStatusFollowsTheRailsLanguageButton) {
    write_settings("ui_language = \"en\"\nlisten_source = \"off\"\n");
    const std::filesystem::path chinese = daemon->folder() / "audio-page-zh";
    const std::string print_status = "print hifi_cable_status_text\nprint virtual_devices_status_text\n";
    const ProgramRun& done = run_every_step(
        {}, "wait signed_in true 30000\n" + print_status + switch_language_to(false) + print_status + press("设置") +
                press("音频设备") + "wait settings_tab 1 10000\n"
                "wait audio_devices_refreshing false 60000\ndump " + chinese.string() + "\n" + press("关闭设置") +
                "wait settings_open false 10000\n" + switch_language_to(true) + print_status + "quit\n");
    const std::string out = done.out();
    const std::vector<std::string> expected = {
        "ORVANE_TEST hifi_cable_status_text=Ready\nORVANE_TEST virtual_devices_status_text=Ready\n",
        "ORVANE_TEST hifi_cable_status_text=已就绪\nORVANE_TEST virtual_devices_status_text=已就绪\n",
        "ORVANE_TEST hifi_cable_status_text=Ready\nORVANE_TEST virtual_devices_status_text=Ready\n",
    };
    ASSERT_NO_FATAL_FAILURE(expect_in_order(out, expected));
    // The Chinese Audio page shows the status in Chinese on the virtual devices' row and the
    // Hi-Fi Cable card.
    const std::vector<std::string> texts = shown_texts(chinese);
    EXPECT_GE(std::count(texts.begin(), texts.end(), std::string("已就绪")), 2) << nlohmann::json(texts);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("Ready")), 0) << nlohmann::json(texts);
}

TEST_F(ProgramDeviceLabels, HifiSetupOpensTheGuideOnTheStepTheInstalledCablesCallFor) {
    struct Case {
        const char* name;
        bool remove_listen_cable;
        const char* missing;
        const char* variant;  // 0: "1 · Download", 1: "2 · Install and restart"
    };
    const Case cases[] = {
        {"both cables", false, "false", "1"},
        {"only the speak cable", true, "true", "0"},
    };
    write_settings("ui_language = \"en\"\nlisten_source = \"off\"\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.remove_listen_cable) {
            ASSERT_TRUE(daemon->remove_cable("OrvaneMeetingBus"));
        }
        const ProgramRun& done = run_every_step({"--hifi-setup"},
                                          "print hifi_cable_missing\nprint hifi_cable_guide_open\nprint hifi_guide_step\n"
                                          "print hifi_guide_variant\nquit\n");
        const std::string out = done.out();
        EXPECT_EQ(first_printed(out, "hifi_cable_missing"), c.missing) << out;
        EXPECT_EQ(first_printed(out, "hifi_cable_guide_open"), "true") << out;
        EXPECT_EQ(first_printed(out, "hifi_guide_step"), "0") << out;
        EXPECT_EQ(first_printed(out, "hifi_guide_variant"), c.variant) << out;
        last_run.reset();
    }
}

}  // namespace
}  // namespace orvane
