// History's record list in the window, through the shot tool (the window's own lists, set as the
// program sets them, and the wheel and keys as a user gives them): every row draws the record at
// its index after any change of the rows, whatever moved the list before; the keyboard focus
// stays on the record the user chose while the list scrolls, and on a change of the rows where
// that record is still listed (else it goes to the search field); a deletion keeps the list's
// place and hands the focus to the next record; the walks of the records by Tab and Shift+Tab,
// and the transcript's keys, hold after a search, its clear and a deletion.
//
// The list hands rows leaving the view to rows coming in. A row handed over from the list before
// a change (the window replaces the whole list on every search, clear, deletion or refresh) kept
// that list's texts: after a search scrolled to its end and back, its clear drew "beta meeting
// number 3, 5, 7, …" where 39, 38, 37 stood, and Tab walked those stale rows. A row that held
// the keyboard focus went on to another record as the wheel moved the list: Return opened
// record 22 after Tab had reached record 2.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <QRectF>
#include <gtest/gtest.h>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

// ---- The records ----

// Record N of the tests' archive: "beta meeting number N" when N is odd, "alpha meeting number
// N" otherwise, four records a day; its summary names its number too, so every text of a row
// tells which record drew it.
std::string history_title_of(int number) {
    return std::string(number % 2 == 1 ? "beta" : "alpha") + " meeting number " + std::to_string(number);
}
std::string history_summary_of(int number) {
    return "09:" + std::string(number % 60 < 10 ? "0" : "") + std::to_string(number % 60) + " · " + std::to_string(number) +
           " min · Doubao · Your own API";
}
std::string history_day_of(int number) { return "Jun " + std::to_string(1 + number / 4); }

// The window's history_rows for the records `numbers`, in that order (the list shows them so),
// with `renamed` titles in place of their own; a record starts its day where the record before
// it in this list has another day, as the application marks them.
Json history_rows_of(const std::vector<int>& numbers, const std::map<int, std::string>& renamed = {}) {
    Json rows = Json::array();
    std::string day_before;
    for (const int number : numbers) {
        const std::string day = history_day_of(number);
        const auto title = renamed.find(number);
        rows.push_back({{"date", day},
                        {"id", "s" + std::to_string(number)},
                        {"summary", history_summary_of(number)},
                        {"title", title == renamed.end() ? history_title_of(number) : title->second},
                        {"first_of_date", day != day_before}});
        day_before = day;
    }
    return rows;
}

// The records `from` down to `to`, newest first.
std::vector<int> history_numbers(int from, int to) {
    std::vector<int> numbers;
    for (int n = from; n >= to; --n) numbers.push_back(n);
    return numbers;
}
std::vector<int> history_odd(const std::vector<int>& numbers) {
    std::vector<int> odd;
    std::copy_if(numbers.begin(), numbers.end(), std::back_inserter(odd), [](int n) { return n % 2 == 1; });
    return odd;
}
std::vector<int> history_without(std::vector<int> numbers, int gone) {
    numbers.erase(std::remove(numbers.begin(), numbers.end(), gone), numbers.end());
    return numbers;
}

// What the list draws for `rows`, top to bottom: each row's day (where it starts one), title and
// summary.
std::vector<std::string> history_texts_of(const Json& rows) {
    std::vector<std::string> texts;
    for (const auto& row : rows) {
        if (row["first_of_date"].get<bool>()) texts.push_back(row["date"]);
        texts.push_back(row["title"]);
        texts.push_back(row["summary"]);
    }
    return texts;
}

// The accessible name of a record's row, as the focus reports it.
std::string history_row_name(const Json& row) {
    return row["title"].get<std::string>() + ", " + row["summary"].get<std::string>();
}

// ---- The window ----

// The History page with `rows`, signed in, with the Windows scroll bars; record `open` (an index
// of `rows`) opened in the detail with 40 captions, so its Export and Delete and its transcript
// are there.
Json history_page(const Json& rows, std::optional<int> open = std::nullopt) {
    Json main = {{"signed_in", true}, {"windows_platform", true}, {"active_mode", 1}, {"history_rows", rows}};
    if (open) {
        const Json& row = rows[static_cast<size_t>(*open)];
        Json captions = Json::array();
        for (int i = 0; i < 40; ++i) {
            captions.push_back({{"original", "第 " + std::to_string(i) + " 条字幕。"},
                                {"source_code", ""},
                                {"target_code", ""},
                                {"time", "10:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00"},
                                {"translation", "Caption number " + std::to_string(i) + " of the archived session."},
                                {"mine", i % 2 == 0},
                                {"venue", false}});
        }
        main["history_session_id"] = row["id"];
        main["history_session_title"] = row["title"];
        main["history_session_summary"] = row["summary"];
        main["history_session_captions"] = captions;
    }
    return main;
}

// The shot tool's actions.
Json history_set_rows(const Json& rows, const std::string& search = "") {
    return {{"set", {{"history_rows", rows}, {"history_search_text", search}}}};
}
Json history_key(const std::string& key) { return {{"key", key}}; }
Json history_keys(const std::string& key, int times) {
    Json keys = Json::array();
    for (int i = 0; i < times; ++i) keys.push_back(history_key(key));
    return keys;
}
void history_append(Json& actions, const Json& more) {
    for (const auto& action : more) actions.push_back(action);
}

struct HistoryArea {
    QRectF box;
    double content_height = 0;
    double content_y = 0;
};

// The scrolling area whose path ends with `name` in the shot's scrolls.json.
std::optional<HistoryArea> history_area(const ShotRun& shot, const std::string& name) {
    for (const auto& area : scrolling_areas(shot)) {
        if (area.item == name || area.item.ends_with("/" + name)) return HistoryArea{area.box, area.content_height, area.content_y};
    }
    return std::nullopt;
}

// The texts drawn inside the record list, top to bottom.
std::vector<std::string> history_drawn(const ShotRun& shot, const QRectF& list) {
    struct Drawn {
        double y;
        double x;
        std::string text;
    };
    std::vector<Drawn> drawn;
    for (const auto& entry : shot.json("texts.json")) {
        const QRectF box(entry["x"], entry["y"], entry["w"], entry["h"]);
        if (!list.contains(box.center())) continue;
        drawn.push_back({box.y(), box.x(), entry["text"]});
    }
    std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<std::string> texts;
    for (const auto& d : drawn) texts.push_back(d.text);
    return texts;
}

// Where the list's drawn texts stand in `expected` (the first drawn text's place), when they are
// one unbroken run of it; none otherwise.
std::optional<size_t> history_run_in(const std::vector<std::string>& drawn, const std::vector<std::string>& expected) {
    if (drawn.empty() || drawn.size() > expected.size()) return std::nullopt;
    for (size_t start = 0; start + drawn.size() <= expected.size(); ++start) {
        if (std::equal(drawn.begin(), drawn.end(), expected.begin() + static_cast<std::ptrdiff_t>(start))) return start;
    }
    return std::nullopt;
}

std::string history_joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts) out += (out.empty() ? "" : " | ") + text;
    return out;
}

// The box a key report gives (where the focus lies), as a rectangle.
std::optional<QRectF> history_focus_box(const Json& pressed) {
    const Json& box = pressed["box"];
    if (!box.is_array() || box.size() != 4) return std::nullopt;
    return QRectF(box[0].get<double>(), box[1].get<double>(), box[2].get<double>(), box[3].get<double>());
}

// The focused row lies whole inside the list.
bool history_in_view(const Json& pressed, const QRectF& list) {
    const auto box = history_focus_box(pressed);
    return box && box->top() >= list.top() - 0.5 && box->bottom() <= list.bottom() + 0.5;
}

class HistoryRows : public ShotTool {
protected:
    // The record list's box in the window (it does not move), from a shot of `rows`.
    QRectF list_box(const Json& rows) {
        if (list_box_) return *list_box_;
        const auto shot = run_text(Json{{"main", history_page(rows)}}.dump(), kEnglish);
        EXPECT_TRUE(shot.ended_as_expected);
        const auto area = history_area(shot, "record_list");
        EXPECT_TRUE(area.has_value()) << shot.file("scrolls.json");
        list_box_ = area ? area->box : QRectF();
        return *list_box_;
    }
    // `turns` wheel turns of `dy` over the middle of the list.
    Json wheel(int turns, int dy) {
        const QRectF list = *list_box_;
        Json turned = Json::array();
        for (int i = 0; i < turns; ++i) {
            turned.push_back({{"wheel", {std::round(list.center().x()), std::round(list.center().y()), dy}}});
        }
        return turned;
    }
    // A click on the search field: the keyboard focus in it, as a user starts a walk.
    static Json into_search() { return Json::array({{{"click", "Search history"}}}); }

    ShotRun shoot(const Json& main, const Json& actions) {
        return run_text(Json{{"main", main}, {"actions", actions}}.dump(), kEnglish);
    }

    // The list draws `rows` as one unbroken run from their start (`from_top`) or from anywhere.
    void expect_drawn(const ShotRun& shot, const Json& rows, bool from_top) {
        const auto list = history_area(shot, "record_list");
        ASSERT_TRUE(list.has_value()) << shot.file("scrolls.json");
        const std::vector<std::string> drawn = history_drawn(shot, list->box);
        const std::vector<std::string> expected = history_texts_of(rows);
        const auto run = history_run_in(drawn, expected);
        ASSERT_TRUE(run.has_value()) << "drawn:    " << history_joined(drawn) << "\nexpected: " << history_joined(expected);
        if (from_top) {
            EXPECT_EQ(*run, 0u) << "drawn: " << history_joined(drawn);
        }
        EXPECT_GE(drawn.size(), 12u) << "drawn: " << history_joined(drawn);
    }

    std::optional<QRectF> list_box_;
};

// ---- 1. Every row draws the record at its index ----

// The user's own steps: 40 records, every odd one "beta …"; "beta" typed (the window sets the 20
// results); six wheel turns down and six up; the search cleared (the 40 again). The six newest
// records were not drawn: "beta meeting number 3, 5, 7, 9, 11, 13", then 33, 32, ….
TEST_F(HistoryRows, AClearedSearchDrawsTheNewestRecordsAfterTheResultsWereScrolled) {
    const std::vector<int> all = history_numbers(39, 0);
    const Json rows = history_rows_of(all);
    list_box(rows);
    Json actions = Json::array({history_set_rows(history_rows_of(history_odd(all)), "beta")});
    history_append(actions, wheel(6, -1200));
    history_append(actions, wheel(6, 1200));
    actions.push_back(history_set_rows(rows));
    const auto shot = shoot(history_page(rows), actions);
    ASSERT_TRUE(shot.ended_as_expected);
    expect_drawn(shot, rows, true);
}

// Every change of the rows the window makes (a search, its clear, a deletion, a record that
// arrives, one renamed, the rows replaced), after every way the list was moved before it (the
// wheel down and back, the wheel down only, a walk by Tab and Shift+Tab): the list draws the new
// rows from their start, and after three more turns down still the records at their places.
struct HistoryChange {
    const char* name;
    std::vector<int> before;
    std::vector<int> after;
    std::map<int, std::string> renamed;
};
struct HistoryMove {
    const char* name;
    int down = 0;
    int up = 0;
    int tabs = 0;
    int back_tabs = 0;
};

const std::vector<HistoryChange>& history_changes() {
    static const std::vector<HistoryChange> changes = {
        {"Search", history_numbers(39, 0), history_odd(history_numbers(39, 0)), {}},
        {"Clear", history_odd(history_numbers(39, 0)), history_numbers(39, 0), {}},
        {"Deletion", history_numbers(39, 0), history_without(history_numbers(39, 0), 35), {}},
        {"Arrival", history_numbers(39, 0), history_numbers(40, 0), {}},
        {"Rename", history_numbers(39, 0), history_numbers(39, 0), {{37, "beta meeting renamed"}, {30, "alpha renamed"}}},
        {"Replaced", history_numbers(99, 0), history_numbers(29, 0), {}},
    };
    return changes;
}
const std::vector<HistoryMove>& history_moves() {
    static const std::vector<HistoryMove> moves = {
        {"WheelDownAndBack", 6, 6, 0, 0},
        {"WheelDown", 4, 0, 0, 0},
        {"TabWalk", 0, 0, 25, 10},
    };
    return moves;
}

class HistoryRowChanges : public HistoryRows, public testing::WithParamInterface<std::tuple<size_t, size_t>> {};

TEST_P(HistoryRowChanges, EveryRowDrawsTheRecordAtItsIndex) {
    const HistoryChange& change = history_changes()[std::get<0>(GetParam())];
    const HistoryMove& move = history_moves()[std::get<1>(GetParam())];
    const Json before = history_rows_of(change.before);
    const Json after = history_rows_of(change.after, change.renamed);
    list_box(before);
    Json actions = Json::array();
    if (move.tabs > 0) history_append(actions, into_search());
    history_append(actions, history_keys("Tab", move.tabs));
    history_append(actions, history_keys("Shift+Tab", move.back_tabs));
    history_append(actions, wheel(move.down, -1200));
    history_append(actions, wheel(move.up, 1200));
    actions.push_back(history_set_rows(after));
    const auto changed = shoot(history_page(before), actions);
    ASSERT_TRUE(changed.ended_as_expected);
    // A record focused by the walk keeps the focus and comes into view; the list then shows the
    // records around it. After a deletion the list stays where it was. Otherwise the new list
    // shows from its start.
    const bool deletion = std::string(change.name) == "Deletion";
    expect_drawn(changed, after, move.tabs == 0 && !deletion);
    history_append(actions, wheel(3, -1200));
    const auto scrolled = shoot(history_page(before), actions);
    ASSERT_TRUE(scrolled.ended_as_expected);
    expect_drawn(scrolled, after, false);
    const auto area = history_area(scrolled, "record_list");
    ASSERT_TRUE(area.has_value());
    EXPECT_GT(area->content_y, 200) << "the wheel moved the list";
}

INSTANTIATE_TEST_SUITE_P(History, HistoryRowChanges,
                         testing::Combine(testing::Range<size_t>(0, 6), testing::Range<size_t>(0, 3)),
                         [](const testing::TestParamInfo<HistoryRowChanges::ParamType>& info) {
                             return std::string(history_changes()[std::get<0>(info.param)].name) + "After" +
                                    history_moves()[std::get<1>(info.param)].name;
                         });

// ---- 2. The keyboard focus stays on the record ----

// Tab from the search field to the second record; four wheel turns down take it out of view; the
// next key brings it back into view and acts on it: Return and Space open it once each, Tab goes
// on to the record after it and Shift+Tab to the one before, each in view. The row that held the
// focus went on to another record with the wheel (here the 22nd, "beta meeting number 17"):
// Return opened that one and Tab went on from there.
TEST_F(HistoryRows, TheFocusedRecordKeepsTheFocusWhileTheWheelMovesTheList) {
    const Json rows = history_rows_of(history_numbers(39, 0));
    const QRectF list = list_box(rows);
    Json actions = into_search();
    history_append(actions, history_keys("Tab", 2));
    const auto away = [&](Json& more) { history_append(more, wheel(4, -1200)); };
    away(actions);
    actions.push_back(history_key("Return"));
    away(actions);
    actions.push_back(history_key("Tab"));
    away(actions);
    actions.push_back(history_key("Shift+Tab"));
    away(actions);
    actions.push_back(history_key("Space"));
    away(actions);
    const auto shot = shoot(history_page(rows), actions);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json keys = shot.json("keys.json");
    ASSERT_EQ(keys.size(), 6u) << keys.dump();
    const std::vector<int> record_of_key = {0, 1, 1, 2, 1, 1};
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]["key"].get<std::string>() + " (key " + std::to_string(i) + ")");
        EXPECT_EQ(keys[i]["name"], history_row_name(rows[static_cast<size_t>(record_of_key[i])])) << keys[i].dump();
        EXPECT_TRUE(history_in_view(keys[i], list)) << keys[i].dump();
    }
    EXPECT_EQ(shot.file("calls.log"), "open_history_session(\"s38\")\nopen_history_session(\"s38\")\n");
    // Out of view after the last turns: no row in view shows a focus ring.
    for (const auto& shape : shot.json("shapes.json")) {
        if (shape["shape"] != "ring") continue;
        const QRectF box(shape["x"], shape["y"], shape["w"], shape["h"]);
        EXPECT_FALSE(list.intersects(box)) << shape.dump();
    }
}

// A change of the rows while a record holds the focus (reached by Tab, then the wheel turned):
// the record keeps it where the new rows still hold it (a record arriving above it, its rename,
// another record above it deleted), and the next key acts on it in view; its deletion hands it to
// the next record; where they no longer hold it otherwise (a search without it, the rows
// replaced), the search field has it and Tab goes to the first record.
struct HistoryFocusChange {
    const char* name;
    std::vector<int> before;
    std::vector<int> after;
    std::map<int, std::string> renamed;
    // The record that keeps the focus, or none: the search field has it.
    std::optional<int> kept;
};

const std::vector<HistoryFocusChange>& history_focus_changes() {
    // Six Tabs from the search field focus the sixth record: 34 of 39 … 0.
    static const std::vector<HistoryFocusChange> changes = {
        {"ArrivalAbove", history_numbers(39, 0), history_numbers(41, 0), {}, 34},
        {"Rename", history_numbers(39, 0), history_numbers(39, 0), {{34, "alpha renamed"}}, 34},
        {"ARecordAboveItDeleted", history_numbers(39, 0), history_without(history_numbers(39, 0), 37), {}, 34},
        {"ItsDeletion", history_numbers(39, 0), history_without(history_numbers(39, 0), 34), {}, 33},
        {"SearchWithoutIt", history_numbers(39, 0), history_odd(history_numbers(39, 0)), {}, std::nullopt},
        {"Replaced", history_numbers(39, 0), history_numbers(29, 0), {}, std::nullopt},
    };
    return changes;
}

class HistoryFocusChanges : public HistoryRows, public testing::WithParamInterface<size_t> {};

TEST_P(HistoryFocusChanges, TheFocusStaysOnTheRecordWhereStillListedOrGoesOnAfterItsDeletion) {
    const HistoryFocusChange& change = history_focus_changes()[GetParam()];
    const Json before = history_rows_of(change.before);
    const Json after = history_rows_of(change.after, change.renamed);
    const QRectF list = list_box(before);
    Json actions = into_search();
    history_append(actions, history_keys("Tab", 6));
    history_append(actions, wheel(4, -1200));
    actions.push_back(history_set_rows(after));
    // End moves nothing on a record and only the caret in the field: it tells where the focus is.
    actions.push_back(history_key("End"));
    actions.push_back(history_key("Tab"));
    actions.push_back(history_key("Return"));
    const auto shot = shoot(history_page(before), actions);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json keys = shot.json("keys.json");
    ASSERT_EQ(keys.size(), 9u) << keys.dump();
    EXPECT_EQ(keys[5]["name"], history_row_name(before[5])) << keys[5].dump();
    const auto index_of = [&](int number) {
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i]["id"] == "s" + std::to_string(number)) return i;
        }
        return after.size();
    };
    const Json& end = keys[6];
    const Json& tab = keys[7];
    const Json& ret = keys[8];
    if (change.kept) {
        const size_t kept = index_of(*change.kept);
        ASSERT_LT(kept + 1, after.size());
        EXPECT_EQ(end["name"], history_row_name(after[kept])) << end.dump();
        EXPECT_TRUE(history_in_view(end, list)) << end.dump();
        EXPECT_EQ(tab["name"], history_row_name(after[kept + 1])) << tab.dump();
        EXPECT_EQ(shot.file("calls.log"), "open_history_session(\"" + after[kept + 1]["id"].get<std::string>() + "\")\n");
    } else {
        EXPECT_EQ(end["name"], "Search history") << end.dump();
        EXPECT_EQ(tab["name"], history_row_name(after[0])) << tab.dump();
        EXPECT_EQ(shot.file("calls.log"), "open_history_session(\"" + after[0]["id"].get<std::string>() + "\")\n");
    }
    EXPECT_TRUE(history_in_view(tab, list)) << tab.dump();
    EXPECT_TRUE(history_in_view(ret, list)) << ret.dump();
    expect_drawn(shot, after, false);
}

INSTANTIATE_TEST_SUITE_P(History, HistoryFocusChanges, testing::Range<size_t>(0, 6),
                         [](const testing::TestParamInfo<size_t>& info) { return history_focus_changes()[info.param].name; });

// ---- 3. A deletion keeps the list's place ----

// The top of each record's title drawn inside the list, by record number.
std::map<int, double> history_title_tops(const ShotRun& shot, const QRectF& list) {
    std::map<int, double> tops;
    for (const auto& entry : shot.json("texts.json")) {
        const QRectF box(entry["x"], entry["y"], entry["w"], entry["h"]);
        const std::string text = entry["text"];
        const auto at = text.find(" meeting number ");
        if (at == std::string::npos || !list.contains(box.center())) continue;
        tops[std::stoi(text.substr(at + 16))] = box.y();
    }
    return tops;
}

// The record opened in the detail deleted by its Delete and the dialog's answer (the window then
// replaces the rows without it, clears the opened record and closes the dialog, in that order),
// while the list is scrolled: the list stays where it was, the next record where the deleted one
// stood, and the keyboard focus is on that record (the one before it when the last one went).
// The list showed 39 … 29 from its top with the focus in the search field.
TEST_F(HistoryRows, ADeletionKeepsTheListsPlaceAndGivesTheFocusToTheNextRecord) {
    struct Case {
        const char* name;
        int deleted;
        int notches_down;
        int focused;  // the record that has the focus afterwards
    };
    const Case cases[] = {
        {"a record in the middle", 25, 8, 24},
        {"the first record in view", 30, 6, 29},
        {"the last record", 0, 60, 1},
    };
    const std::vector<int> numbers = history_numbers(39, 0);
    const Json rows = history_rows_of(numbers);
    const QRectF list = list_box(rows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json main = history_page(rows, 39 - c.deleted);
        Json actions = Json::array();
        for (int i = 0; i < c.notches_down; ++i) {
            actions.push_back({{"wheel", {std::round(list.center().x()), std::round(list.center().y()), -120}}});
        }
        const auto before = shoot(main, actions);
        ASSERT_TRUE(before.ended_as_expected);
        const std::map<int, double> shown = history_title_tops(before, list);
        ASSERT_TRUE(shown.contains(c.deleted)) << "the record to delete is in view";
        ASSERT_FALSE(shown.contains(39)) << "the list is scrolled";

        const Json after_rows = history_rows_of(history_without(numbers, c.deleted));
        actions.push_back({{"click", "Delete"}});
        actions.push_back({{"set", {{"history_rows", after_rows},
                                    {"history_session_id", ""},
                                    {"history_session_captions", Json::array()}}}});
        actions.push_back({{"set", {{"delete_record_dialog_open", false}}}});
        // End moves nothing on a record and only the caret in the field: it tells where the focus is.
        actions.push_back(history_key("End"));
        const auto after = shoot(main, actions);
        ASSERT_TRUE(after.ended_as_expected);
        const std::map<int, double> kept = history_title_tops(after, list);
        EXPECT_FALSE(kept.contains(39)) << "the list went back to its start";
        if (c.deleted > 0) {
            // Every record shown above the deleted one stands where it stood; the next one where
            // the deleted one stood.
            for (const auto& [number, top] : shown) {
                if (number <= c.deleted) continue;
                SCOPED_TRACE("record " + std::to_string(number));
                ASSERT_TRUE(kept.contains(number));
                EXPECT_NEAR(kept.at(number), top, 1);
            }
            ASSERT_TRUE(kept.contains(c.deleted - 1));
            EXPECT_NEAR(kept.at(c.deleted - 1), shown.at(c.deleted), 1);
        }
        const Json keys = after.json("keys.json");
        ASSERT_EQ(keys.size(), 1u) << keys.dump();
        const Json focused_row = history_rows_of({c.focused})[0];
        EXPECT_EQ(keys[0]["name"], history_row_name(focused_row)) << keys[0].dump();
        EXPECT_TRUE(history_in_view(keys[0], list)) << keys[0].dump();
    }
}

// ---- The Tab walks and the transcript's keys after a search, its clear and a deletion ----

// Tab from the search field walks every record in the list's order, each whole in view, and goes
// on to the open record's Export; Shift+Tab from there comes back to the last record. Shift+Tab
// from Export (reached from the transcript, where a click puts the focus) walks them backwards to
// the search field, and Tab from there comes back to the first. Then the transcript scrolls by
// its keys. Each over 30 and over 100 records, after a search (the results of a longer list
// that was scrolled), after its clear (the list back after its results were scrolled) and after
// a deletion (one record gone from a list scrolled down).
enum class HistoryBefore { search, clear, deletion };

struct HistoryWalk {
    int count;
    HistoryBefore before;
    bool back;
};

void PrintTo(const HistoryWalk& walk, std::ostream* out) {
    *out << walk.count << (walk.before == HistoryBefore::search ? " after a search" : walk.before == HistoryBefore::clear ? " after its clear" : " after a deletion")
         << (walk.back ? ", Shift+Tab" : ", Tab");
}

class HistoryWalks : public HistoryRows, public testing::WithParamInterface<HistoryWalk> {};

TEST_P(HistoryWalks, TabAndShiftTabWalkEveryRecordInOrderAndTheTranscriptScrollsByItsKeys) {
    const HistoryWalk walk = GetParam();
    const int count = walk.count;
    const bool searched = walk.before == HistoryBefore::search;
    // The list shown first, the changes the window makes, and the list walked.
    std::vector<int> first;
    std::vector<int> walked;
    Json actions = Json::array();
    Json walked_rows;
    switch (walk.before) {
        case HistoryBefore::search: {
            // 2 × count records, the odd ones the results.
            first = history_numbers(2 * count - 1, 0);
            walked = history_odd(first);
            list_box(history_rows_of(first));
            history_append(actions, wheel(6, -1200));
            history_append(actions, wheel(6, 1200));
            walked_rows = history_rows_of(walked);
            actions.push_back(history_set_rows(walked_rows, "beta"));
            break;
        }
        case HistoryBefore::clear: {
            first = history_numbers(count - 1, 0);
            walked = first;
            list_box(history_rows_of(first));
            actions.push_back(history_set_rows(history_rows_of(history_odd(first)), "beta"));
            history_append(actions, wheel(6, -1200));
            history_append(actions, wheel(6, 1200));
            walked_rows = history_rows_of(walked);
            actions.push_back(history_set_rows(walked_rows));
            break;
        }
        case HistoryBefore::deletion: {
            first = history_numbers(count, 0);
            walked = history_without(first, count / 2);
            list_box(history_rows_of(first));
            history_append(actions, wheel(3, -1200));
            walked_rows = history_rows_of(walked);
            actions.push_back(history_set_rows(walked_rows));
            break;
        }
    }
    ASSERT_EQ(walked.size(), static_cast<size_t>(count));
    const QRectF list = *list_box_;
    // The record opened in the detail is the first of the walked list (its id in both lists).
    Json main = history_page(history_rows_of(first));
    const Json detail = history_page(walked_rows, 0);
    for (const char* key : {"history_session_id", "history_session_title", "history_session_summary", "history_session_captions"}) {
        main[key] = detail[key];
    }
    if (walk.back) {
        // Into the transcript, on to Export, then back through the records to the search field.
        actions.push_back({{"click", {std::round(list.right() + 400), std::round(list.center().y() + 100)}}});
        actions.push_back(history_key("Tab"));
        history_append(actions, history_keys("Shift+Tab", count + 1));
        actions.push_back(history_key("Tab"));
    } else {
        history_append(actions, into_search());
        // While a search is shown, its clear button is the stop before the list.
        if (searched) actions.push_back(history_key("Tab"));
        history_append(actions, history_keys("Tab", count + 1));
        actions.push_back(history_key("Shift+Tab"));
    }
    // The transcript by its keys: a click in it, then Page Down twice and Page Up once.
    actions.push_back({{"click", {std::round(list.right() + 400), std::round(list.center().y() + 100)}}});
    history_append(actions, Json::array({history_key("Page Down"), history_key("Page Down"), history_key("Page Up")}));
    const auto shot = shoot(main, actions);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json keys = shot.json("keys.json");
    const size_t first_record_key = walk.back || searched ? 1 : 0;
    const size_t walk_keys = first_record_key + static_cast<size_t>(count) + 2;
    ASSERT_EQ(keys.size(), walk_keys + 3) << keys.dump();
    std::vector<std::string> seen;
    std::vector<std::string> expected;
    if (walk.back) {
        EXPECT_EQ(keys[0]["item"], "export_button") << keys[0].dump();
    } else if (searched) {
        EXPECT_EQ(keys[0]["name"], "Clear search") << keys[0].dump();
    }
    for (int i = 0; i < count; ++i) {
        const Json& pressed = keys[first_record_key + static_cast<size_t>(i)];
        seen.push_back(pressed["name"].is_string() ? pressed["name"].get<std::string>() : "(none)");
        const size_t index = static_cast<size_t>(walk.back ? count - 1 - i : i);
        expected.push_back(history_row_name(walked_rows[index]));
        EXPECT_TRUE(history_in_view(pressed, list)) << "record " << index << " in view: " << pressed.dump();
    }
    EXPECT_EQ(seen, expected);
    const Json& past = keys[first_record_key + static_cast<size_t>(count)];
    const Json& again = keys[first_record_key + static_cast<size_t>(count) + 1];
    if (walk.back) {
        // The stop before the list: the search field's clear button while a search is shown.
        EXPECT_EQ(past["name"], searched ? "Clear search" : "Search history") << past.dump();
        EXPECT_EQ(again["name"], history_row_name(walked_rows[0])) << again.dump();
    } else {
        EXPECT_EQ(past["item"], "export_button") << past.dump();
        EXPECT_EQ(again["name"], history_row_name(walked_rows[static_cast<size_t>(count - 1)])) << again.dump();
    }
    EXPECT_TRUE(history_in_view(again, list)) << again.dump();
    // The transcript moved by Page Down twice and back by Page Up once: one page less 40 px down.
    const auto captions = history_area(shot, "caption_list");
    ASSERT_TRUE(captions.has_value()) << shot.file("scrolls.json");
    EXPECT_NEAR(captions->content_y, captions->box.height() - 40, 1) << shot.file("scrolls.json");
    expect_drawn(shot, walked_rows, false);
}

std::vector<HistoryWalk> history_walks() {
    std::vector<HistoryWalk> walks;
    for (const int count : {30, 100}) {
        for (const auto before : {HistoryBefore::search, HistoryBefore::clear, HistoryBefore::deletion}) {
            for (const bool back : {false, true}) walks.push_back({count, before, back});
        }
    }
    return walks;
}

INSTANTIATE_TEST_SUITE_P(History, HistoryWalks, testing::ValuesIn(history_walks()),
                         [](const testing::TestParamInfo<HistoryWalk>& info) {
                             const HistoryWalk& walk = info.param;
                             return std::to_string(walk.count) +
                                    (walk.before == HistoryBefore::search  ? "AfterASearch"
                                     : walk.before == HistoryBefore::clear ? "AfterItsClear"
                                                                           : "AfterADeletion") +
                                    (walk.back ? "ShiftTab" : "Tab");
                         });

}  // namespace
