// The session page's middle: the caption list's stable row model, the badges' language labels
// and the window's two watchers for the ready content, on both kinds of window.
#include <string>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "caption_row_model.hpp"
#include "orvane/api/language_pair.hpp"
#include "orvane/ui/language_lists.hpp"
#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

using test::Backend;

// ---- The caption row model ----

struct Caption {
    // Both texts are borrowed pointers, here always to string literals, and `captions` decodes
    // them as UTF-8.
    bool mine;
    const char* original;
    const char* translation;
};

// A rows model as the application publishes it (its own role order, an extra role).
std::shared_ptr<ListModel> captions(const std::vector<Caption>& rows) {
    // The order of the names fixes the column numbers: original 0, translation 1, time 2, mine 3.
    // Cells pushed below, and later calls to `append` and `set_cell`, have to follow it.
    auto model = ListModel::make({QStringLiteral("original"), QStringLiteral("translation"), QStringLiteral("time"),
                                  QStringLiteral("mine")});
    std::vector<ListModel::Row> cells;
    for (const auto& row : rows) {
        // The time is the same in every row, so two lists built from equal captions are equal cell
        // by cell and the time can't cause a change of its own.
        cells.push_back({QString::fromUtf8(row.original), QString::fromUtf8(row.translation), QStringLiteral("10:00"),
                         row.mine});
    }
    model->set_rows(std::move(cells));
    return model;
}

// What a view hears of the model.
struct ModelEvents {
    // The lambdas capture `this` and the connections have no context object, so they last as long
    // as the model does. The recorder has to stay at its address, and no signal may arrive after
    // it is gone; the tests declare it after the model.
    explicit ModelEvents(CaptionRowModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            log.push_back(range("insert", first, last));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            log.push_back(range("remove", first, last));
        });
        // The signal's list of changed roles is left out, which Qt permits for trailing arguments.
        // The log therefore tells which rows changed, not which cells.
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& top, const QModelIndex& bottom) {
                             log.push_back(range("change", top.row(), bottom.row()));
                         });
        // A reset is logged although no test expects one: a model that rebuilt all its rows would
        // end with the right content but fail on this entry.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { log.push_back("reset"); });
    }
    // Both ends are inclusive, as in Qt's signals: "insert 1-1" is one row at index 1, "remove
    // 1-2" is two rows.
    static std::string range(const char* what, int first, int last) {
        return std::string(what) + " " + std::to_string(first) + "-" + std::to_string(last);
    }
    std::vector<std::string> log;
};

// Flattens each row to one string, so {true, "a", "A"} reads "me:a/A". An invalid QVariant
// converts to false and to an empty string, so a row without any of the roles reads "them:/".
std::vector<std::string> shown(const CaptionRowModel& model) {
    std::vector<std::string> rows;
    for (int i = 0; i < model.count(); ++i) {
        const QModelIndex index = model.index(i);
        rows.push_back((model.data(index, CaptionRowModel::mine_role).toBool() ? "me:" : "them:") +
                       model.data(index, CaptionRowModel::original_role).toString().toStdString() + "/" +
                       model.data(index, CaptionRowModel::translation_role).toString().toStdString());
    }
    return rows;
}

TEST(CaptionRowModel, ANewerModelChangesOnlyWhatDiffers) {
    struct Case {
        const char* name;
        std::vector<Caption> before;
        std::vector<Caption> after;
        std::vector<std::string> events;
    };
    // The events must match in number and order. In the neighbours case rows 0 and 1 differ and
    // row 2 doesn't, so one "change 0-1" is expected rather than two single changes; where a row
    // changes and another is added, the change comes first.
    const std::vector<Case> cases = {
        {"a caption appended", {{true, "a", "A"}}, {{true, "a", "A"}, {false, "b", ""}}, {"insert 1-1"}},
        {"the last translation grows",
         {{true, "a", "A"}, {false, "b", "B"}},
         {{true, "a", "A"}, {false, "b", "B c"}},
         {"change 1-1"}},
        {"two neighbours change, one stays",
         {{true, "a", ""}, {true, "b", ""}, {true, "c", "C"}},
         {{true, "a", "A"}, {true, "b", "B"}, {true, "c", "C"}},
         {"change 0-1"}},
        {"rows dropped at the end",
         {{true, "a", "A"}, {false, "b", "B"}, {false, "c", ""}},
         {{true, "a", "A"}},
         {"remove 1-2"}},
        {"a change and an append",
         {{true, "a", ""}},
         {{true, "a", "A"}, {false, "b", ""}},
         {"change 0-0", "insert 1-1"}},
        {"the same rows again", {{true, "a", "A"}}, {{true, "a", "A"}}, {}},
        {"everything gone", {{true, "a", "A"}}, {}, {"remove 0-0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionRowModel model;
        auto first = captions(c.before);
        model.set_source(first.get());
        // Connected after the first source is set, so the initial fill stays out of the log.
        ModelEvents events(model);
        // A separate list object while the first is still alive: unchanged rows can be recognised
        // by their content, not by the identity of the list.
        auto second = captions(c.after);
        model.set_source(second.get());
        EXPECT_EQ(events.log, c.events);
        // The signals alone don't prove the content. A model that has seen just the second list
        // serves as the reference for the one that was updated.
        CaptionRowModel fresh;
        fresh.set_source(second.get());
        EXPECT_EQ(shown(model), shown(fresh));
    }
}

TEST(CaptionRowModel, FollowsChangesInsideTheSameModel) {
    auto rows = captions({{true, "a", ""}});
    CaptionRowModel model;
    model.set_source(rows.get());
    ModelEvents events(model);
    // One cell per column, in the order set by `captions`: original, translation, time, mine.
    rows->append({QStringLiteral("b"), QString(), QString(), false});
    // Column 1 is the translation, so row 0 goes from "me:a/" to "me:a/A".
    rows->set_cell(0, 1, QStringLiteral("A"));
    EXPECT_EQ(shown(model), (std::vector<std::string>{"me:a/A", "them:b/"}));
    // Edits to a live list are passed on one by one as they happen, so here the insert precedes
    // the change.
    EXPECT_EQ(events.log, (std::vector<std::string>{"insert 1-1", "change 0-0"}));
}

TEST(CaptionRowModel, NoSourceOrMissingRolesReadAsEmpty) {
    CaptionRowModel model;
    EXPECT_EQ(model.count(), 0);
    // This list has a row but none of the caption roles. The row still counts and reads as blank
    // instead of being dropped.
    auto plain = ListModel::of_texts({"only text"});
    model.set_source(plain.get());
    EXPECT_EQ(shown(model), (std::vector<std::string>{"them:/"}));
    model.set_source(nullptr);
    EXPECT_EQ(model.count(), 0);
}

TEST(CaptionRowModel, ASourceThatGoesAwayLeavesNoRows) {
    CaptionRowModel model;
    {
        // `rows` is the sole shared owner, and the row model is handed a bare pointer, so the end
        // of this block releases the list.
        auto rows = captions({{true, "a", "A"}, {false, "b", "B"}});
        model.set_source(rows.get());
        // Shows that the rows were there, so that the zero below comes from the list's deletion.
        EXPECT_EQ(model.count(), 2);
    }
    // The last owner's release deletes the list later, when the loop next runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.source(), nullptr);
}

TEST(CaptionRowModel, RolesAreTheCaptionRecord) {
    CaptionRowModel model;
    // Read with no source set: the role names don't depend on a list being attached.
    const auto names = model.roleNames();
    EXPECT_EQ(names.value(CaptionRowModel::mine_role), QByteArrayLiteral("mine"));
    EXPECT_EQ(names.value(CaptionRowModel::original_role), QByteArrayLiteral("original"));
    EXPECT_EQ(names.value(CaptionRowModel::translation_role), QByteArrayLiteral("translation"));
}

// ---- The badges' labels ----

TEST(CaptionLabels, TheMeetingLanguagesAreNamedByTheirCodesInUpperCase) {
    struct Case {
        const char* name;
        ProviderKind service;
        const char* source;
        const char* target;
        const char* source_label;
        const char* target_label;
    };
    for (const auto& c : std::vector<Case>{{"Doubao", ProviderKind::DoubaoAst, "zh", "en", "ZH", "EN"},
                                           {"OpenAI", ProviderKind::OpenAiTranslate, "fr", "ja", "FR", "JA"},
                                           {"Qwen", ProviderKind::QwenLiveTranslate, "fr", "en", "FR", "EN"}}) {
        SCOPED_TRACE(c.name);
        auto window = MainWindow::create_headless();
        // The pair is dereferenced below, so an unresolved one has to stop the test here. ASSERT
        // leaves the whole test, and the remaining cases are then not run.
        const auto pair = resolve_language_pair(c.source, c.target);
        ASSERT_TRUE(pair);
        apply_meeting_language_lists(*window, c.service, false, *pair);
        EXPECT_EQ(WindowAccess::text(*window, Prop::meeting_source_label), c.source_label);
        EXPECT_EQ(WindowAccess::text(*window, Prop::meeting_target_label), c.target_label);
    }
}

// ---- The window's watchers ----

class ReadyWatchers : public test::WindowTest {};

TEST_P(ReadyWatchers, ClosingTheVoiceListCountsForTheReadyContentsField) {
    // `count` is the expected number of closings reported to the ready content, and
    // `focus_to_main` tells whether the focus must end on the main target. Origins 3 and 4 count
    // while the settings are closed; origin 3 with the settings open does neither, and origin 2
    // moves the focus instead.
    struct Case {
        const char* name;
        int origin;
        bool settings_open;
        int count;
        bool focus_to_main;
    };
    for (const auto& c : std::vector<Case>{{"meeting voice field", 3, false, 1, false},
                                           {"venue voice field", 4, false, 1, false},
                                           {"opened in the settings", 3, true, 0, false},
                                           {"opened from the toolbar", 2, false, 0, true}}) {
        SCOPED_TRACE(c.name);
        // Replaces the fixture's window, so each case starts with its own close count and focus.
        window = test::make_window(GetParam());
        window->set_settings_open(c.settings_open);
        WindowAccess::set_number(*window, Prop::voice_list_origin, c.origin);
        WindowAccess::set_flag(*window, Prop::voice_list_open, true);
        // Opening must have moved the focus to the list first; otherwise the focus check after
        // closing would say nothing about the closing.
        ASSERT_EQ(WindowAccess::last_focus(*window), FocusTarget::voice_list);
        WindowAccess::set_flag(*window, Prop::voice_list_open, false);
        EXPECT_EQ(WindowAccess::number(*window, Prop::voice_list_close_count), c.count);
        // Compared as a truth value, so a case with false also fails if the focus does go to main.
        EXPECT_EQ(WindowAccess::last_focus(*window) == FocusTarget::main, c.focus_to_main);
    }
    // Each closing counts once more.
    window = test::make_window(GetParam());
    WindowAccess::set_number(*window, Prop::voice_list_origin, 3);
    // Two full open and close rounds give 2, so the count adds up and opening adds nothing to it.
    for (int i = 0; i < 2; ++i) {
        WindowAccess::set_flag(*window, Prop::voice_list_open, true);
        WindowAccess::set_flag(*window, Prop::voice_list_open, false);
    }
    EXPECT_EQ(WindowAccess::number(*window, Prop::voice_list_close_count), 2);
}

TEST_P(ReadyWatchers, TheSetupExampleAnchorsClearWhenTheExampleIsNoLongerAllowed) {
    const std::vector<Prop> anchors = {Prop::setup_example_anchor_x, Prop::setup_example_anchor_y,
                                       Prop::setup_example_anchor_width, Prop::setup_example_anchor_height};
    window->set_windows_platform(true);
    double value = 10;
    // The anchors become 20, 30, 40 and 50. All differ from zero, so the zeros expected later
    // prove that each one was cleared.
    for (Prop prop : anchors) WindowAccess::set_real(*window, prop, value += 10);
    WindowAccess::set_flag(*window, Prop::meeting_setup_example_open, true);
    // Still allowed: the example stays open.
    window->set_macos_platform(true);
    // Turned off after the macOS flag is turned on, so the test doesn't itself pass through a
    // state with both flags off.
    window->set_windows_platform(false);
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::meeting_setup_example_open));
    // Venue mode takes the example and its card away.
    window->set_active_mode(2);
    for (Prop prop : anchors) EXPECT_EQ(WindowAccess::real(*window, prop), 0) << property_info(prop).name;
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::meeting_setup_example_open));
}

// Runs every ReadyWatchers test once per backend, which holds the headless and the QML window to
// the same behaviour.
INSTANTIATE_TEST_SUITE_P(Backends, ReadyWatchers, testing::Values(Backend::headless, Backend::qml),
                         test::backend_name);

}  // namespace
}  // namespace orvane::ui
