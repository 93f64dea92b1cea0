// The meeting in the real program as its user meets it. Signed out, the sign-in page covers the
// meeting page and the start shortcut starts nothing (the start's own refusal of a signed-out
// user, with its notice, is the meeting handlers' in-process test). Signed in through the fake
// account service: the session settings changed by the controls that change them (the language
// pair's swap, the Audio page's speaker volume and device refresh, the rail's language button),
// and the settings file read back afterwards; the rail's appearance button, whose theme the next
// start shows again; the settings dialog's General page (theme, language, onboarding again); the
// rail's recent sessions, which open on the history page.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_services_program.hpp"
#include "program_bus_support.hpp"
#include "program_run_support.hpp"
#include "orvane/test/picture_changes.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

using ProgramMeeting = ProgramFixture;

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
                       press("Settings") + press("Audio devices") +
                       "wait settings_tab 1 10000\n" + press("Speaker volume") +
                       "wait speaker_volume 50 10000\n" + press("Refresh devices") +
                       "wait status_text 音频设备已刷新 60000\nwait audio_devices_refreshing false 60000\n"
                       "print translation_outputs\n" +
                       press("Close settings") + "wait settings_open false 10000\n" +
                       // The rail's language button, as the user switches to Chinese.
                       switch_language_to(false) + "print translating\nquit\n";
    }
    ASSERT_TRUE(last_run->expect_end(90s));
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

// The colour at (x, y) of a window picture.
QRgb colour_at(const std::filesystem::path& png, int x, int y) {
    const QImage image(QString::fromStdString(png.string()));
    EXPECT_FALSE(image.isNull()) << png;
    return image.isNull() ? 0 : image.pixel(x, y) & 0xFFFFFF;
}

// The rail's colour, from its spacer (empty while there are no recent sessions): #F1F1F1 in the
// light theme, #101010 in the dark one.
QRgb rail_colour(const std::filesystem::path& png) { return colour_at(png, 126, 500); }

// The Audio page scrolled to its end: the glyphs of the rows scrolled away go with their rows, so
// nothing outside the settings card changes, neither the page heading above it nor the bottom bar
// below it. Offscreen, in the window users get on an X server of the test's own (whose OpenGL is
// Mesa's software rasteriser, so the program draws with Qt Quick's software renderer), and there
// with OpenGL asked for by the environment. Each run tells its renderer once.
TEST_F(ProgramMeetingSignedIn, TheAudioPageScrolledChangesNothingOutsideTheSettingsCard) {
    const auto pixels_outside_the_card = [&](const std::string& run,
                                             const std::vector<std::pair<std::string, std::string>>& environment,
                                             const std::string& renderer_line) {
        SCOPED_TRACE(run);
        const auto dump = daemon->folder() / (run + "-dump");
        const auto rest = daemon->folder() / (run + "-rest.png");
        const auto scrolled = daemon->folder() / (run + "-scrolled.png");
        const ProgramRun& done = run_every_step(
            {}, "wait signed_in true 30000\n" + press("Settings") + press("Audio devices") + "wait settings_tab 1 10000\ndump " +
                    dump.string() + "\nshot " + rest.string() +
                    "\nscroll Qwen and Doubao save their voices separately; switching services keeps both "
                    "choices\nshot " + scrolled.string() + "\nquit\n",
            environment);
        const std::string out = done.out();
        EXPECT_NE(out.find("ORVANE_WINDOW " + renderer_line), std::string::npos) << out;
        EXPECT_EQ(QByteArray::fromStdString(out).count("ORVANE_WINDOW renderer="), 1) << out;
        QRect card;
        for (const auto& shape : nlohmann::json::parse(read_file(dump / "shapes.json"))) {
            if (!shape.value("item", "").ends_with("settings_card/card_border")) continue;
            const double x = shape["x"], y = shape["y"], w = shape["w"], h = shape["h"];
            card = test::pixels_of(QRectF(x, y, w, h));
        }
        EXPECT_FALSE(card.isEmpty()) << read_file(dump / "shapes.json");
        const QImage before(QString::fromStdString(rest.string()));
        const QImage after(QString::fromStdString(scrolled.string()));
        EXPECT_FALSE(before.isNull());
        EXPECT_EQ(before.size(), after.size());
        EXPECT_NE(before, after) << "the page did not scroll";
        if (card.isEmpty() || before.isNull() || before.size() != after.size()) return;
        // Mesa's rasteriser shades a few edge pixels by a step or two from one frame to the next; a
        // glyph drawn where it does not belong changes its pixels far more.
        const test::PictureChanges outside = test::changes_outside(before, after, card, 16);
        EXPECT_EQ(outside.count, 0) << "pixels outside the card changed around " << test::text_of(outside.around);
    };
    // Offscreen the program finds OpenGL only through a display the environment names, so the
    // choice depends on the machine's: it is told all the same.
    pixels_outside_the_card("offscreen", {}, "renderer=");
    std::filesystem::create_directories(daemon->folder() / "desktop");
    const PrivateDesktop desktop(daemon->folder() / "desktop");
    if (!desktop.problem().empty()) GTEST_SKIP() << "no private desktop for the window: " << desktop.problem();
    pixels_outside_the_card("desktop", desktop.program_environment(),
                            "renderer=software reason=software_rasterizer opengl=\"llvmpipe");
    auto opengl = desktop.program_environment();
    opengl.emplace_back("QT_QUICK_BACKEND", "rhi");
    opengl.emplace_back("QSG_RHI_BACKEND", "opengl");
    pixels_outside_the_card("opengl", opengl, "renderer=user reason=user_choice quick_backend=\"rhi\" rhi_backend=\"opengl\"");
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

// The ready panel's billing row in the assembled window: "Your own API" switches the access mode
// and saves it; with no key stored for the service (Qwen here) the own-API row offers
// "Configure API key", which opens the settings dialog on its first tab with the key dialog of
// that service; at the next start, "Orvane service" switches back and is saved too.
TEST_F(ProgramMeetingSignedIn, TheBillingRowSwitchesTheAccessModeAndLeadsToTheMissingKey) {
    const auto file = config / "Orvane" / "settings.toml";
    // Qwen, for which the run's environment holds no key (it holds one for Doubao).
    write_settings("provider = \"qwen\"\n");
    const ProgramRun& done = run_every_step(
        {}, "wait signed_in true 30000\nwait managed_access true 10000\n" + press("Your own API") +
                "wait managed_access false 10000\n" + press("Configure API key") +
                "wait settings_open true 10000\nwait api_key_dialog_open true 10000\nprint settings_tab\nquit\n");
    EXPECT_EQ(printed(done.out(), "settings_tab"), "0") << done.out();
    const std::string saved = read_file(file);
    EXPECT_NE(saved.find("access_mode = \"personal_key\""), std::string::npos) << saved;

    run_every_step({}, "wait signed_in true 30000\nwait managed_access false 10000\n" + press("Orvane service") +
                           "wait managed_access true 10000\nquit\n");
    const std::string saved_again = read_file(file);
    EXPECT_NE(saved_again.find("access_mode = \"managed\""), std::string::npos) << saved_again;
}

// The settings dialog's General page as its user drives it: "Dark" turns the assembled window
// dark and saves it, "简体中文" switches the interface to Chinese and saves that, and "开始" (the
// button's Chinese label by then) closes the dialog and opens the onboarding wizard at its first
// step. Pressing the option already chosen changes nothing.
TEST_F(ProgramMeetingSignedIn, TheGeneralPagesChoicesAndItsOnboardingButtonWorkInTheWindow) {
    const auto file = config / "Orvane" / "settings.toml";
    const auto light = daemon->folder() / "general_light.png";
    const auto dark = daemon->folder() / "general_dark.png";
    const ProgramRun& done = run_every_step(
        {}, "wait signed_in true 30000\nwait english_ui true 10000\n" + press("Settings") +
                press("General") + "wait settings_tab 2 10000\n" +
                press("English") + "print english_ui\nshot " + light.string() + "\n" + press("Dark") + "shot " +
                dark.string() + "\n" +
                press("简体中文") + "wait english_ui false 10000\n" + press("开始") +
                "wait settings_open false 10000\nwait onboarding_visible true 10000\nprint onboarding_step\nquit\n");
    const std::string out = done.out();
    EXPECT_EQ(printed(out, "english_ui"), "true") << out;
    EXPECT_EQ(printed(out, "onboarding_step"), "0") << out;
    // The dialog's sidebar, below its tabs (the card is centred in the 1280 × 880 window).
    EXPECT_EQ(colour_at(light, 300, 600), 0xF1F1F1u);
    EXPECT_EQ(colour_at(dark, 300, 600), 0x101010u);
    const std::string saved = read_file(file);
    EXPECT_NE(saved.find("dark_mode = true"), std::string::npos) << saved;
    EXPECT_NE(saved.find("ui_language = \"zh\""), std::string::npos) << saved;
}

// Two archived meetings: the rail lists them newest first under "Recent"; a click on one while
// the meeting page shows opens the history page on it with its row highlighted, and back on the
// meeting page no row stays highlighted although the history page still holds that session.
TEST_F(ProgramMeetingSignedIn, ARecentSessionOfTheRailOpensOnTheHistoryPage) {
    const auto sessions = config / "Orvane" / "sessions";
    std::filesystem::create_directories(sessions);
    const std::string newer = "20250602T101500.250Z-00112233445566778899aabbccddeeff";
    const std::string older = "20250601T101500.250Z-00112233445566778899aabbccddeef0";
    for (const auto& [id, day, said] : {std::tuple{newer, "02", "Weekly sync opens"},
                                        std::tuple{older, "01", "Design review starts"}}) {
        const nlohmann::ordered_json record = {
            {"mode", "meeting"}, {"source_code", "en"}, {"target_code", "zh"}, {"id", id},
            {"started_at", std::string("2025-06-") + day + "T10:15:00.250Z"},
            {"ended_at", std::string("2025-06-") + day + "T10:20:00Z"}, {"provider", "Doubao AST 2.0 · 个人 API"},
            {"direction", "English ⇄ 中文"},
            {"captions", {{{"mine", true}, {"original", said}, {"translation", "你好"}, {"elapsed_ms", 2000}}}},
            {"bills", nlohmann::json::array()}};
        std::ofstream(sessions / (id + ".json")) << record.dump(2);
    }
    const auto folder = daemon->folder();
    const auto opened = folder / "opened.png";
    const auto left = folder / "left.png";
    const auto listed = folder / "listed";
    const ProgramRun& done = run_every_step(
        {}, "wait signed_in true 30000\nwait active_mode 0 10000\ndump " + listed.string() + "\n" +
                press("Design review starts") + "wait active_mode 1 10000\nwait history_session_id " + older +
                " 10000\nshot " + opened.string() + "\n" + press("Meeting translation") +
                "wait active_mode 0 10000\nprint history_session_id\nshot " + left.string() + "\nquit\n");
    EXPECT_EQ(printed(done.out(), "history_session_id"), older);

    // The header and the rows in the model's order, newest first.
    std::vector<std::string> rail;
    for (const std::string& text : shown_texts(listed)) {
        if (text == "Recent" || text == "Weekly sync opens" || text == "Design review starts") rail.push_back(text);
    }
    EXPECT_EQ(rail, (std::vector<std::string>{"Recent", "Weekly sync opens", "Design review starts"}));

    // The second row (y 276 to 310 in the rail) carries the highlight only on the history page.
    EXPECT_NE(colour_at(opened, 236, 293), 0xF1F1F1u);
    EXPECT_EQ(colour_at(opened, 236, 257), 0xF1F1F1u) << "the other row stays plain";
    EXPECT_EQ(colour_at(left, 236, 293), 0xF1F1F1u);
}

}  // namespace
}  // namespace orvane
