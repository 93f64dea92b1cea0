// What a scrolling area holds stays inside it: two pictures of the window that differ only in how
// far one area's content is scrolled agree pixel for pixel outside that area. The pictures come
// from the shot tool's own scenarios; every area a scenario fills beyond its height is turned by
// the wheel at its middle, beside the same scenario with the pointer resting there.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include "orvane/test/picture_changes.hpp"
#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

// The pixels `box` covers at least in part.
struct ScenarioCase {
    const char* file;  // under shots/
    const char* size;  // "" for the window's own
    const char* lang = "en";
};

class ScrollAreas : public ShotTool, public testing::WithParamInterface<ScenarioCase> {
protected:
    Json scenario_with(const Json& scenario, const Json& action) {
        Json changed = scenario;
        if (!changed.contains("actions")) changed["actions"] = Json::array();
        changed["actions"].push_back(action);
        return changed;
    }
    ShotRun run_case(const Json& scenario) {
        QStringList arguments{QStringLiteral("--lang"), QString::fromLatin1(GetParam().lang)};
        if (*GetParam().size != '\0') arguments += {QStringLiteral("--size"), QString::fromLatin1(GetParam().size)};
        return run_text(scenario.dump(), arguments);
    }
};

TEST_P(ScrollAreas, ScrollingOneAreaChangesNoPixelOutsideIt) {
    std::ifstream in(std::string(orvane::build_paths::ui_shots_dir) + "/" + GetParam().file);
    ASSERT_TRUE(in.good()) << GetParam().file;
    const Json scenario = Json::parse(in);

    const ShotRun first = run_case(scenario);
    ASSERT_TRUE(first.ended_as_expected);
    int turned = 0;
    for (const ScrollingArea& area : scrolling_areas(first)) {
        if (area.content_height <= area.box.height() + 1) continue;
        SCOPED_TRACE(area.item);
        const QRectF shown = area.box & QRectF(QImage(QString::fromStdString((first.out / "shot.png").string())).rect());
        if (shown.isEmpty()) continue;
        const Json at{std::round(shown.center().x()), std::round(shown.center().y())};
        // Down from the top, up from the bottom.
        const double dy = area.content_y + area.box.height() >= area.content_height - 1 ? 600 : -600;
        const ShotRun resting = run_case(scenario_with(scenario, {{"hover", at}}));
        const ShotRun scrolled = run_case(scenario_with(scenario, {{"wheel", {at[0], at[1], dy}}}));
        ASSERT_TRUE(resting.ended_as_expected);
        ASSERT_TRUE(scrolled.ended_as_expected);
        const std::vector<ScrollingArea> before = scrolling_areas(resting);
        const std::vector<ScrollingArea> after = scrolling_areas(scrolled);
        ASSERT_EQ(before.size(), after.size());
        // The areas the turn moved (a covered area moves none, a nested one the inner).
        QRect moved;
        for (size_t i = 0; i < before.size(); ++i) {
            ASSERT_EQ(before[i].item, after[i].item);
            if (before[i].content_y == after[i].content_y) continue;
            EXPECT_EQ(before[i].box, after[i].box) << before[i].item;
            moved |= orvane::test::pixels_of(after[i].box);
        }
        if (moved.isEmpty()) continue;
        ++turned;
        const QImage a(QString::fromStdString((resting.out / "shot.png").string()));
        const QImage b(QString::fromStdString((scrolled.out / "shot.png").string()));
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(a.size(), b.size());
        const orvane::test::PictureChanges outside = orvane::test::changes_outside(a, b, moved);
        EXPECT_EQ(outside.count, 0) << "scrolling " << area.item << " inside " << orvane::test::text_of(moved) << " changed pixels around "
                                    << orvane::test::text_of(outside.around) << "; the pictures: " << resting.out << ", " << scrolled.out;
        if (outside.count != 0) dir_.setAutoRemove(false);
    }
    EXPECT_GT(turned, 0) << "no area of " << GetParam().file << " was filled beyond its height and turned";
}

// The pages whose areas a user fills: the Settings pages, the meeting and venue pages, History,
// the voice pages, the Hi-Fi Cable guide, the meeting app's setup example and the voice pick
// list, at sizes that leave their content taller than its area.
const ScenarioCase kScenarios[] = {
    {"settings_audio_hifi_ready.json", ""},
    {"settings_audio_hifi_missing.json", ""},
    {"settings_service_qwen.json", "1280x700"},
    {"settings_service_doubao.json", "1280x700"},
    {"settings_general.json", "1280x600"},
    {"settings_account_personal.json", "1280x700"},
    {"settings_api_usage_records.json", "1280x600"},
    {"shell_meeting.json", "1280x700"},
    {"walk/venue-several-outputs.json", ""},
    {"history_scroll_bars.json", ""},
    // At 1280 x 600 the form fits; only the page behind the wizard moved, through the wizard.
    {"voice_creation_idle.json", "1280x560"},
    {"reference_audio_ready.json", "1280x600"},
    {"voice_manager_rows.json", "1280x700"},
    {"hifi_guide/step1_result.json", "1280x600"},
    {"walk/setup-example.json", "1280x600"},
    {"walk/voice-pick-list.json", ""},
};

std::string case_name(const testing::TestParamInfo<ScenarioCase>& info) {
    std::string name = info.param.file;
    name = name.substr(0, name.rfind(".json"));
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shots, ScrollAreas, testing::ValuesIn(kScenarios), case_name);

}  // namespace
