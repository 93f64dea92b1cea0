// Placement of the language menu when it opens, on both kinds of window.
#include <gtest/gtest.h>

#include <QQmlProperty>

#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

using test::Backend;
using test::Write;

struct MenuCase {
    const char* name;
    std::vector<Write> before;
    int highlight;
    int secondary;  // -1: not checked
    double scroll;
    std::vector<double> list_tops = {};  // the pickers' language_anchor_y; empty: the declared zeros
};

const std::vector<MenuCase>& menu_cases() {
    static const std::vector<MenuCase> cases = {
        {"QwenSlotTakesItsRouteIndex",
         {{Prop::qwen_route_menu, true}, {Prop::qwen_route_slot, 3}},
         4, -1, 0.0},
        {"QwenSlotBeyondTheRouteHighlightsRowZero",
         {{Prop::qwen_route_menu, true}, {Prop::qwen_route_slot, 7}},
         0, -1, 0.0},
        {"QwenRowBelowTheViewportScrollsIntoView",
         {{Prop::qwen_route_menu, true}, {Prop::qwen_route_slot, 0}},
         // the list opens at 730 + 18 in an 880 px window: 120 px high; row 4 spans 160..200 of a
         // visible 120 - 14 = 106
         4, -1, -94.0, {730, 0, 0, 0}},
        {"VenueNegativeIndexHighlightsRowZero",
         {{Prop::venue_language_menu, true}, {Prop::venue_source_language_index, -3}},
         0, -1, 0.0},
        {"VenueRowBelowScrollsItsBottomTo460",
         {{Prop::venue_language_menu, true}, {Prop::language_menu_picker, 1}, {Prop::venue_target_language_index, 15}},
         15, -1, -180.0},
        {"VenueRowInViewDoesNotScroll",
         {{Prop::venue_language_menu, true}, {Prop::venue_source_language_index, 10}},
         10, -1, 0.0},
        {"DirectionModeFirstSideHighlightsTheDirection",
         {{Prop::direction_index, 1}, {Prop::language_menu_picker, 0}},
         1, 0, 0.0},
        {"DirectionModeOtherSideHighlightsTheOtherRow",
         {{Prop::direction_index, 1}, {Prop::language_menu_picker, 1}},
         0, 0, 0.0},
        {"DirectionModeSecondColumnFollowsTheRows",
         {{Prop::direction_index, 1}, {Prop::language_menu_picker, 0}},
         1, 1, 0.0},  // rows [0, 1] installed by the test: the highlight is not row 0's value
        {"LanguageListsFirstSide",
         {{Prop::meeting_language_options_ready, true},
          {Prop::meeting_source_index, 5},
          {Prop::meeting_language_position, 7},
          {Prop::meeting_source_choice, 2},
          {Prop::meeting_target_choice, 3},
          {Prop::language_menu_picker, 0}},
         5, 2, 0.0},
        {"LanguageListsOtherSide",
         {{Prop::meeting_language_options_ready, true},
          {Prop::meeting_source_index, 5},
          {Prop::meeting_language_position, 12},
          {Prop::meeting_source_choice, 2},
          {Prop::meeting_target_choice, 3},
          {Prop::language_menu_picker, 1}},
         // the grouped list's row 12 starts at 715 (its two first rows, the gap, ten rows of two
         // lines): its bottom comes to 520 as the arrow keys would bring it
         12, 3, 520.0 - 715 - 55},
    };
    return cases;
}

class LanguageMenu : public testing::TestWithParam<Backend> {
protected:
    void TearDown() override { EXPECT_EQ(test::QtWarnings::messages(), std::vector<std::string>{}); }
    test::QtWarnings warnings;
};

TEST_P(LanguageMenu, OpeningPlacesTheMenu) {
    for (const auto& c : menu_cases()) {
        SCOPED_TRACE(c.name);
        auto window = test::make_window(GetParam());
        ASSERT_NE(window, nullptr);
        WindowAccess::set_model(*window, Prop::qwen_route_indices, ListModel::of_ints({4, 1, 1, 4}));
        // Twelve languages on each side: the Qwen list is as tall as it gets (420).
        const std::vector<std::string> names(12, "language");
        WindowAccess::set_model(*window, Prop::qwen_source_language_names, ListModel::of_texts(names));
        WindowAccess::set_model(*window, Prop::qwen_target_language_names, ListModel::of_texts(names));
        if (!c.list_tops.empty()) WindowAccess::set_model(*window, Prop::language_anchor_y, ListModel::of_reals(c.list_tops));
        // The grouped list's row tops as its update writes them: the heading, a one-line and a
        // two-line row, the gap before the third row, then rows of two lines.
        std::vector<double> tops = {34, 74, 165};
        while (tops.size() < 13) tops.push_back(tops.back() + 55);
        WindowAccess::set_model(*window, Prop::meeting_language_row_offsets, ListModel::of_reals(tops));
        if (std::string_view(c.name) == "DirectionModeSecondColumnFollowsTheRows") {
            WindowAccess::set_model(*window, Prop::meeting_source_choices, ListModel::of_ints({0, 1}));
        }
        test::apply(*window, c.before);
        WindowAccess::set_real(*window, Prop::language_menu_scroll, -999);
        WindowAccess::set_flag(*window, Prop::language_menu_open, true);
        EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_highlight), c.highlight);
        if (c.secondary >= 0) {
            EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_secondary_highlight), c.secondary);
        }
        EXPECT_DOUBLE_EQ(WindowAccess::real(*window, Prop::language_menu_scroll), c.scroll);
        EXPECT_EQ(WindowAccess::last_focus(*window), FocusTarget::language_menu);
    }
}

// The Qwen list's height follows its rows, the window's height and where its picker sits.
TEST_P(LanguageMenu, TheQwenListFitsItsRowsAndTheWindow) {
    struct Case {
        const char* name;
        int slot;
        int source_rows;
        int target_rows;
        std::vector<double> list_tops;
        double window_height;
        double height;
        double top;  // checked on the real window, where the list's top is a binding
    };
    const std::vector<Case> cases = {
        // 12 x 40 + 14 = 494 and 900 - 318 - 12 = 570: ten rows at most.
        {"TwelveRowsUnderAPickerAt300", 0, 12, 0, {300, 0, 0, 0}, 900, 420, 318},
        {"ThreeRows", 0, 3, 0, {}, 880, 134, 18},
        {"NoRows", 0, 0, 0, {}, 880, 14, 18},
        {"TheWindowsBottomEdgeWins", 2, 20, 0, {0, 0, 200, 0}, 500, 270, 218},
        {"OddPickersListTheTargetRows", 3, 12, 2, {0, 0, 0, 100}, 880, 94, 118},
        {"EvenPickersListTheSourceRows", 2, 12, 2, {0, 0, 0, 100}, 880, 420, 18},
        {"APickerWithoutAnEntryOpensAt18", 3, 0, 12, {300}, 400, 370, 18},
        {"ANegativePickerHasNoEntry", -1, 0, 12, {300, 300, 300, 300}, 400, 370, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = test::make_window(GetParam());
        ASSERT_NE(window, nullptr);
        WindowAccess::set_model(*window, Prop::qwen_source_language_names,
                                ListModel::of_texts(std::vector<std::string>(static_cast<size_t>(c.source_rows), "s")));
        WindowAccess::set_model(*window, Prop::qwen_target_language_names,
                                ListModel::of_texts(std::vector<std::string>(static_cast<size_t>(c.target_rows), "t")));
        if (!c.list_tops.empty()) WindowAccess::set_model(*window, Prop::language_anchor_y, ListModel::of_reals(c.list_tops));
        // The grouped list's row tops as its update writes them: the heading, a one-line and a
        // two-line row, the gap before the third row, then rows of two lines.
        std::vector<double> tops = {34, 74, 165};
        while (tops.size() < 13) tops.push_back(tops.back() + 55);
        WindowAccess::set_model(*window, Prop::meeting_language_row_offsets, ListModel::of_reals(tops));
        WindowAccess::set_real(*window, Prop::window_height, c.window_height);
        WindowAccess::set_number(*window, Prop::qwen_route_slot, c.slot);
        EXPECT_DOUBLE_EQ(WindowAccess::real(*window, Prop::language_menu_viewport_height), c.height);
        if (QObject* root = WindowAccess::ui_root(*window)) {
            EXPECT_DOUBLE_EQ(QQmlProperty::read(root, QStringLiteral("qwen_language_menu_y")).toDouble(), c.top);
        }
    }
}

// A picker that reports a new place moves its open list's bottom edge with it.
TEST_P(LanguageMenu, TheQwenListFollowsItsPicker) {
    auto window = test::make_window(GetParam());
    ASSERT_NE(window, nullptr);
    WindowAccess::set_model(*window, Prop::qwen_source_language_names,
                            ListModel::of_texts(std::vector<std::string>(12, "s")));
    WindowAccess::set_real(*window, Prop::window_height, 880);
    EXPECT_DOUBLE_EQ(WindowAccess::real(*window, Prop::language_menu_viewport_height), 420.0);
    WindowAccess::set_model(*window, Prop::language_anchor_y, ListModel::of_reals({600, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(WindowAccess::real(*window, Prop::language_menu_viewport_height), 880.0 - 618 - 12);
    WindowAccess::set_real(*window, Prop::window_height, 700);
    EXPECT_DOUBLE_EQ(WindowAccess::real(*window, Prop::language_menu_viewport_height), 700.0 - 618 - 12);
}

TEST_P(LanguageMenu, ClosingReturnsTheFocus) {
    auto window = test::make_window(GetParam());
    ASSERT_NE(window, nullptr);
    WindowAccess::set_flag(*window, Prop::language_menu_open, true);
    WindowAccess::set_flag(*window, Prop::language_menu_open, false);
    EXPECT_EQ(WindowAccess::last_focus(*window), FocusTarget::main);
}

TEST_P(LanguageMenu, TheRowsFollowThePicker) {
    auto window = test::make_window(GetParam());
    ASSERT_NE(window, nullptr);
    auto sources = ListModel::of_ints({0, 2});
    auto targets = ListModel::of_ints({1});
    WindowAccess::set_model(*window, Prop::meeting_source_choices, sources);
    WindowAccess::set_model(*window, Prop::meeting_target_choices, targets);
    EXPECT_EQ(WindowAccess::model(*window, Prop::language_menu_rows), sources);
    WindowAccess::set_number(*window, Prop::language_menu_picker, 1);
    EXPECT_EQ(WindowAccess::model(*window, Prop::language_menu_rows), targets);

    window->set_venue_source_language_index(4);
    window->set_venue_target_language_index(9);
    EXPECT_EQ(WindowAccess::number(*window, Prop::venue_language_menu_index), 9);
    WindowAccess::set_number(*window, Prop::language_menu_picker, 0);
    EXPECT_EQ(WindowAccess::number(*window, Prop::venue_language_menu_index), 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, LanguageMenu, testing::Values(Backend::headless, Backend::qml), test::backend_name);

}  // namespace
}  // namespace orvane::ui
