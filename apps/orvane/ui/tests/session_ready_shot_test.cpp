// The session page's middle in the real window, through orvane-ui-shot: the summary's texts
// and fields, the two field presses, the caption list and the failure banner.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

std::vector<Json> expandable_buttons(const ShotRun& shot) {
    std::vector<Json> found;
    for (const auto& node : nodes_with_role(shot.json("a11y.json"), "button")) {
        // Only expandable buttons report an expanded state.
        if (node.contains("expanded")) found.push_back(node);
    }
    return found;
}

// Whether one of the shown texts begins with `start` (a banner's title, its service name after it).
bool titled(const std::vector<std::string>& texts, const std::string& start) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(start); });
}

TEST_F(ShotTool, TheDefaultSummaryInEnglish) {
    const auto shot = run_shot("ready_summary_signed_out.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const char* text : {"Ready when you are", "Two-way Windows audio routes ready", "Meeting mic", "Meeting speaker",
                             "Your headphones · capture meeting app in Orvane"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    // The four summary fields, then the meeting speaker and incoming-audio fields of the route
    // card; the header's language fields and the toolbar's device fields lie above and below.
    std::vector<std::string> names;
    for (const auto& node : expandable_buttons(shot)) {
        if (node["y"].get<double>() > 60 && node["y"].get<double>() < 760) names.push_back(node["name"]);
    }
    ASSERT_EQ(names.size(), 6u) << shot.file("a11y.json");
    EXPECT_EQ(names[1], "System Default");
    EXPECT_EQ(names[2].rfind("Route: ", 0), 0u) << names[2];
    EXPECT_EQ(names[3].rfind("Voice · ", 0), 0u) << names[3];
    EXPECT_EQ(names[4], "Your headphones · capture meeting app in Orvane");
    EXPECT_EQ(names[5], "System audio (all apps)");
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["route_card_rect"]["height"], 158);
    EXPECT_EQ(state["route_card_rect"]["width"], 696);
    EXPECT_EQ(state["device_anchor_rect_2"]["height"], 32);
    EXPECT_EQ(shot.file("calls.log"), "");
}

// A turn of the wheel over the page's content scrolls the meeting page as one over its scroll
// bar does, and the shot shows the page once the scroll has ended.
TEST_F(ShotTool, AWheelOverThePageOrOverItsBarScrollsTheMeetingPage) {
    const auto route_card_y = [&](const char* actions) {
        const auto shot = run_text(std::string(R"({"main": {"windows_platform": true, "signed_in": true,
                                                             "managed_access": false, "microphone_index": 1},
                                                    "actions": )") + actions + R"(, "report": ["route_card_rect"]})",
                                   {QStringLiteral("--size"), QStringLiteral("1280x700")});
        EXPECT_TRUE(shot.ended_as_expected);
        return shot.json("state.json")["route_card_rect"]["y"].get<double>();
    };
    const double at_rest = route_card_y("[]");
    const double over_content = route_card_y(R"([{"wheel": [700, 500, -600]}])");
    const double over_bar = route_card_y(R"([{"wheel": [1272, 300, -600]}])");
    EXPECT_LT(over_content, at_rest);
    EXPECT_EQ(over_content, over_bar) << "both turns reach the end of the page";
    EXPECT_EQ(route_card_y(R"([{"wheel": [700, 500, -600]}, {"wheel": [700, 300, 600]}])"), at_rest);
}

TEST_F(ShotTool, TheSpeakerFieldOpensAndClosesItsPicker) {
    const auto shot = run_shot("ready_speaker_field_press.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["device_picker_open"], true);
    EXPECT_EQ(state["device_picker_role"], 2);
    EXPECT_EQ(shot.file("calls.log"), "refresh_audio_devices()\n");

    const auto twice = run_text(R"({"actions": [{"press_action": "System Default"}, {"press_action": "System Default"}],
                                    "report": ["device_picker_open"]})",
                                shot_test::kEnglish);
    ASSERT_TRUE(twice.ended_as_expected);
    EXPECT_EQ(twice.json("state.json")["device_picker_open"], false);
}

TEST_F(ShotTool, TheVoiceFieldOpensAndClosesTheVoiceList) {
    const auto shot = run_shot("ready_voice_field_press.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["voice_list_open"], true);
    EXPECT_EQ(state["voice_list_origin"], 3);

    const auto twice = run_text(R"({"main": {"provider_index": 3},
                                    "actions": [{"press_action": "Voice · Female · Tina · Sweet, warm"},
                                                {"press_action": "Voice · Female · Tina · Sweet, warm"}],
                                    "report": ["voice_list_open", "voice_list_close_count"]})",
                                shot_test::kEnglish);
    ASSERT_TRUE(twice.ended_as_expected);
    EXPECT_EQ(twice.json("state.json")["voice_list_open"], false);
    EXPECT_EQ(twice.json("state.json")["voice_list_close_count"], 1);
}

// The summary is made anew at every stop. Once the voice list had been opened and closed, the
// stop took the keyboard to the summary's voice field as the window's count of closes reached
// the new summary, and the next Return opened the voice list instead of starting again. The
// focus stays on the start button, after a stop by keys and by a click, in both modes; where
// the window leaves the session's state to the application, the scenario writes it as the
// application does.
struct StopThenReturnCase {
    const char* name;
    const char* main;
    const char* voice_field;  // the summary's voice field, by its accessible name
    const char* start_raised;
    const char* stop_raised;
    const char* running;  // what the application writes once the session runs
    const char* stopped;  // what it writes once the session has stopped ("{}": the window's own)
    bool stop_by_click;

    friend void PrintTo(const StopThenReturnCase& c, std::ostream* out) { *out << c.name; }
};

constexpr char kMeetingReady[] = R"({"signed_in": true, "any_direction_ready": true, "microphone_ready": true,
                                     "listen_source_ready": true, "provider_index": 3})";
constexpr char kVenueReady[] = R"({"signed_in": true, "active_mode": 2, "venue_input_available": true,
                                   "venue_outputs_valid": true, "venue_output_ready": true, "venue_inputs": ["Hall microphone"],
                                   "venue_output_devices": ["Hall speaker"], "venue_source_languages": ["中文", "English"],
                                   "venue_target_languages": ["English", "日本語"]})";

const std::vector<StopThenReturnCase> kStopThenReturnCases = {
    {"MeetingStopByReturn", kMeetingReady, "Voice · Female · Tina · Sweet, warm", "start_with_audio_preparation()",
     "finalize_history_session()\nstop_translation()", R"({"status_text": "会话已开始"})", "{}", false},
    {"MeetingStopByClick", kMeetingReady, "Voice · Female · Tina · Sweet, warm", "start_with_audio_preparation()",
     "finalize_history_session()\nstop_translation()", R"({"status_text": "会话已开始"})", "{}", true},
    {"VenueStopByReturn", kVenueReady, "Voice", "start_venue_session()", "abort_venue_session()",
     R"({"venue_running": true, "venue_state": 2})", R"({"venue_running": false, "venue_state": 0})", false},
    {"VenueStopByClick", kVenueReady, "Voice", "start_venue_session()", "abort_venue_session()",
     R"({"venue_running": true, "venue_state": 2})", R"({"venue_running": false, "venue_state": 0})", true},
};

class StopThenReturn : public ShotTool, public testing::WithParamInterface<StopThenReturnCase> {};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::istringstream in(text); std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_P(StopThenReturn, StartsAgainFromTheStartButton) {
    const StopThenReturnCase& c = GetParam();
    // The voice list opened from the summary and closed again: the voice field holds the focus.
    Json opened_and_closed = Json::array({Json{{"press_action", c.voice_field}}, Json{{"press_action", c.voice_field}}});
    // Tab from there to the start button, wherever the page's Tab order puts it.
    Json probe = opened_and_closed;
    for (int i = 0; i < 20; ++i) probe.push_back(Json{{"key", "Tab"}});
    const auto walked = run_text(Json{{"main", Json::parse(c.main)}, {"actions", probe}}.dump(), shot_test::kEnglish);
    ASSERT_TRUE(walked.ended_as_expected);
    const Json walk = walked.json("keys.json");
    size_t tabs = 0;
    while (tabs < walk.size() && walk[tabs]["item"] != "pill") ++tabs;
    ASSERT_LT(tabs, walk.size()) << "no Tab reached the start button: " << walk.dump(2);

    Json actions = opened_and_closed;
    for (size_t i = 0; i <= tabs; ++i) actions.push_back(Json{{"key", "Tab"}});
    actions.push_back(Json{{"key", "Return"}});
    actions.push_back(Json{{"set", Json::parse(c.running)}});
    actions.push_back(c.stop_by_click ? Json{{"click", "Stop"}} : Json{{"key", "Return"}});
    actions.push_back(Json{{"set", Json::parse(c.stopped)}});
    actions.push_back(Json{{"key", "Return"}});
    const auto shot = run_text(Json{{"main", Json::parse(c.main)},
                                    {"actions", actions},
                                    {"report", {"voice_list_open", "voice_list_close_count"}}}
                                   .dump(),
                               shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.json("state.json"),
              Json::parse(R"({"voice_list_open": false, "voice_list_close_count": 1})"));
    const Json keys = shot.json("keys.json");
    ASSERT_EQ(keys.size(), tabs + 1 + (c.stop_by_click ? 2 : 3)) << keys.dump(2);
    const Json& start = keys[tabs + 1];
    EXPECT_EQ(start["item"], "pill");
    EXPECT_EQ(start["raised"], Json::array({c.start_raised}));
    if (!c.stop_by_click) {
        const Json& stop = keys[tabs + 2];
        EXPECT_EQ(stop["item"], "pill") << "the stop moved the focus: " << stop.dump();
        EXPECT_EQ(stop["raised"], Json(lines_of(c.stop_raised)));
    }
    const Json& again = keys.back();
    EXPECT_EQ(again["item"], "pill") << again.dump();
    EXPECT_EQ(again["raised"], Json::array({c.start_raised})) << "Return after the stop did not start again";
    const std::string calls = shot.file("calls.log");
    EXPECT_NE(calls.find(std::string(c.start_raised) + "\n" + c.stop_raised + "\n" + c.start_raised + "\n"),
              std::string::npos)
        << calls;
}

INSTANTIATE_TEST_SUITE_P(MeetingAndVenue, StopThenReturn, testing::ValuesIn(kStopThenReturnCases),
                         [](const testing::TestParamInfo<StopThenReturnCase>& info) { return std::string(info.param.name); });

// The summary made anew by a start and a stop, with the configuration guide open at its second
// step and a summary taller than the page: it starts at its top, overflowing (the program's own
// scroll bar takes 15 px of the column); after that its handlers follow each change once: the
// guide's steps and its opening scroll it, a wheel scrolls it, and each scroll republishes the
// route card's box.
TEST_F(ShotTool, ASummaryMadeAnewReactsToChangesAfterItsStartUp) {
    const auto run_case = [&](const char* later) {
        Json actions = Json::parse(R"([{"set": {"translating": true}}, {"set": {"translating": false}}])");
        for (const auto& action : Json::parse(later)) actions.push_back(action);
        return run_text(std::string(R"({"main": {"signed_in": true, "any_direction_ready": true, "microphone_ready": true,
                                                  "listen_source_ready": true, "configuration_guide_visible": true,
                                                  "configuration_guide_step": 1},
                                         "actions": )") +
                            actions.dump() + R"(, "report": ["route_card_rect"]})",
                        {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--size"), QStringLiteral("980x760")});
    };
    const auto summary_area = [](const ShotRun& shot) {
        for (const auto& area : scrolling_areas(shot)) {
            if (area.item.ends_with("/SessionReadyContent/scroll_area")) return area;
        }
        ADD_FAILURE() << "no summary in " << shot.file("scrolls.json");
        return ScrollingArea{};
    };
    const auto made = run_case("[]");
    ASSERT_TRUE(made.ended_as_expected);
    EXPECT_EQ(made.file("calls.log"), "finalize_history_session()\n");
    const ScrollingArea page = summary_area(made);
    EXPECT_EQ(page.content_y, 0) << "the guide's step scrolled the summary as it was made";
    ASSERT_GT(page.content_height, page.box.height()) << "the summary fits its page at this size";
    const Json made_card = made.json("state.json")["route_card_rect"];
    EXPECT_EQ(made_card["width"], std::min(page.box.width() - 15, 760.0) - 64);
    const double bottom = page.content_height - page.box.height();

    struct Case {
        const char* name;
        const char* actions;  // after the start and the stop
        bool at_bottom;
    };
    const std::vector<Case> cases = {
        {"guide to its first step and back to its second",
         R"([{"set": {"configuration_guide_step": 0}}, {"set": {"configuration_guide_step": 1}}])", true},
        {"then to its third", R"([{"set": {"configuration_guide_step": 0}}, {"set": {"configuration_guide_step": 1}},
                                  {"set": {"configuration_guide_step": 2}}])",
         false},
        {"guide closed, a wheel", R"([{"set": {"configuration_guide_visible": false}}, {"wheel": [700, 400, -600]}])", true},
        {"guide opened again", R"([{"set": {"configuration_guide_visible": false}}, {"wheel": [700, 400, -600]},
                                   {"set": {"configuration_guide_visible": true}}])",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shot = run_case(c.actions);
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_DOUBLE_EQ(summary_area(shot).content_y, c.at_bottom ? bottom : 0);
        Json card = made_card;
        card["y"] = made_card["y"].get<double>() - (c.at_bottom ? bottom : 0);
        EXPECT_EQ(shot.json("state.json")["route_card_rect"], card);
    }
}

TEST_F(ShotTool, MeetingCaptionsTagBothSidesByTheDirection) {
    const auto shot = run_shot("ready_captions_meeting.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const char* text : {"Me", "Them", "Translating", "Today 10:24", "10:24:12"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "EN"), 3);
    EXPECT_FALSE(contains(texts, "Ready when you are"));
}

TEST_F(ShotTool, AFailedSessionKeepsItsCaptionsUnderTheBanner) {
    const auto shot = run_shot("ready_captions_failed.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const char* text : {"Couldn't connect to Qwen Live", "Retry", "Check service and key", "Me", "Them", "ZH"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    const auto failed_start = run_shot("ready_summary_failed.json", shot_test::kEnglish);
    ASSERT_TRUE(failed_start.ended_as_expected);
    const auto summary = visible_texts(failed_start);
    EXPECT_TRUE(contains(summary, "Couldn't connect to Qwen Live"));
    EXPECT_TRUE(contains(summary, "Ready when you are"));
}

// The banner names what stopped the session by the cause its failure set: a notice that comes
// over it later (a record not saved) leaves a broken connection told as one, and the next
// session's failure is told by its own cause again.
TEST_F(ShotTool, TheFailureBannerKeepsItsCauseUnderALaterNotice) {
    const std::string main = R"({"signed_in": true, "managed_access": true, "microphone_index": 1,
        "microphone_ready": true, "listen_source_ready": true, "any_direction_ready": true})";
    const auto run_case = [&](const char* actions) {
        return run_text(R"({"main": )" + main + R"(, "actions": )" + actions +
                            R"(, "report": ["session_failed", "session_failure_cause"]})",
                        shot_test::kEnglish);
    };
    const char* broken = R"([{"set": {"meeting_failure_cause": 1, "status_text": "连接失败"}},
        {"set": {"notice_text": "我说：翻译服务连接已中断"}}])";
    const std::string covered = std::string(broken).substr(0, std::string(broken).size() - 1) +
                                R"(, {"set": {"notice_text": "会话记录暂未保存：磁盘已满"}}])";
    const std::string next_session = covered.substr(0, covered.size() - 1) +
                                     R"(, {"set": {"status_text": "正在连接", "notice_text": ""}},
        {"set": {"meeting_failure_cause": 0, "status_text": "连接失败"}}, {"set": {"notice_text": "我说：服务拒绝了请求"}}])";
    struct Case {
        std::string actions;
        int cause;
        const char* title;
        bool check_button;
    };
    const std::vector<Case> cases = {
        {broken, 1, "The connection to ", false},
        {covered, 1, "The connection to ", false},
        {next_session, 0, "Couldn't connect to ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actions);
        const auto shot = run_case(c.actions.c_str());
        ASSERT_TRUE(shot.ended_as_expected);
        const Json state = shot.json("state.json");
        EXPECT_EQ(state["session_failed"], true);
        EXPECT_EQ(state["session_failure_cause"], c.cause);
        const auto texts = visible_texts(shot);
        EXPECT_TRUE(titled(texts, c.title)) << shot.file("texts.json");
        EXPECT_EQ(contains(texts, "Check service and key"), c.check_button);
    }
}

// Each mode tells its own failure by the cause its failure set, whatever the other mode's
// failure was: a venue that lost a speaker and a meeting that could not connect showed "An
// audio device was disconnected" on the meeting page after a switch, without "Check service and
// key". Every meeting cause against every venue cause, switched both ways.
TEST_F(ShotTool, EachModeTellsItsOwnFailureAfterASwitch) {
    struct Told {
        const char* title;
        const char* chip;
    };
    const Told told[] = {{"Couldn't connect to ", "Connection failed"},
                         {"The connection to ", "Connection lost"},
                         {"An audio device was disconnected", "Device disconnected"},
                         {"A chosen audio device can't be used", "Device unavailable"}};
    for (const int meeting : {0, 1}) {
        for (const int venue : {0, 1, 2, 3}) {
            for (const int from : {0, 2}) {
                const int to = 2 - from;
                const std::string main = R"({"signed_in": true, "managed_access": true, "any_direction_ready": true,
                    "venue_input_available": true, "venue_outputs_valid": true, "venue_output_ready": true,
                    "status_text": "连接失败", "notice_text": "我说：服务拒绝了请求", "meeting_failure_cause": )" +
                                         std::to_string(meeting) + R"(, "venue_state": 5,
                    "venue_notice_text": "会场第1路：服务拒绝了请求", "venue_failure_cause": )" +
                                         std::to_string(venue) + R"(, "active_mode": )" + std::to_string(from) + "}";
                const auto shot = run_text(R"({"main": )" + main + R"(, "actions": [{"set": {"active_mode": )" +
                                               std::to_string(to) +
                                               R"(}}], "report": ["session_failed", "session_failure_cause"]})",
                                           shot_test::kEnglish);
                const int cause = to == 2 ? venue : meeting;
                SCOPED_TRACE("meeting cause " + std::to_string(meeting) + ", venue cause " + std::to_string(venue) +
                             ", mode " + std::to_string(from) + " to " + std::to_string(to));
                ASSERT_TRUE(shot.ended_as_expected);
                const Json state = shot.json("state.json");
                EXPECT_EQ(state["session_failed"], true);
                EXPECT_EQ(state["session_failure_cause"], cause);
                const auto texts = visible_texts(shot);
                EXPECT_TRUE(titled(texts, told[cause].title)) << shot.file("texts.json");
                EXPECT_TRUE(contains(texts, told[cause].chip)) << shot.file("texts.json");
                for (const Told& other : told) {
                    if (&other != &told[cause]) {
                        EXPECT_FALSE(contains(texts, other.chip)) << other.chip;
                    }
                }
                EXPECT_EQ(contains(texts, "Check service and key"), cause == 0);
            }
        }
    }
}

// Four venue outputs, the third one's speaker lost: the "Output 1 speaker" row carried the
// warning mark though output 1's speaker was fine, and the banner's Retry did nothing while the
// speaker was missing. Output 1's row tells output 1's speaker, output 3's row its own; Retry
// is offered once a start can work again.
TEST_F(ShotTool, AVenueOutputsMarkIsOnItsOwnRowAndRetryWaitsForItsSpeaker) {
    const auto row = [](const char* speaker, bool ready) {
        return std::string(R"({"speakers": [")") + speaker + R"("], "speaker_index": 0, "target_index": 0,
            "speaker_ready": )" + (ready ? "true" : "false") + "}";
    };
    const std::string main = R"({"signed_in": true, "managed_access": true, "active_mode": 2, "venue_state": 5,
        "venue_failure_cause": 2, "venue_multi_output": true, "venue_input_available": true,
        "venue_language_valid": true, "venue_output_ready": true, "venue_target_languages": ["English"],
        "venue_output_devices": ["Hall A"], "venue_output_index": 0,
        "venue_notice_text": "会场第3路扬声器（Hall C）已断开，口译已停止；请接回或另选扬声器后重新开始",
        "venue_output_rows": [)" + row("Hall B", true) + ", " + row("Device disconnected · Hall C", false) +
                             ", " + row("Hall D", true) + "]";
    struct Case {
        const char* name;
        std::string scenario;
        bool third_ready;
        bool retry;
    };
    const Case cases[] = {
        {"output 3's speaker lost", main + R"(, "venue_outputs_valid": false})", false, false},
        {"its speaker back", main + R"(, "venue_outputs_valid": false}, "actions": [{"set": {"venue_outputs_valid": true,
             "venue_output_rows": [)" + row("Hall B", true) + ", " + row("Hall C", true) + ", " + row("Hall D", true) +
                                     "]}}]",
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tall enough to show the four outputs without scrolling.
        const auto shot = run_text(R"({"main": )" + c.scenario + R"(, "report": ["active_output_ready"]})",
                                   {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--size"),
                                    QStringLiteral("1280x1400")});
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.json("state.json")["active_output_ready"], true) << "output 1's speaker is there";
        // Each further output's speaker list, and the attention mark's amber at its right end.
        const QImage picture(QString::fromStdString((shot.out / "shot.png").string()));
        ASSERT_FALSE(picture.isNull());
        const auto marked = [&](const Json& node) {
            const int right = static_cast<int>(node["x"].get<double>() + node["w"].get<double>());
            const int top = static_cast<int>(node["y"].get<double>());
            int amber = 0;
            for (int y = top; y < top + static_cast<int>(node["h"].get<double>()) && y < picture.height(); ++y) {
                for (int x = right + 4; x < right + 30 && x < picture.width(); ++x) {
                    const QColor pixel = picture.pixelColor(x, y);
                    amber += std::abs(pixel.red() - 0x7F) + std::abs(pixel.green() - 0x64) + std::abs(pixel.blue() - 0x23) < 60;
                }
            }
            return amber > 0;
        };
        std::map<std::string, bool> marks;
        for (const auto& node : nodes_with_role(shot.json("a11y.json"), "combo box")) {
            const std::string name = node["name"];
            if (name.ends_with(" · Playback speaker")) marks[name] = marked(node);
        }
        EXPECT_EQ(marks, (std::map<std::string, bool>{{"Output 2 · Playback speaker", false},
                                                       {"Output 3 · Playback speaker", !c.third_ready},
                                                       {"Output 4 · Playback speaker", false}}))
            << shot.file("a11y.json");
        const auto texts = visible_texts(shot);
        EXPECT_TRUE(contains(texts, "An audio device was disconnected")) << shot.file("texts.json");
        EXPECT_EQ(contains(texts, "Retry"), c.retry) << shot.file("texts.json");
    }
}

TEST_F(ShotTool, TheStatusViewStandsInUntilTheFirstCaption) {
    const auto shot = run_shot("ready_status_connecting.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    EXPECT_FALSE(contains(texts, "Ready when you are"));
    EXPECT_EQ(shot.json("state.json")["session_busy"], true);
}

TEST_F(ShotTool, TheSetupButtonsAndActionRowsDoTheirOneThing) {
    struct Case {
        const char* scenario;
        std::vector<std::pair<const char*, Json>> state;
        const char* calls;
    };
    const std::vector<Case> cases = {
        {"ready_setup_tips_press.json", {{"configuration_guide_visible", true}, {"configuration_guide_step", 0}}, ""},
        {"ready_hifi_suggestion_press.json", {{"hifi_cable_guide_open", true}, {"hifi_guide_step", 3}}, ""},
        {"ready_check_audio_press.json", {}, "open_sound_control_panel()\n"},
        {"ready_set_key_press.json", {{"api_key_dialog_open", true}}, ""},
        {"ready_install_press.json", {{"virtual_device_prompt_visible", true}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const auto shot = run_shot(c.scenario, shot_test::kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        const Json state = shot.json("state.json");
        for (const auto& [name, value] : c.state) EXPECT_EQ(state[name], value) << name;
        EXPECT_EQ(shot.file("calls.log"), c.calls);
    }
}

TEST_F(ShotTool, TheBillingChoiceAsksTheApplication) {
    const auto shot = run_shot("ready_summary_managed.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    // Two exclusive choices, the one in force read checked.
    const auto choices = nodes_with_role(shot.json("a11y.json"), "radio button");
    for (const auto& [name, checked] : {std::pair{"Orvane service", "true"}, std::pair{"Your own API", "false"}}) {
        const auto choice = std::find_if(choices.begin(), choices.end(), [&](const Json& n) { return n["name"] == name; });
        ASSERT_NE(choice, choices.end()) << name << ": " << Json(choices).dump();
        EXPECT_EQ(choice->value("checked", ""), checked) << name;
    }
    const auto texts = visible_texts(shot);
    for (const char* text : {"Billing", "Balance", "Model rate", "Estimated time", "¥0.30 / min", "40 min"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    // The price strip says where its values are.
    const Json state = shot.json("state.json");
    EXPECT_GT(state["price_value_right"][1].get<double>(), state["price_value_left"][1].get<double>())
        << shot.file("state.json");

    const auto press = run_shot("ready_billing_own_api_press.json", shot_test::kEnglish);
    ASSERT_TRUE(press.ended_as_expected);
    EXPECT_EQ(press.file("calls.log"), "set_access_mode(false)\n");
    EXPECT_EQ(press.json("state.json")["service_menu_open"], false);
}

// The billing rows follow the billing choice alone: with the Orvane service chosen but
// unavailable, the price row shows under "Orvane service" and the own-API row does not; with
// own keys chosen it is the other way round. Never both.
TEST_F(ShotTool, TheOwnApiRowAndThePriceRowNeverShowTogether) {
    const auto chosen = run_shot("ready_summary_managed_unavailable.json", shot_test::kEnglish);
    ASSERT_TRUE(chosen.ended_as_expected);
    auto texts = visible_texts(chosen);
    for (const char* text : {"Billing", "Model rate", "¥0.30 / min"}) EXPECT_TRUE(contains(texts, text)) << text;
    for (const char* text : {"No API key for the selected model", "Set key"}) {
        EXPECT_FALSE(contains(texts, text)) << text;
    }

    const auto own = run_text(R"({"main": {"windows_platform": true, "signed_in": true, "managed_access": false,
                                           "managed_service_unavailable": true, "price_value_text": "¥0.30"}})",
                              shot_test::kEnglish);
    ASSERT_TRUE(own.ended_as_expected);
    texts = visible_texts(own);
    EXPECT_TRUE(contains(texts, "No API key for the selected model"));
    EXPECT_FALSE(contains(texts, "Model rate"));
}

TEST_F(ShotTool, TheOwnApiNoticeOpensTheKeySettings) {
    const auto shot = run_shot("ready_summary_own_key.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const char* text : {"No API key for the selected model", "Personal API · direct", "Set key"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    EXPECT_GT(shot.json("state.json")["own_api_action_point_x"].get<double>(), 0);

    const auto press = run_shot("ready_own_api_press.json", shot_test::kEnglish);
    ASSERT_TRUE(press.ended_as_expected);
    const Json state = press.json("state.json");
    EXPECT_EQ(state["settings_open"], true);
    EXPECT_EQ(state["settings_tab"], 0);
    EXPECT_EQ(state["api_key_dialog_open"], true);
    EXPECT_EQ(press.file("calls.log"), "");
}

TEST_F(ShotTool, TheIncomingAudioRowOffersTheHifiCable) {
    const auto shot = run_shot("ready_summary_devices_missing.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const char* text : {"Incoming audio", "Install Hi-Fi", "Install", "System audio (all apps)"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["device_anchor_rect_5"]["height"], 32);
    EXPECT_GE(state["hifi_guide_anchor_width"][4].get<double>(), 64);

    const auto press = run_shot("ready_install_hifi_press.json", shot_test::kEnglish);
    ASSERT_TRUE(press.ended_as_expected);
    EXPECT_EQ(press.json("state.json")["hifi_cable_guide_open"], true);
    EXPECT_EQ(press.json("state.json")["hifi_guide_step"], 4);
}

TEST_F(ShotTool, TheStatusViewListensUntilTheFirstCaption) {
    const auto meeting = run_shot("ready_status_listening.json", shot_test::kEnglish);
    ASSERT_TRUE(meeting.ended_as_expected);
    auto texts = visible_texts(meeting);
    EXPECT_TRUE(contains(texts, "Listening"));
    EXPECT_TRUE(contains(texts, "Captions appear here in speaking order once someone talks."));
    const auto venue = run_shot("ready_status_venue_listening.json", shot_test::kEnglish);
    ASSERT_TRUE(venue.ended_as_expected);
    texts = visible_texts(venue);
    EXPECT_TRUE(contains(texts, "Listening"));
    EXPECT_TRUE(contains(texts, "When someone speaks, source captions and translations appear in speaking order."));
}

TEST_F(ShotTool, CopyButtonsBeforeStartUpCopyTheWholeName) {
    const auto shot = run_shot("ready_summary_before_start_up.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), "copy_text(\"OrvaneVirtualMic\")\n");
}

}  // namespace

namespace {

using namespace shot_test;

std::vector<std::string> cut_texts(const ShotRun& shot) {
    std::vector<std::string> cut;
    for (const auto& entry : shot.json("texts.json")) {
        if (entry.value("truncated", false)) cut.push_back(entry["text"]);
    }
    return cut;
}

// English texts were cut at the default size: the service row's route and voice, the Audio
// page's notice that the saved voice is gone. One case per scenario, each its own test.
struct UncutScenario {
    const char* scenario;

    friend void PrintTo(const UncutScenario& c, std::ostream* out) { *out << c.scenario; }
};

class DefaultSizeEnglish : public ShotTool, public testing::WithParamInterface<UncutScenario> {};

TEST_P(DefaultSizeEnglish, CutsNoTextOfTheReadyPanelHeaderOrAudioPage) {
    const auto shot = run_shot(std::string("walk/") + GetParam().scenario, {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(cut_texts(shot), std::vector<std::string>{});
}

// Named by the scenario file: its name with the letters and digits kept.
INSTANTIATE_TEST_SUITE_P(Scenarios, DefaultSizeEnglish,
                         testing::Values(UncutScenario{"meeting-idle-ready.json"},
                                         UncutScenario{"meeting-idle-no-audio.json"},
                                         UncutScenario{"meeting-page-live.json"},
                                         UncutScenario{"audio-page-voice-unavailable.json"},
                                         UncutScenario{"meeting-idle-own-key.json"}),
                         [](const testing::TestParamInfo<UncutScenario>& info) {
                             std::string name;
                             for (const char* at = info.param.scenario; *at != '\0' && *at != '.'; ++at) {
                                 name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
                             }
                             return name;
                         });

// At the minimum size the header's state chip and timer ran past the right edge ("Translating
// 12:3"; in English "Connection failed" beside the service and language chevrons, too), and the
// price strip's cut showed no mark. One case per session state and language, each its own test.
struct ChipCase {
    const char* name;
    const char* scenario;
    const char* lang;
    // The chip's texts in the case's language.
    std::vector<std::string> chip;

    friend void PrintTo(const ChipCase& c, std::ostream* out) { *out << c.name; }
};

const std::vector<ChipCase> kChipCases = {
    {"LiveEnglish", "walk/meeting-page-live.json", "en", {"Translating", "12:34"}},
    {"LiveChinese", "walk/meeting-page-live.json", "zh", {"翻译中", "12:34"}},
    {"FailedEnglish", "walk/meeting-page-failed.json", "en", {"Connection failed"}},
    {"FailedChinese", "walk/meeting-page-failed.json", "zh", {"连接失败"}},
    {"ConnectingEnglish", "walk/meeting-page-connecting.json", "en", {"Connecting"}},
    {"ConnectingChinese", "walk/meeting-page-connecting.json", "zh", {"正在连接"}},
    {"PreparingAudioEnglish", "walk/meeting-preparing-audio.json", "en", {"Connecting"}},
    {"PreparingAudioChinese", "walk/meeting-preparing-audio.json", "zh", {"正在连接"}},
    {"IdleEnglish", "walk/meeting-page-idle.json", "en", {"Idle"}},
    {"IdleChinese", "walk/meeting-page-idle.json", "zh", {"未开始"}},
    {"VenueRunningEnglish", "walk/venue-running.json", "en", {"Interpreting", "03:21"}},
    {"VenueRunningChinese", "walk/venue-running.json", "zh", {"口译中", "03:21"}},
};

class MinimumSizeStateChip : public ShotTool, public testing::WithParamInterface<ChipCase> {};

TEST_P(MinimumSizeStateChip, StaysInsideTheWindowUncut) {
    const ChipCase& c = GetParam();
    const auto shot = run_shot(c.scenario, {QStringLiteral("--lang"), QString::fromLatin1(c.lang),
                                            QStringLiteral("--size"), QStringLiteral("980x760")});
    ASSERT_TRUE(shot.ended_as_expected);
    size_t found = 0;
    for (const auto& entry : shot.json("texts.json")) {
        const std::string text = entry["text"];
        if (entry["y"].get<double>() > 52 || std::find(c.chip.begin(), c.chip.end(), text) == c.chip.end()) continue;
        ++found;
        EXPECT_LE(entry["x"].get<double>() + entry["w"].get<double>(), 980.0) << text;
        EXPECT_FALSE(entry.value("truncated", false)) << text;
    }
    EXPECT_EQ(found, c.chip.size()) << shot.file("texts.json");
}

INSTANTIATE_TEST_SUITE_P(StatesAndLanguages, MinimumSizeStateChip, testing::ValuesIn(kChipCases),
                         [](const testing::TestParamInfo<ChipCase>& info) { return std::string(info.param.name); });

// At the minimum size in English the header's account chip was left 30 px wide: an empty pill
// whose name had 4 px. The name keeps 30 px (elided) or its own width when shorter, whatever
// else the row shows, and the state chip stays inside the window. A name the row can hold
// beside the state chip stays whole; only one the row cannot hold at all is elided.
TEST_F(ShotTool, AtTheMinimumSizeTheAccountChipKeepsItsName) {
    struct Case {
        const char* name;
        const char* state;  // main-window values of the session state
        const char* account;
        bool elided;
    };
    const Case cases[] = {
        {"failed, short name", R"("status_text": "连接失败", "notice_text": "服务连接失败，请重试")", "Ada", false},
        {"failed, long name", R"("status_text": "连接失败", "notice_text": "服务连接失败，请重试")", "Ada Lovelace-Byron", true},
        {"connecting, long name", R"("translating": true, "status_text": "正在连接")", "Ada Lovelace-Byron", false},
        {"idle, long name", R"("microphone_ready": true)", "Ada Lovelace-Byron", false},
        {"idle, longer name", R"("microphone_ready": true)", "Augusta Ada King, Countess of Lovelace", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shot = run_text(std::string(R"({"main": {"signed_in": true, "any_direction_ready": true, "account_name": ")") +
                                       c.account + R"(", )" + c.state + "}}",
                                   {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--size"),
                                    QStringLiteral("980x760")});
        ASSERT_TRUE(shot.ended_as_expected);
        const Json* name = nullptr;
        const Json texts = shot.json("texts.json");
        for (const auto& entry : texts) {
            if (entry["text"] == c.account && entry["y"].get<double>() < 52) name = &entry;
        }
        ASSERT_NE(name, nullptr) << shot.file("texts.json");
        EXPECT_EQ(name->value("truncated", false), c.elided) << name->dump();
        EXPECT_GE((*name)["w"].get<double>(), c.elided ? 30.0 : 20.0) << name->dump();
        for (const auto& entry : texts) {
            if (entry["y"].get<double>() > 52) continue;
            EXPECT_LE(entry["x"].get<double>() + entry["w"].get<double>(), 980.0) << entry.dump();
        }
    }
}

// At the minimum size the header without the direction selector squeezed cells with fixed labels:
// signed out, "Sign in" read "Si…" beside "Doub…" for the service; signed in, "Ad…". Later the
// fixed labels kept their text and the names gave way instead ("Doubao Inter…", "Ada…"), in
// English even on an idle page. Now no text of the row loses a letter in any state: blank room
// gives way first, and in English at 980 px the language pair then draws its languages without
// their captions ("I speak", "They speak"), which stay in the sides' accessible names; every
// other case keeps them. The state chip stays in the window.
struct HeaderSizeCase {
    const char* name;
    const char* lang;
    const char* size;

    friend void PrintTo(const HeaderSizeCase& c, std::ostream* out) { *out << c.name; }
};

class HeaderRowWithoutSelector : public ShotTool, public testing::WithParamInterface<HeaderSizeCase> {};

TEST_P(HeaderRowWithoutSelector, KeepsEveryLabelAndNameWhole) {
    const HeaderSizeCase& size = GetParam();
    const bool english = std::string(size.lang) == "en";
    const bool narrowest = std::string(size.size) == "980x760";
    const double window_width = narrowest ? 980.0 : 1280.0;
    struct State {
        const char* name;
        const char* main;  // main-window values of the state
        bool signed_in;
        const char* state_label_zh;
        const char* state_label_en;
    };
    const State states[] = {
        {"signed out, idle", R"("signed_in": false)", false, "未开始", "Idle"},
        {"signed out, failed", R"("signed_in": false, "status_text": "连接失败")", false, "连接失败", "Connection failed"},
        {"signed in, idle", R"("signed_in": true)", true, "未开始", "Idle"},
        {"signed in, preparing the audio", R"("signed_in": true, "audio_preparation_pending": true)", true, "正在连接",
         "Connecting"},
        {"signed in, connecting", R"("signed_in": true, "translating": true, "status_text": "正在连接")", true, "正在连接",
         "Connecting"},
        {"signed in, translating", R"("signed_in": true, "translating": true, "session_started": true, "status_text": "翻译中")",
         true, "翻译中", "Translating"},
        {"signed in, failed", R"("signed_in": true, "status_text": "连接失败")", true, "连接失败", "Connection failed"},
    };
    const std::string service = english ? "Doubao Interpreter" : "豆包同声传译";
    const std::string account = "Ada Lovelace";
    const std::vector<std::string> captions = english ? std::vector<std::string>{"I speak", "They speak"}
                                                      : std::vector<std::string>{"我说", "对方说"};
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        const auto shot = run_text(std::string(R"({"main": {"account_name": "Ada Lovelace", "any_direction_ready": true, )") +
                                       state.main + "}}",
                                   {QStringLiteral("--lang"), QString::fromLatin1(size.lang), QStringLiteral("--size"),
                                    QString::fromLatin1(size.size)});
        ASSERT_TRUE(shot.ended_as_expected);
        std::vector<std::string> whole = english ? std::vector<std::string>{"Chinese", "English"}
                                                 : std::vector<std::string>{"中文", "英语"};
        whole.push_back(english ? state.state_label_en : state.state_label_zh);
        whole.push_back(service);
        whole.push_back(state.signed_in ? account : (english ? "Sign in" : "登录"));
        size_t whole_found = 0;
        size_t captions_found = 0;
        for (const auto& entry : shot.json("texts.json")) {
            if (entry["y"].get<double>() > 44) continue;
            const std::string text = entry["text"];
            EXPECT_LE(entry["x"].get<double>() + entry["w"].get<double>(), window_width) << entry.dump();
            EXPECT_FALSE(entry.value("truncated", false)) << entry.dump();
            if (std::find(whole.begin(), whole.end(), text) != whole.end()) ++whole_found;
            if (std::find(captions.begin(), captions.end(), text) != captions.end()) ++captions_found;
        }
        EXPECT_EQ(whole_found, whole.size()) << shot.file("texts.json");
        // Only English at the narrowest size leaves the captions out, and only where the row
        // needs their room: a failed start's "Connection failed" beside the user's name does.
        if (!narrowest || !english) {
            EXPECT_EQ(captions_found, captions.size()) << shot.file("texts.json");
        } else if (std::string(state.name) == "signed in, failed") {
            EXPECT_EQ(captions_found, 0U) << shot.file("texts.json");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, HeaderRowWithoutSelector,
                         testing::Values(HeaderSizeCase{"ChineseNarrowest", "zh", "980x760"},
                                         HeaderSizeCase{"EnglishNarrowest", "en", "980x760"},
                                         HeaderSizeCase{"ChineseDefault", "zh", "1280x800"},
                                         HeaderSizeCase{"EnglishDefault", "en", "1280x800"}),
                         [](const testing::TestParamInfo<HeaderSizeCase>& info) { return std::string(info.param.name); });

// At the minimum size the direction selector's header (Qwen Live) grew to 68 px but showed no
// scroll bar, and the account chip and the state chip lay past the window's edge out of
// reach (in English; in Chinese the row is only a little wider than the page). The bar now
// stands in the band under the row; a wheel turn over it brings both chips into the window, in
// either language.
TEST_F(ShotTool, TheNarrowestQwenHeaderScrollsToItsChipsByItsBar) {
    struct Case {
        const char* lang;
        const char* state_label;
    };
    for (const Case& c : {Case{"zh", "未开始"}, Case{"en", "Idle"}}) {
        SCOPED_TRACE(c.lang);
        const auto header_texts = [&](const char* actions) {
            const auto shot = run_text(std::string(R"({"main": {"signed_in": true, "account_name": "Ada", "provider_index": 3,
                "any_direction_ready": true, "qwen_source_language_names": ["中文", "English"],
                "qwen_target_language_names": ["中文", "English"], "qwen_route_indices": [0, 1, 1, 0],
                "qwen_meeting_languages_ready": true}, "actions": )") + actions + "}",
                                       {QStringLiteral("--lang"), QString::fromLatin1(c.lang), QStringLiteral("--size"),
                                        QStringLiteral("980x760")});
            EXPECT_TRUE(shot.ended_as_expected);
            std::map<std::string, Json> found;
            for (const auto& entry : shot.json("texts.json")) {
                if (entry["y"].get<double>() < 52) found[entry["text"]] = entry;
            }
            return found;
        };
        const auto inside = [](const Json& entry) {
            return !entry.value("truncated", false) && entry["x"].get<double>() + entry["w"].get<double>() <= 980.0;
        };
        const auto at_rest = header_texts("[]");
        ASSERT_TRUE(at_rest.contains("Ada") && at_rest.contains(c.state_label));
        // A plain turn over the bar, 8 px under the row (the bar fills y 53 to 68).
        const auto scrolled = header_texts(R"([{"wheel": [600, 60, -960]}])");
        ASSERT_TRUE(scrolled.contains("Ada") && scrolled.contains(c.state_label));
        EXPECT_TRUE(inside(scrolled.at("Ada"))) << scrolled.at("Ada").dump();
        EXPECT_TRUE(inside(scrolled.at(c.state_label))) << scrolled.at(c.state_label).dump();
        EXPECT_LT(scrolled.at("Ada")["x"].get<double>(), at_rest.at("Ada")["x"].get<double>());
        EXPECT_LT(scrolled.at(c.state_label)["x"].get<double>(), at_rest.at(c.state_label)["x"].get<double>());
    }
}

TEST_F(ShotTool, AtTheMinimumSizeThePriceStripsCutIsMarked) {
    const QStringList minimum = {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--size"),
                                 QStringLiteral("980x760")};
    // A long balance pushes the strip's last text past the value area's right edge.
    const auto ready = run_text(R"({"main": {"signed_in": true, "balance_amount_text": "¥12,345.00",
                                             "price_value_text": "¥0.30",
                                             "microphones": ["System default", "USB Microphone"], "microphone_index": 1}})",
                                minimum);
    ASSERT_TRUE(ready.ended_as_expected);
    bool strip_cut = false;
    for (const auto& entry : ready.json("texts.json")) {
        if (entry["text"] == "Select audio") strip_cut = entry.value("truncated", false);
    }
    EXPECT_TRUE(strip_cut) << ready.file("texts.json");
}

// Where the header draws the languages without their captions to keep every name whole and the
// state chip in view (English, a failed start, 980 px), the language chips narrow and the second
// moves left; the language list still opens under its chip, and a click on the other chip
// through the list's backdrop moves the list there.
// One case per language chip, each its own test.
struct LanguageChipSide {
    const char* name;
    const char* chip;
    const char* heading;
    const char* other_chip;
    int other_picker;

    friend void PrintTo(const LanguageChipSide& side, std::ostream* out) { *out << side.name; }
};

class LanguageListUnderItsChip : public ShotTool, public testing::WithParamInterface<LanguageChipSide> {};

TEST_P(LanguageListUnderItsChip, FollowsItsChipWhenTheHeaderLeavesOutTheCaptions) {
    using Side = LanguageChipSide;
    const Side& side = GetParam();
    const auto open_list = [this](const Side& side, const char* size, const char* then) {
        return run_text(std::string(R"({"main": {"signed_in": true, "account_name": "Ada", "any_direction_ready": true,
                                                 "microphone_ready": true, "status_text": "连接失败"},
                                        "actions": [{"click": ")") +
                            side.chip + "\"}" + then + R"(],
                                        "report": ["language_menu_open", "language_menu_picker"]})",
                        {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--size"), QString::fromLatin1(size)});
    };
    // How far right of its chip the list's heading stands, and whether the captions are drawn.
    const auto heading_offset = [](const ShotRun& shot, const Side& side) {
        double chip = -1;
        for (const auto& node : shot.json("a11y.json")) {
            if (node["role"] == "button" && node["name"] == side.chip) chip = node["x"].get<double>();
        }
        double heading = -1;
        bool captions = false;
        for (const auto& entry : shot.json("texts.json")) {
            if (entry["text"] == side.heading) heading = entry["x"].get<double>();
            if (entry["text"] == "I speak" || entry["text"] == "They speak") captions = true;
            if (entry["text"] == "Doubao Interpreter") {
                EXPECT_FALSE(entry.value("truncated", false)) << entry.dump();
            }
        }
        EXPECT_GE(chip, 0) << shot.file("a11y.json");
        EXPECT_GE(heading, 0) << shot.file("texts.json");
        return std::pair{heading - chip, captions};
    };
    const auto wide = open_list(side, "1280x880", "");
    ASSERT_TRUE(wide.ended_as_expected);
    const auto narrow = open_list(side, "980x760", "");
    ASSERT_TRUE(narrow.ended_as_expected);
    const auto [wide_offset, wide_captions] = heading_offset(wide, side);
    const auto [narrow_offset, narrow_captions] = heading_offset(narrow, side);
    EXPECT_TRUE(wide_captions);
    EXPECT_FALSE(narrow_captions);
    EXPECT_DOUBLE_EQ(narrow_offset, wide_offset);

    const auto moved = open_list(side, "980x760", (std::string(R"(, {"click": ")") + side.other_chip + "\"}").c_str());
    ASSERT_TRUE(moved.ended_as_expected);
    const Json state = moved.json("state.json");
    EXPECT_EQ(state["language_menu_open"], true);
    EXPECT_EQ(state["language_menu_picker"], side.other_picker);
}

INSTANTIATE_TEST_SUITE_P(Chips, LanguageListUnderItsChip,
                         testing::Values(LanguageChipSide{"ISpeak", "I speak Chinese", "Language I speak", "They speak English", 1},
                                         LanguageChipSide{"TheySpeak", "They speak English", "Language they speak",
                                                          "I speak Chinese", 0}),
                         [](const testing::TestParamInfo<LanguageChipSide>& info) { return std::string(info.param.name); });

// At the minimum width the speaker row's headphones tag was left where its row layout never
// placed it: over the top of the speaker field instead of to its right.
TEST_F(ShotTool, TheHeadphonesTagSitsRightOfTheSpeakerFieldAtTheMinimumWidth) {
    struct Case {
        const char* lang;
        const char* field;
        const char* tag;
    };
    for (const Case& c : {Case{"en", "System Default", "Headphones recommended"}, Case{"zh", "系统默认", "建议使用耳机"}}) {
        for (const char* scenario : {"ready_summary_managed.json", "ready_summary_signed_out.json"}) {
            SCOPED_TRACE(std::string(c.lang) + " " + scenario);
            const auto shot = run_shot(scenario, {QStringLiteral("--lang"), QString::fromUtf8(c.lang),
                                                  QStringLiteral("--size"), QStringLiteral("980x700")});
            ASSERT_TRUE(shot.ended_as_expected);
            const Json* field = nullptr;
            const Json* tag = nullptr;
            const Json texts = shot.json("texts.json");
            for (const auto& entry : texts) {
                // The speaker field's title, not the toolbar's device text of the same name.
                if (entry["text"] == c.field && entry["h"].get<double>() >= 30 && !field) field = &entry;
                if (entry["text"] == c.tag) tag = &entry;
            }
            ASSERT_TRUE(field && tag) << shot.file("texts.json");
            const double field_right = (*field)["x"].get<double>() + (*field)["w"].get<double>();
            EXPECT_GE((*tag)["x"].get<double>(), field_right + 12) << shot.file("texts.json");
            // Centred in the row as the field is: the row's full height, level with the field.
            EXPECT_LE((*tag)["y"].get<double>(), (*field)["y"].get<double>());
            EXPECT_GE((*tag)["y"].get<double>() + (*tag)["h"].get<double>(),
                      (*field)["y"].get<double>() + (*field)["h"].get<double>());
        }
    }
}

// The service row's route and voice fields stand in their cells as the device fields do, at
// x -8, so the route and the voice start where the microphone and speaker names start, side by
// side and stacked (the English voice goes under the route). They stood at x 0, 8 px right of
// the names above them.
TEST_F(ShotTool, TheServiceFieldsStartWhereTheDeviceFieldsStart) {
    struct Case {
        const char* lang;
        const char* size;
        bool stacked;
        const char* microphone;
        const char* speaker;
        const char* route;
        const char* voice;
    };
    const Case cases[] = {
        {"en", "1280x880", true, "Unavailable", "System Default", "Route: ", "Voice"},
        {"en", "980x760", true, "Unavailable", "System Default", "Route: ", "Voice"},
        {"zh", "1280x880", false, "未找到设备", "系统默认", "线路：", "音色"},
        {"zh", "980x760", false, "未找到设备", "系统默认", "线路：", "音色"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.size);
        const auto shot = run_shot("ready_summary_managed.json", {QStringLiteral("--lang"), QString::fromUtf8(c.lang),
                                                                   QStringLiteral("--size"), QString::fromUtf8(c.size)});
        ASSERT_TRUE(shot.ended_as_expected);
        // The first shown text of a field in the summary (32 high) that starts with `start`: the
        // toolbar's device texts below the page share the names.
        const Json texts = shot.json("texts.json");
        const auto field_text = [&](const std::string& start) -> Json {
            for (const auto& entry : texts) {
                if (entry["text"].get<std::string>().starts_with(start) && entry["h"] == 32 && entry["y"].get<double>() < 700) {
                    return entry;
                }
            }
            ADD_FAILURE() << "no field text starting with " << start << "\n" << shot.file("texts.json");
            return Json{{"x", -1}, {"y", -1}};
        };
        const Json microphone = field_text(c.microphone);
        const Json speaker = field_text(c.speaker);
        const Json route = field_text(c.route);
        const Json voice = field_text(c.voice);
        EXPECT_EQ(voice["y"].get<double>() > route["y"].get<double>(), c.stacked) << shot.file("texts.json");
        EXPECT_EQ(route["x"], microphone["x"]);
        EXPECT_EQ(speaker["x"], microphone["x"]);
        if (c.stacked) {
            EXPECT_EQ(voice["x"], route["x"]);
            continue;
        }
        // Side by side, the voice field's box begins 6 px after the route field's box.
        Json route_box;
        Json voice_box;
        for (const auto& node : nodes_with_role(shot.json("a11y.json"), "button")) {
            const std::string name = node["name"];
            if (name.starts_with(c.route) && route_box.is_null()) route_box = node;
            if (name.starts_with(std::string(c.voice) + " · ") && voice_box.is_null()) voice_box = node;
        }
        ASSERT_FALSE(route_box.is_null() || voice_box.is_null()) << shot.file("a11y.json");
        EXPECT_EQ(voice_box["x"].get<double>(), route_box["x"].get<double>() + route_box["w"].get<double>() + 6);
        EXPECT_EQ(voice["x"].get<double>() - voice_box["x"].get<double>(),
                  route["x"].get<double>() - route_box["x"].get<double>());
    }
}

}  // namespace

namespace {

// The route card's rows are laid out again whenever a cell comes, goes or changes its fixed
// size: before start-up the two Copy buttons stand whole at the end of their rows (the caption's
// width + 50, 30 high, inside the row and the card, after the value), and once start-up has
// filled the window the speaker row's field takes the freed width. Each state is drawn fresh and
// reached by switching it after the first layout, at the narrowest widths, at the edge where the
// content stops narrowing and wide. Below 1020 px the meeting speaker's field was 8 px wide and
// the Copy buttons 0 px wide at the card's edge; after a switch the buttons stood 0 high at
// the row's start, over the device names.
struct RouteCardCase {
    const char* lang;
    int width;
};

class RouteCardRows : public ShotTool, public testing::WithParamInterface<RouteCardCase> {};

TEST_P(RouteCardRows, KeepEveryCellAtItsSizeInEveryStartUpState) {
    const RouteCardCase c = GetParam();
    const bool english = std::string(c.lang) == "en";
    const std::string copy = english ? "Copy" : "复制";
    const std::string speaker_field =
        english ? "Your headphones · capture meeting app in Orvane" : "你的耳机 · 在 Orvane 中采集会议应用";
    // An elided text still shows its start and ends in "…".
    const auto readable = [](const Json& entry) {
        if (entry["w"].get<double>() < 100) return false;
        if (!entry.value("truncated", false)) return true;
        const std::string shown = entry.value("shown", "");
        return shown.size() > 4 && shown.substr(shown.size() - 3) == "…";
    };
    struct State {
        const char* name;
        bool initialized;
        const char* main;
        const char* actions;
    };
    const State states[] = {
        {"before start-up", false, R"({"windows_platform": false})", "[]"},
        {"signed out, started", true, R"({"windows_platform": true})", "[]"},
        {"signed in, started", true, R"({"windows_platform": true, "signed_in": true})", "[]"},
        {"switched to before start-up", false, R"({"windows_platform": true})",
         R"([{"set": {"windows_platform": false}}])"},
        {"switched to started", true, R"({"windows_platform": false})", R"([{"set": {"windows_platform": true}}])"},
    };
    for (const State& state : states) {
        SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.width) + " px, " + state.name);
        const auto shot = run_text(std::string(R"({"main": )") + state.main + R"(, "actions": )" + state.actions +
                                       R"(, "report": ["route_card_rect"]})",
                                   {QStringLiteral("--lang"), QString::fromLatin1(c.lang), QStringLiteral("--size"),
                                    QString::number(c.width) + QStringLiteral("x760")});
        ASSERT_TRUE(shot.ended_as_expected);
        const Json card = shot.json("state.json")["route_card_rect"];
        const double card_right = card["x"].get<double>() + card["width"].get<double>();
        const Json texts = shot.json("texts.json");
        const Json tree = shot.json("a11y.json");
        const auto text_entry = [&](const std::string& text) -> Json {
            for (const auto& entry : texts) {
                if (entry["text"] == text) return entry;
            }
            return nullptr;
        };
        const auto buttons = [&] {
            std::vector<Json> found;
            for (const auto& node : nodes_with_role(tree, "button")) {
                if (node["name"] == copy) found.push_back(node);
            }
            return found;
        }();
        if (state.initialized) {
            EXPECT_TRUE(buttons.empty()) << shot.file("a11y.json");
            const Json field = text_entry(speaker_field);
            ASSERT_FALSE(field.is_null()) << shot.file("texts.json");
            EXPECT_TRUE(readable(field)) << field.dump();
            EXPECT_LE(field["x"].get<double>() + field["w"].get<double>(), card_right) << field.dump();
            continue;
        }
        const Json caption = tree_node_named(tree, "text", copy);
        ASSERT_FALSE(caption.is_null()) << shot.file("a11y.json");
        const double button_width = caption["w"].get<double>() + 50;
        ASSERT_EQ(buttons.size(), 2u) << shot.file("a11y.json");
        const char* values[] = {"OrvaneVirtualMic", "OrvaneMeetingBus"};
        for (int row = 0; row < 2; ++row) {
            const Json value = text_entry(values[row]);
            const Json& button = buttons[row];
            ASSERT_FALSE(value.is_null()) << shot.file("texts.json");
            EXPECT_TRUE(readable(value)) << value.dump();
            EXPECT_DOUBLE_EQ(button["w"].get<double>(), button_width) << button.dump();
            EXPECT_EQ(button["h"], 30) << button.dump();
            // After the value, in the value's row, inside the card.
            EXPECT_GE(button["x"].get<double>(), value["x"].get<double>() + value["w"].get<double>() + 12)
                << button.dump() << value.dump();
            EXPECT_LE(button["x"].get<double>() + button_width, card_right) << button.dump();
            EXPECT_GE(button["y"].get<double>(), value["y"].get<double>()) << button.dump() << value.dump();
            EXPECT_LE(button["y"].get<double>() + 30, value["y"].get<double>() + value["h"].get<double>())
                << button.dump() << value.dump();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndWidths, RouteCardRows,
                         testing::Values(RouteCardCase{"zh", 980}, RouteCardCase{"zh", 1000}, RouteCardCase{"zh", 1019},
                                         RouteCardCase{"zh", 1020}, RouteCardCase{"zh", 1280}, RouteCardCase{"en", 980},
                                         RouteCardCase{"en", 1000}, RouteCardCase{"en", 1019}, RouteCardCase{"en", 1020},
                                         RouteCardCase{"en", 1280}),
                         [](const testing::TestParamInfo<RouteCardCase>& info) {
                             return std::string(info.param.lang == std::string("en") ? "English" : "Chinese") +
                                    std::to_string(info.param.width);
                         });

}  // namespace

namespace {

// The venue's explanation under the control bar reads whole at every width: in English at the
// narrowest window it takes a second line (the bar grows by 18 px) instead of losing "speaker";
// where it fits, and in Chinese, it stays one line. The device names in the bar end in "…" when
// their cell is short, as every device name there does.
TEST_F(ShotTool, TheVenueExplanationUnderTheBarReadsWhole) {
    struct Case {
        const char* lang;
        const char* size;
        const char* text;
        double lines;
    };
    const Case cases[] = {
        {"en", "980x760", "Translate venue speech into the target language and play it through your speaker", 2},
        {"en", "1280x760", "Translate venue speech into the target language and play it through your speaker", 1},
        {"zh", "980x760", "现场发言翻译为目标语言，通过所选扬声器播报", 1},
        {"zh", "1280x760", "现场发言翻译为目标语言，通过所选扬声器播报", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.size);
        const auto shot = run_shot("session_venue_signed_out.json", {QStringLiteral("--lang"), QString::fromLatin1(c.lang),
                                                                      QStringLiteral("--size"), QString::fromLatin1(c.size)});
        ASSERT_TRUE(shot.ended_as_expected);
        Json status = nullptr;
        for (const auto& entry : shot.json("texts.json")) {
            if (entry["text"] == c.text) status = entry;
        }
        ASSERT_FALSE(status.is_null()) << shot.file("texts.json");
        EXPECT_FALSE(status.value("truncated", false)) << status.dump();
        EXPECT_EQ(status["h"].get<double>(), 18 * c.lines) << status.dump();
        // The last line stays inside the window.
        EXPECT_LE(status["y"].get<double>() + status["h"].get<double>(), 760) << status.dump();
    }
}

}  // namespace

namespace {

// The bar's device names at the narrowest window in English, both fields naming the system
// default with a long device behind it (the venue's capture device and speaker): the capture
// field's cut fell just after " · " and read "System default · …", a space before the "…". The
// cut now leaves that space out; a cut inside a word is as before.
TEST_F(ShotTool, TheBarsDeviceNamesLeaveNoSpaceBeforeTheirCut) {
    const auto shot = run_shot("venue_bar_default_devices.json", {QStringLiteral("--lang"), QStringLiteral("en"),
                                                                  QStringLiteral("--size"), QStringLiteral("980x760")});
    ASSERT_TRUE(shot.ended_as_expected);
    std::map<std::string, std::string> shown;
    for (const auto& entry : shot.json("texts.json")) {
        const std::string text = entry["text"];
        if (!text.starts_with("System default · ") || !entry.value("truncated", false)) continue;
        shown[text] = entry["shown"];
    }
    EXPECT_EQ(shown["System default · Sine source at 440 Hz"], "System default ·…") << shot.file("texts.json");
    EXPECT_EQ(shown["System default · Built-in Audio Analog Stereo"], "System default · Built-…")
        << shot.file("texts.json");
}

}  // namespace
