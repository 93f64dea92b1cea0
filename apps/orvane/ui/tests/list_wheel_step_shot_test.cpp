// A notch of the wheel moves the voice pick list and the live captions as far as it moves the
// toolkit's other list views in the window (History's record list), with the software renderer
// of the shot tests and with the OpenGL renderer users get. The pick list's two-way link to the
// window's offset wrote each step of the list's own wheel scroll back into the list, which ended
// the scroll after its first frame: 7.2 px a notch under OpenGL, where History's list moved 72.
// The tool's "drag" moves the window's lists as a hand does (ListDrag below).
#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "opengl_shot_support.hpp"
#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

enum class Renderer { software, opengl };

void PrintTo(Renderer renderer, std::ostream* out) { *out << (renderer == Renderer::opengl ? "OpenGL" : "software"); }

class ListWheelStep : public ShotTool, public testing::WithParamInterface<Renderer> {
protected:
    // The scenario's picture and files, drawn by the case's renderer.
    ShotRun draw(const Json& scenario) {
        if (GetParam() == Renderer::software) return run_text(scenario.dump(), kEnglish);
        ShotRun result;
        const QString name = QStringLiteral("opengl%1").arg(++opengl_runs_);
        const QString path = dir_.filePath(name + QStringLiteral(".json"));
        std::ofstream(path.toStdString()) << scenario.dump();
        const std::string problem = opengl_shot(*server_, path, dir_.filePath(name), {});
        result.exit_code = problem.empty() ? 0 : 1;
        result.ended_as_expected = problem.empty();
        result.error_output = problem;
        if (!problem.empty()) ADD_FAILURE() << problem;
        result.out = dir_.filePath(name).toStdString();
        return result;
    }

    // How far one notch turned at the middle of the area whose path ends in `area` moves it
    // (`dy` -120 turns it downwards, 120 upwards).
    double notch_step(Json scenario, const std::string& area, int dy = -120) {
        const auto box_of = [&](const ShotRun& shot) {
            for (const auto& entry : shot.json("scrolls.json")) {
                const std::string item = entry["item"];
                if (item.ends_with("/" + area)) return entry;
            }
            ADD_FAILURE() << "no scrolling area " << area;
            return Json();
        };
        const ShotRun resting = draw(scenario);
        if (!resting.ended_as_expected) return 0;
        const Json before = box_of(resting);
        if (before.is_null()) return 0;
        EXPECT_GT(before["content_height"].get<double>(), before["height"].get<double>() + 200) << area << " has no room to move";
        const double x = std::round(before["x"].get<double>() + before["width"].get<double>() / 2);
        const double y = std::round(before["y"].get<double>() + before["height"].get<double>() / 2);
        scenario["actions"] = Json::array({Json{{"wheel", {x, y, dy}}}});
        const ShotRun turned = draw(scenario);
        if (!turned.ended_as_expected) return 0;
        const Json after = box_of(turned);
        return after.is_null() ? 0 : after["content_y"].get<double>() - before["content_y"].get<double>();
    }

    void SetUp() override {
        if (GetParam() != Renderer::opengl) return;
        server_ = std::make_unique<PrivateXServer>();
        if (!server_->problem().empty()) GTEST_SKIP() << "no X server for the OpenGL renderer: " << server_->problem();
    }

    std::unique_ptr<PrivateXServer> server_;
    int opengl_runs_ = 0;
};

Json shots_scenario(const std::string& file) {
    std::ifstream in(std::string(orvane::build_paths::ui_shots_dir) + "/" + file);
    return Json::parse(in);
}

TEST_P(ListWheelStep, TheVoicePickListMovesANotchAsFarAsHistorysList) {
    Json voices = shots_scenario("voice_list.json");
    Json labels = Json::array();
    for (int i = 0; i < 40; ++i) labels.push_back("Voice " + std::to_string(i + 1));
    voices["main"]["qwen_voice_options"] = labels;
    voices["main"]["qwen_voice_index"] = 0;
    voices.erase("report");
    const double history_step = notch_step(shots_scenario("history_scroll_bars.json"), "record_list");
    const double voice_step = notch_step(voices, "voice_list");
    EXPECT_GT(history_step, 0);
    EXPECT_NEAR(voice_step, history_step, 1);
}

// The live captions at their newest caption: the first notch upwards moves them. The view
// re-estimated the rows out of view as the notch moved it, and the follow step, run on that
// change, took the view back to the bottom: the first notch did nothing, the next ones moved 72.
TEST_P(ListWheelStep, TheLiveCaptionsMoveOnTheFirstNotchUpwardsAsFarAsHistorysList) {
    Json rows = Json::array();
    Json times = Json::array();
    for (int i = 0; i < 40; ++i) {
        rows.push_back({{"mine", i % 2 == 0},
                        {"original", "Caption " + std::to_string(i) + " of the meeting, said by one side of the call."},
                        {"translation", "Translation of caption " + std::to_string(i) + ", as the service gave it."}});
        times.push_back("10:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00");
    }
    const Json live = {{"main",
                        {{"signed_in", true},
                         {"translating", true},
                         {"session_started", true},
                         {"status_text", "会话已开始"},
                         {"chat_rows", rows},
                         {"chat_view_rows", times}}}};
    const double history_step = notch_step(shots_scenario("history_scroll_bars.json"), "record_list");
    const double caption_step = notch_step(live, "caption_view", 120);
    EXPECT_GT(history_step, 0);
    EXPECT_NEAR(-caption_step, history_step, 1);
}

// The live captions of a running meeting: `count` rows, and the times of the first 40.
Json caption_rows(int count) {
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) {
        rows.push_back({{"mine", i % 2 == 0},
                        {"original", "Caption " + std::to_string(i) + " of the meeting, said by one side of the call."},
                        {"translation", "Translation of caption " + std::to_string(i) + ", as the service gave it."}});
    }
    return rows;
}
Json live_captions(int count) {
    Json times = Json::array();
    for (int i = 0; i < 40; ++i) times.push_back("10:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00");
    return {{"main",
             {{"signed_in", true},
              {"translating", true},
              {"session_started", true},
              {"status_text", "会话已开始"},
              {"chat_rows", caption_rows(count)},
              {"chat_view_rows", times}}}};
}

class ListDrag : public ShotTool {
protected:
    // The scrolling area whose path ends in `area`, as the run left it.
    static Json area_of(const ShotRun& shot, const std::string& area) {
        for (const auto& entry : shot.json("scrolls.json")) {
            if (std::string(entry["item"]).ends_with("/" + area)) return entry;
        }
        ADD_FAILURE() << "no scrolling area " << area;
        return Json();
    }
    ShotRun draw(const Json& scenario) { return run_text(scenario.dump(), kEnglish); }
    // The box of the shown text `text` (the first one), null when it is not shown.
    static Json text_box(const ShotRun& shot, const std::string& text) {
        for (const auto& entry : shot.json("texts.json")) {
            if (entry["text"] == text) return entry;
        }
        return Json();
    }
};

// The tool's drag moved no list at all: its ten moves came with no time stamps and no time
// between them, and the toolkit's Flickable tells from the stamps where the press was and when
// the pointer passed the drag distance. Each list moves about as far as the pointer, a little
// less by the drag distance, and a drag let go as it moves flicks on at least as far.
TEST_F(ListDrag, ADragMovesEachListOfTheWindowAsFarAsThePointer) {
    struct Case {
        const char* name;
        Json scenario;
        const char* area;
        // +1: the drag runs upwards and the content moves up (the offset grows).
        int sign;
    };
    const std::vector<Case> cases = {
        {"History's record list", shots_scenario("history_scroll_bars.json"), "record_list", 1},
        {"the record's transcript", shots_scenario("history_scroll_bars.json"), "caption_list", 1},
        // At their newest caption the live captions move back, downwards.
        {"the live captions", live_captions(40), "caption_view", -1},
    };
    constexpr double kDragPx = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json scenario = c.scenario;
        scenario.erase("report");
        const ShotRun resting = draw(scenario);
        ASSERT_TRUE(resting.ended_as_expected);
        const Json before = area_of(resting, c.area);
        ASSERT_FALSE(before.is_null());
        ASSERT_GT(before["content_height"].get<double>(), before["height"].get<double>() + 2 * kDragPx) << "no room to drag";
        const double x = std::round(before["x"].get<double>() + before["width"].get<double>() / 2);
        const double middle = std::round(before["y"].get<double>() + before["height"].get<double>() / 2);
        const double from = middle + c.sign * kDragPx / 2;
        const double to = middle - c.sign * kDragPx / 2;
        double held_step = 0;
        for (const int hold_ms : {300, 0}) {
            SCOPED_TRACE(hold_ms ? "held before it is let go" : "let go as it moves");
            scenario["actions"] = Json::array({Json{{"drag", Json::array({Json::array({x, from}), Json::array({x, to}), hold_ms})}}});
            const ShotRun dragged = draw(scenario);
            ASSERT_TRUE(dragged.ended_as_expected);
            const Json after = area_of(dragged, c.area);
            ASSERT_FALSE(after.is_null());
            const double step = c.sign * (after["content_y"].get<double>() - before["content_y"].get<double>());
            if (hold_ms > 0) {
                EXPECT_GT(step, kDragPx - 40) << "the held drag moved the list " << step << " px";
                EXPECT_LE(step, kDragPx + 0.5);
                held_step = step;
            } else {
                EXPECT_GE(step, held_step - 0.5) << "the drag let go as it moved stopped short of a held one";
            }
        }
    }
}

// The live captions dragged up, a caption, dragged back past their end and let go as the
// pointer still moves, then a caption: the newest caption stands where a list that was never
// moved shows it.
TEST_F(ListDrag, TheLiveCaptionsDraggedBackToTheirEndFollowTheNextCaption) {
    const ShotRun resting = draw(live_captions(42));
    ASSERT_TRUE(resting.ended_as_expected);
    const Json list = area_of(resting, "caption_view");
    ASSERT_FALSE(list.is_null());
    const double x = std::round(list["x"].get<double>() + list["width"].get<double>() / 2);
    const double middle = std::round(list["y"].get<double>() + list["height"].get<double>() / 2);
    const Json newest_at_rest = text_box(resting, "Caption 41 of the meeting, said by one side of the call.");
    ASSERT_FALSE(newest_at_rest.is_null()) << "a list never moved shows its newest caption";

    Json up = live_captions(40);
    up["actions"] = Json::array({Json{{"drag", Json::array({Json::array({x, middle - 100}), Json::array({x, middle + 100}), 300})}},
                                 Json{{"set", {{"chat_rows", caption_rows(41)}}}}});
    const ShotRun away = draw(up);
    ASSERT_TRUE(away.ended_as_expected);
    // Dragged up, the list stays where the user left it while a caption comes: the new one
    // stands below the list's end.
    const Json new_one = text_box(away, "Caption 40 of the meeting, said by one side of the call.");
    const double list_end = list["y"].get<double>() + list["height"].get<double>();
    EXPECT_TRUE(new_one.is_null() || new_one["y"].get<double>() >= list_end) << new_one.dump();

    Json back = up;
    back["actions"].push_back(Json{{"drag", Json::array({Json::array({x, middle + 100}), Json::array({x, middle - 250})})}});
    back["actions"].push_back(Json{{"set", {{"chat_rows", caption_rows(42)}}}});
    const ShotRun followed = draw(back);
    ASSERT_TRUE(followed.ended_as_expected);
    const Json newest = text_box(followed, "Caption 41 of the meeting, said by one side of the call.");
    ASSERT_FALSE(newest.is_null()) << "the newest caption is shown";
    EXPECT_NEAR(newest["y"].get<double>(), newest_at_rest["y"].get<double>(), 1);
}

INSTANTIATE_TEST_SUITE_P(Renderers, ListWheelStep, testing::Values(Renderer::software, Renderer::opengl),
                         [](const testing::TestParamInfo<Renderer>& info) {
                             return std::string(info.param == Renderer::opengl ? "OpenGL" : "Software");
                         });

}  // namespace
