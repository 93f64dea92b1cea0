// The meeting in the real program as its user meets it. Signed out, the sign-in page covers the
// meeting page and the start shortcut starts nothing (the start's own refusal of a signed-out
// user, with its notice, is the meeting handlers' in-process test). Signed in through the fake
// account service: the session settings changed by the controls that change them (the language
// pair's swap, the Audio page's speaker volume and device refresh, the rail's language button),
// and the settings file read back afterwards; the rail's appearance button, whose theme the next
// start shows again.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

#include "fake_services_program.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

using ProgramMeeting = ProgramFixture;

void expect_in_order(const std::string& out, const std::vector<std::string>& lines) {
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const auto at = out.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << out;
        from = at + line.size();
    }
}

TEST_F(ProgramMeeting, SignedOutTheStartShortcutStartsNothing) {
    const ProgramRun& done = run_every_step({}, "print sign_in_page_shown\n" + press_keys("Ctrl+Return") +
                                      "print translating\nprint status_text\nprint sign_in_page_shown\nquit\n");
    const std::string out = done.out();
    // The idle status stays: nothing started connecting.
    expect_in_order(out, {"ORVANE_TEST sign_in_page_shown=true\n", "ORVANE_TEST translating=false\n",
                          "ORVANE_TEST status_text=空闲\n", "ORVANE_TEST sign_in_page_shown=true\n"});
    EXPECT_EQ(out.find("ORVANE_CMD Speak"), std::string::npos) << out;
}

// Signed in through the fake services: the meeting page and the settings are the signed-in window's.
struct ProgramMeetingSignedIn : ProgramMeeting {
    void SetUp() override {
        ProgramMeeting::SetUp();
        ASSERT_NO_FATAL_FAILURE(start_fakes_signed_in(fake, daemon->folder(), "meeting-refresh-token"));
    }
    void TearDown() override {
        last_run.reset();
        test::FakeServicesProgram::forget_for_programs();
        ProgramMeeting::TearDown();
    }

    std::optional<test::FakeServicesProgram> fake;
};

TEST_F(ProgramMeetingSignedIn, TheSessionSettingsChangedByTheirControlsAreSaved) {
    const auto file = config / "Orvane" / "settings.toml";
    write_settings("direction = \"zh-en\"\nspeaker_volume = 80\nlisten_source = \"off\"\n");
    // A speaker plugged in after start-up is listed by the next refresh.
    std::string commands = "wait signed_in true 30000\nwait audio_devices_refreshing false 60000\n";
    last_run.reset();
    const std::string fifo = control_fifo();
    last_run.emplace(std::vector<std::string>{});
    ASSERT_TRUE(last_run->started());
    ASSERT_TRUE(last_run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << last_run->out() << last_run->err();
    ASSERT_TRUE(daemon->add_sink("Desk", "Desk Speakers"));
    ASSERT_EQ(daemon->pactl({"set-default-sink", "Desk"}).status, 0);
    {
        std::ofstream control(fifo);
        control << commands +
                       // The language pair's swap: I speak English, they speak Chinese.
                       press("Swap languages") +
                       // The Audio page: the speaker volume slider clicked at its middle, then
                       // the devices listed afresh.
                       press("Settings") + "wait settings_open true 10000\n" + press("Audio devices") +
                       "wait settings_tab 1 10000\n" + press("Speaker volume") +
                       "wait speaker_volume 50 10000\n" + press("Refresh devices") +
                       "wait status_text 音频设备已刷新 60000\nwait audio_devices_refreshing false 60000\n"
                       "print translation_outputs\n" +
                       press("Close settings") + "wait settings_open false 10000\n" +
                       // The rail's language button, as the user switches to Chinese.
                       switch_language_to(false) + "print translating\nquit\n";
    }
    const auto status = last_run->wait_exit(90s);
    ASSERT_TRUE(status && status->success()) << last_run->err();
    const std::string out = last_run->out();
    EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
    EXPECT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
    expect_in_order(out, {// The interface is still English when the list is printed.
                          "ORVANE_TEST translation_outputs=[\"System default · Desk Speakers\"",
                          "ORVANE_TEST translating=false\n"});
    EXPECT_NE(printed(out, "translation_outputs").find("\"Desk Speakers\""), std::string::npos) << out;
    const std::string saved = read_file(file);
    EXPECT_NE(saved.find("direction = \"en-zh\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("speaker_volume = 50"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ui_language = \"zh\""), std::string::npos) << saved;
}

// The rail's colour in a window picture, from its spacer (empty while there are no recent
// sessions): #F1F1F1 in the light theme, #101010 in the dark one.
QRgb rail_colour(const std::filesystem::path& png) {
    const QImage image(QString::fromStdString(png.string()));
    EXPECT_FALSE(image.isNull()) << png;
    return image.isNull() ? 0 : image.pixel(126, 500) & 0xFFFFFF;
}

TEST_F(ProgramMeetingSignedIn, TheAppearanceButtonSwitchesTheThemeAndTheNextStartShowsIt) {
    const auto file = config / "Orvane" / "settings.toml";
    const auto light = daemon->folder() / "light.png";
    const auto dark = daemon->folder() / "dark.png";
    const auto restarted = daemon->folder() / "restarted.png";
    const auto back = daemon->folder() / "back.png";
    run_every_step({}, "wait signed_in true 30000\nshot " + light.string() + "\n" + press("Appearance") + "shot " +
                           dark.string() + "\nquit\n");
    EXPECT_EQ(rail_colour(light), 0xF1F1F1u);
    EXPECT_EQ(rail_colour(dark), 0x101010u);
    const std::string saved = read_file(file);
    EXPECT_NE(saved.find("dark_mode = true"), std::string::npos) << saved;

    // The next start takes the saved theme; the button turns it back and saves that too.
    run_every_step({}, "wait signed_in true 30000\nshot " + restarted.string() + "\n" + press("Appearance") +
                           "shot " + back.string() + "\nquit\n");
    EXPECT_EQ(rail_colour(restarted), 0x101010u);
    EXPECT_EQ(rail_colour(back), 0xF1F1F1u);
    const std::string saved_again = read_file(file);
    EXPECT_EQ(saved_again.find("dark_mode = true"), std::string::npos) << saved_again;
}

}  // namespace
}  // namespace orvane
