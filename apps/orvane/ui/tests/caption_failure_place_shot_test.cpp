// The live captions through a failure, in the window with its own caption lists (the shot tool):
// a meeting or a venue session with 200 captions, followed at its newest caption or scrolled up
// by the wheel, then the session fails. The captions the user was reading stay where they stood.
// A failure built a new caption list, which started at its top: a meeting read at its newest
// caption jumped to the first of its 200. A failed venue session shows its set-up instead, so
// the user can reach every output's speaker.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <QRectF>
#include <gtest/gtest.h>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

constexpr int kCaptions = 200;

std::string caption_text(bool venue, int i) {
    return venue ? "Venue caption " + std::to_string(i) + " spoken in the hall."
                 : "Caption " + std::to_string(i) + " of the meeting, said by one side of the call.";
}

Json caption_rows(bool venue) {
    Json rows = Json::array();
    for (int i = 0; i < kCaptions; ++i) {
        rows.push_back({{"mine", !venue && i % 2 == 0},
                        {"original", caption_text(venue, i)},
                        {"translation", "Translation " + std::to_string(i) + ", as the service gave it."}});
    }
    return rows;
}

// A running session of the mode with its captions.
Json running(bool venue) {
    if (venue) {
        return {{"signed_in", true},      {"active_mode", 2},   {"venue_running", true},
                {"venue_live_view", true}, {"venue_state", 2},  {"venue_caption_rows", caption_rows(true)}};
    }
    Json times = Json::array();
    for (int i = 0; i < kCaptions; ++i) times.push_back("10:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50));
    return {{"signed_in", true},         {"translating", true},          {"session_started", true},
            {"status_text", "会话已开始"}, {"chat_rows", caption_rows(false)}, {"chat_view_rows", times}};
}

// What the program writes when the session fails: a meeting's connection reset by the service,
// a venue session ended by its failure.
Json failure(bool venue) {
    if (venue) return {{"set", {{"venue_state", 5}, {"venue_running", false}, {"venue_live_view", false}}}};
    return {{"set", {{"status_text", "连接失败"}, {"translating", false}, {"notice_text", "我说：翻译服务连接已中断"}}}};
}

class CaptionFailurePlace : public ShotTool {
protected:
    // The caption list's box in the window; empty when it is not shown.
    static QRectF caption_list(const ShotRun& shot) {
        for (const auto& area : scrolling_areas(shot)) {
            if (area.item.ends_with("/caption_view")) return area.box;
        }
        return {};
    }
    // The captions drawn whole inside the caption list, by their text, with their top.
    std::map<std::string, double> drawn_captions(const ShotRun& shot, bool venue) {
        const QRectF list = caption_list(shot);
        EXPECT_FALSE(list.isEmpty()) << shot.file("scrolls.json");
        std::map<std::string, double> drawn;
        for (const auto& entry : shot.json("texts.json")) {
            const QRectF box(entry["x"], entry["y"], entry["w"], entry["h"]);
            const std::string text = entry["text"];
            if (text.starts_with(venue ? "Venue caption " : "Caption ") && list.contains(box)) drawn[text] = box.y();
        }
        return drawn;
    }
};

TEST_F(CaptionFailurePlace, TheCaptionsTheUserReadsStayWhereTheyStoodWhenTheSessionFails) {
    struct Case {
        const char* name;
        bool venue;
        int notches_up;
        const char* language;
    };
    const Case cases[] = {
        {"a meeting at its newest caption", false, 0, "en"},
        {"a meeting scrolled up", false, 6, "zh"},
        {"a venue session at its newest caption", true, 0, "zh"},
        {"a venue session scrolled up", true, 6, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList language{QStringLiteral("--lang"), QString::fromLatin1(c.language)};
        Json scenario = {{"main", running(c.venue)}, {"actions", Json::array()}, {"report", {"session_failed"}}};
        const ShotRun resting = run_text(scenario.dump(), language);
        ASSERT_TRUE(resting.ended_as_expected);
        const QRectF list = caption_list(resting);
        ASSERT_FALSE(list.isEmpty()) << resting.file("scrolls.json");
        for (int i = 0; i < c.notches_up; ++i) {
            scenario["actions"].push_back({{"wheel", {std::round(list.center().x()), std::round(list.center().y()), 120}}});
        }
        const ShotRun reading = run_text(scenario.dump(), language);
        ASSERT_TRUE(reading.ended_as_expected);
        const std::map<std::string, double> before = drawn_captions(reading, c.venue);
        ASSERT_GE(before.size(), 3u) << reading.file("texts.json");
        const std::string newest = caption_text(c.venue, kCaptions - 1);
        EXPECT_EQ(before.contains(newest), c.notches_up == 0) << "the newest caption shown exactly while followed";

        scenario["actions"].push_back(failure(c.venue));
        const ShotRun failed = run_text(scenario.dump(), language);
        ASSERT_TRUE(failed.ended_as_expected);
        EXPECT_EQ(failed.json("state.json")["session_failed"], true);
        if (c.venue) {
            // A failed venue session shows its set-up again, every output with its speaker, so
            // the user can choose another speaker and start again; its captions are in its record.
            EXPECT_TRUE(caption_list(failed).isEmpty()) << failed.file("scrolls.json");
            const std::string speaker = c.language == std::string("en") ? "Playback speaker" : "播报扬声器";
            bool offered = false;
            for (const auto& entry : failed.json("texts.json")) offered = offered || entry["text"] == speaker;
            EXPECT_TRUE(offered) << failed.file("texts.json");
            continue;
        }
        const std::map<std::string, double> after = drawn_captions(failed, c.venue);
        EXPECT_FALSE(after.contains(caption_text(c.venue, 0))) << "the view went to the first caption";
        for (const auto& [text, top] : before) {
            SCOPED_TRACE(text);
            const auto kept = after.find(text);
            ASSERT_NE(kept, after.end()) << "no longer in view";
            EXPECT_NEAR(kept->second, top, 2);
        }
    }
}

}  // namespace
