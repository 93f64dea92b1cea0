// The wheel over a dialog or a popup of the window moves nothing beneath it: turned over the
// child's own scrolling areas well past their ends, and over the page beside the child's card,
// the page behind keeps its place and no pixel outside the child's areas changes. Each child is
// opened by a scenario of the shots folder over the meeting page, which at 1280 x 700 is taller
// than its area and so would move under a wheel turn that reached it.
#include <cmath>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <QRectF>
#include <gtest/gtest.h>

#include "orvane/test/picture_changes.hpp"
#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

// The areas under one child of the window ("AppShell" for the page and the rail).
std::vector<ScrollingArea> areas_under(const std::vector<ScrollingArea>& areas, const std::string& child) {
    std::vector<ScrollingArea> under;
    for (const auto& area : areas) {
        if (area.item.starts_with("window_content/" + child + "/")) under.push_back(area);
    }
    return under;
}

struct WheelChildCase {
    const char* name;
    const char* child;     // the window's conditional child
    const char* scenario;  // under shots/

    friend void PrintTo(const WheelChildCase& c, std::ostream* out) { *out << c.name; }
};

// The full-window dialogs and popups, those with scrolling areas of their own first. The
// reference-audio page, the voice creation pages and the voice list let the meeting page move
// by 64 px once their own content had reached its end; every other child let the turns over
// the page beside its card through, and those over its own list where the list fits.
const std::vector<WheelChildCase> kWheelChildCases = {
    {"ReferenceAudioPage", "ReferenceAudioPage", "reference_audio_message.json"},
    {"VoiceCreationBusy", "VoiceCreationWizard", "voice_creation_busy.json"},
    {"VoiceCreationSubmit", "VoiceCreationWizard", "voice_creation_submit.json"},
    {"VoiceCreationFieldError", "VoiceCreationWizard", "voice_creation_field_error.json"},
    {"VoiceManager", "VoiceManagerDialog", "voice_manager_rows.json"},
    {"VoiceManagerPostpaid", "VoiceManagerDialog", "voice_manager_postpaid.json"},
    // A page that fits its area: the page's own area took the turns over it only while it
    // overflowed, which is why the taller Settings pages never let one through.
    {"SettingsGeneral", "SettingsDialog", "settings_general.json"},
    {"AudioDeviceDialog", "AudioDeviceDialog", "device_dialog_listen.json"},
    {"VoicePickList", "MainOverlayScrollList", "voice_list.json"},
    {"TranslationNodeMenu", "TranslationNodeMenu", "node_menu.json"},
    {"AudioDevicePicker", "AudioDevicePicker", "device_picker_microphone.json"},
    {"LanguageMenu", "LanguageMenu", "walk/language-menu-meeting-side-0.json"},
    {"ApiKeyDialog", "ApiKeyDialog", "api_key_dialog_qwen.json"},
    {"InstallPrompt", "VirtualDeviceInstallPrompt", "install_prompt.json"},
    {"ServiceMenu", "ServiceMenu", "service_menu.json"},
    {"MonitorCard", "SpeakMonitorCard", "monitor_card.json"},
};

class ChildWheel : public ShotTool, public testing::WithParamInterface<WheelChildCase> {
protected:
    Json scenario_plus(const Json& moves) {
        std::ifstream in(std::string(orvane::build_paths::ui_shots_dir) + "/" + GetParam().scenario);
        Json scenario = Json::parse(in);
        Json& actions = scenario["actions"];
        if (actions.is_null()) actions = Json::array();
        for (const auto& move : moves) actions.push_back(move);
        return scenario;
    }
    ShotRun run_moves(const Json& moves) {
        return run_text(scenario_plus(moves).dump(), {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--size"),
                                                      QStringLiteral("1280x700")});
    }
};

// Six turns of ten notches each: the first takes every area of these children to its end,
// the others come past it.
Json turns_down_at(double x, double y) {
    Json moves = Json::array();
    for (int i = 0; i < 6; ++i) moves.push_back(Json{{"wheel", {x, y, -1200}}});
    return moves;
}

TEST_P(ChildWheel, TurnsPastItsEndsMoveNothingBeneathIt) {
    const WheelChildCase& c = GetParam();
    const ShotRun opened = run_moves(Json::array());
    ASSERT_TRUE(opened.ended_as_expected);
    const std::vector<ScrollingArea> areas = scrolling_areas(opened);
    // The page behind could move: its content is taller than its area.
    std::optional<ScrollingArea> page;
    for (const auto& area : areas_under(areas, "AppShell")) {
        if (area.content_height > area.box.height() + 1) page = area;
    }
    ASSERT_TRUE(page) << "no page behind " << c.child << " could scroll";
    ASSERT_EQ(page->content_y, 0);

    // The middle of each of the child's areas, and the page's left edge beside the card.
    std::vector<QPointF> points;
    for (const auto& area : areas_under(areas, c.child)) points.push_back(area.box.center());
    points.emplace_back(page->box.left() + 10, page->box.center().y());
    for (const QPointF& at : points) {
        SCOPED_TRACE(testing::Message() << "turned at (" << at.x() << ", " << at.y() << ")");
        const Json point{std::round(at.x()), std::round(at.y())};
        const ShotRun resting = run_moves(Json::array({Json{{"hover", point}}}));
        const ShotRun turned = run_moves(turns_down_at(point[0], point[1]));
        ASSERT_TRUE(resting.ended_as_expected);
        ASSERT_TRUE(turned.ended_as_expected);
        ASSERT_EQ(scrolling_areas(turned).size(), areas.size());

        QRect own;
        for (const auto& area : areas_under(scrolling_areas(turned), "AppShell")) {
            EXPECT_EQ(area.content_y, 0) << area.item << " moved behind " << c.child;
        }
        for (const auto& area : areas_under(scrolling_areas(turned), c.child)) own |= orvane::test::pixels_of(area.box);
        const QImage before(QString::fromStdString((resting.out / "shot.png").string()));
        const QImage after(QString::fromStdString((turned.out / "shot.png").string()));
        ASSERT_FALSE(before.isNull());
        ASSERT_EQ(before.size(), after.size());
        const orvane::test::PictureChanges outside = orvane::test::changes_outside(before, after, own);
        EXPECT_EQ(outside.count, 0) << "pixels outside " << c.child << "'s areas changed around "
                                    << orvane::test::text_of(outside.around) << "; the pictures: " << resting.out << ", "
                                    << turned.out;
        if (outside.count != 0) dir_.setAutoRemove(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Children, ChildWheel, testing::ValuesIn(kWheelChildCases),
                         [](const testing::TestParamInfo<WheelChildCase>& info) { return std::string(info.param.name); });

// The installing notice takes no pointer input (clicks and keys reach the window beneath it),
// and lets the wheel through as well: the page behind it scrolls as without the notice.
class ChildWheelThrough : public ShotTool {};

TEST_F(ChildWheelThrough, TheInstallingNoticeLetsItThroughToThePage) {
    std::ifstream in(std::string(orvane::build_paths::ui_shots_dir) + "/installing_overlay.json");
    Json scenario = Json::parse(in);
    scenario["actions"] = turns_down_at(262, 326);
    const ShotRun turned =
        run_text(scenario.dump(), {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--size"), QStringLiteral("1280x700")});
    ASSERT_TRUE(turned.ended_as_expected);
    bool page_moved = false;
    for (const auto& area : areas_under(scrolling_areas(turned), "AppShell")) page_moved = page_moved || area.content_y > 0;
    EXPECT_TRUE(page_moved);
}

}  // namespace
