// The real window: Main.qml loads offscreen without a warning and matches the table row for
// row; both kinds of window behave alike.
#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include <QMetaObject>
#include <QMetaProperty>
#include <QQmlProperty>
#include <QTimer>
#include <gtest/gtest.h>

#include "orvane/ui/shown_window.hpp"
#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

// Stands in for the application's workspace parser.
std::string workspace_or_empty(const std::string& text) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: "llm-x1" comes back whole, while "nonsense", or a text with "llm-" further in, gives
    // the empty string.
    if (text.rfind("llm-", 0) == 0) return text;
    return {};
}

using test::Backend;

using QmlWindow = test::RealWindowTest;

// Gives the type name that Qt reports for a QML property of each table type. Float and Real share
// "double" because a QML real is stored as one, and a QML var is reported as "QVariant".
const char* qml_type(PropType type) {
    switch (type) {
        case PropType::Bool:
            return "bool";
        case PropType::Int:
            return "int";
        case PropType::Float:
        case PropType::Real:
            return "double";
        case PropType::String:
            return "QString";
        case PropType::Model:
            return "QVariant";
    }
    // Reached only by a value the switch has no case for. A PropType added without a case here
    // gets the empty name, which fails the type check of each valid property that uses it.
    return "";
}

TEST_F(QmlWindow, LoadsWithoutWarnings) {
    // The comparisons with a headless window further down mean something only if the fixture's
    // window is the QML one; otherwise they would compare two windows of the same kind.
    EXPECT_FALSE(window->is_headless());
    // Comparing with an empty list, rather than asking whether there are messages, makes a failure
    // print the warnings themselves.
    EXPECT_EQ(test::QtWarnings::messages(), std::vector<std::string>{});
}

// Checks one direction, from the table to the QML root: a row without a QML property, or with
// another type, fails. The next test checks the other direction, so the two together keep both
// lists equal.
TEST_F(QmlWindow, DeclaresEveryPropertyWithItsType) {
    for (const auto& info : property_table()) {
        SCOPED_TRACE(std::string(info.name));
        QQmlProperty property(root, QString::fromLatin1(info.name.data(), static_cast<qsizetype>(info.name.size())));
        // A missing property ends the whole test at its row, while a wrong type or a read-only
        // property is noted and the loop goes on to the next row.
        ASSERT_TRUE(property.isValid());
        EXPECT_STREQ(property.propertyTypeName(), qml_type(info.type));
        EXPECT_TRUE(property.isWritable());
    }
}

TEST_F(QmlWindow, DeclaresNothingBeyondTheTable) {
    // Properties the root may declare without a row in the table. A name added to Main.qml for
    // wiring alone has to be listed here or among the display bindings, or the test fails with
    // that name.
    std::set<std::string> plumbing = {"facade", "tr_global", "runtime_text_global", "theme_global",
                                      "platform_global"};
// The bindings macro applies the macro it is given to its names, so each of them is turned into a
// string and put in the set. The helper is defined for this one use and undefined right after it.
#define ORVANE_UI_DISPLAY_NAME(name) plumbing.insert(#name);
    ORVANE_MAIN_WINDOW_DISPLAY_BINDINGS(ORVANE_UI_DISPLAY_NAME)
#undef ORVANE_UI_DISPLAY_NAME
    const QMetaObject* meta = root->metaObject();
    // Starting at propertyOffset() skips what the root inherits from its base types, such as the
    // window's own width and title, which the table does not have to name.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const std::string name = meta->property(i).name();
        if (plumbing.count(name) != 0) continue;
        EXPECT_TRUE(find_property(name).has_value()) << name;
    }
}

// The session page reports where its Monitor box and its set-up example button are; the
// headless window has no page, so those values are the real window's own.
bool published_by_the_page(Prop prop) {
    // The comparisons of the two windows skip these eight. Another property that the page itself
    // fills in must be added here, or the tests that go through the whole table will see the
    // windows differ.
    for (Prop reported : {Prop::anchor_x, Prop::anchor_y, Prop::anchor_width, Prop::anchor_height,
                          Prop::setup_example_anchor_x, Prop::setup_example_anchor_y,
                          Prop::setup_example_anchor_width, Prop::setup_example_anchor_height}) {
        if (prop == reported) return true;
    }
    return false;
}

// Compares the whole table in Chinese and then in English on the same pair of windows, so the
// second round also shows that switching the language leaves both with the same values.
TEST_F(QmlWindow, StartsWhereTheHeadlessWindowStarts) {
    auto headless = MainWindow::create_headless();
    for (bool english : {false, true}) {
        ASSERT_TRUE(window->select_ui_translation(english));
        ASSERT_TRUE(headless->select_ui_translation(english));
        for (size_t i = 0; i < property_table().size(); ++i) {
            // The row number is used as the Prop, so the rows of the table have to stand in the
            // order of the enum; the same cast is made in the scripted comparison below.
            const auto prop = static_cast<Prop>(i);
            if (published_by_the_page(prop)) continue;
            SCOPED_TRACE(std::string(property_table()[i].name) + (english ? " (en)" : " (zh)"));
            EXPECT_EQ(test::value_of(*window, prop), test::value_of(*headless, prop))
                << test::describe(test::value_of(*window, prop)) << " vs "
                << test::describe(test::value_of(*headless, prop));
        }
    }
}

TEST_F(QmlWindow, AnApplicationWriteReplacesABinding) {
    // With no write so far, the font follows the platform through its binding, which is the state
    // the write below has to end.
    window->set_windows_platform(true);
    EXPECT_EQ(QQmlProperty::read(root, QStringLiteral("system_font_family")).toString(), QStringLiteral("Segoe UI"));
    window->set_system_font_family("Noto Sans CJK SC");
    // Going away from Windows and back changes what the binding depends on. One that had survived
    // the write would be worked out again here and bring back "Segoe UI".
    window->set_windows_platform(false);
    window->set_windows_platform(true);
    EXPECT_EQ(QQmlProperty::read(root, QStringLiteral("system_font_family")).toString(),
              QStringLiteral("Noto Sans CJK SC"));

    // The same rule for a text that depends on the language: the written status stays Chinese
    // after the switch to English, while translation_output_name, never written here, changes and
    // so proves that the switch took place.
    window->set_status_text("空闲");
    ASSERT_TRUE(window->select_ui_translation(true));
    EXPECT_EQ(window->get_status_text(), "空闲");
    EXPECT_EQ(WindowAccess::text(*window, Prop::translation_output_name), "Detecting output devices");
}

// Each value is written twice and must be reported once. The first write has to differ from the
// window's starting value, or the count would be 0 instead of 1.
TEST_F(QmlWindow, EqualScalarWritesDoNotNotify) {
    test::ChangeRecorder changes(*window);
    window->set_status_text("空闲");
    window->set_status_text("空闲");
    window->set_signed_in(true);
    window->set_signed_in(true);
    window->set_speaker_volume(80);
    window->set_speaker_volume(80);
    // One half is exact both as a float and as a double, so the second write compares equal
    // whichever of the two the property stores.
    window->set_reference_level(0.5f);
    window->set_reference_level(0.5f);
    EXPECT_EQ(changes.count(Prop::status_text), 1u);
    EXPECT_EQ(changes.count(Prop::signed_in), 1u);
    EXPECT_EQ(changes.count(Prop::speaker_volume), 1u);
    EXPECT_EQ(changes.count(Prop::reference_level), 1u);

    // Lists are compared by identity and not by content. The first write notifies, the same object
    // again does not, and a new list with the same single text does, which makes two.
    auto rows = ListModel::of_texts({"a"});
    window->set_history_rows(rows);
    window->set_history_rows(rows);
    window->set_history_rows(ListModel::of_texts({"a"}));
    EXPECT_EQ(changes.count(Prop::history_rows), 2u);
}

TEST_F(QmlWindow, ListsSetFromCppAreSeenByTheUi) {
    auto rows = ListModel::of_texts({"USB Mic", "Headset"});
    window->set_microphones(rows);
    // The cast gives null if the property holds anything but a ListModel, and the assertion on the
    // next line then stops the test before `seen` is used. Equal pointers also show that QML sees
    // the very list that was set, not a copy.
    auto* seen = qobject_cast<ListModel*>(QQmlProperty::read(root, QStringLiteral("microphones")).value<QObject*>());
    ASSERT_EQ(seen, rows.get());
    EXPECT_EQ(seen->rowCount(), 2);
}

// Makes an argument that depends on its position, so that neighbouring arguments of one type
// differ: positions 0, 1 and 2 give true, false, true, or 40, 41, 42, or "text-0", "text-1",
// "text-2". Types other than Bool and Int get the text.
QVariant sample(PropType type, int which) {
    switch (type) {
        case PropType::Bool:
            return which % 2 == 0;
        case PropType::Int:
            return 40 + which;
        default:
            return QStringLiteral("text-%1").arg(which);
    }
}

// Calls each callback as a function of the QML root, by name and with sample arguments, and
// compares what the recorder's handlers noted with the call that was made. The callbacks come from
// callback_table(), so a new row is covered without a change here.
TEST_F(QmlWindow, EveryCallbackFunctionReachesItsHandler) {
    test::CallbackRecorder recorder(*window);
    for (const auto& info : callback_table()) {
        SCOPED_TRACE(std::string(info.name));
        QVariantList arguments;
        QStringList shown;
        for (size_t i = 0; i < info.arguments.size(); ++i) {
            arguments.append(sample(info.arguments[i], static_cast<int>(i)));
            shown.append(arguments.back().toString());
        }
        // Q_ARG keeps only a pointer to the QVariant. The list must therefore be complete before
        // this loop, stay unchanged until the call has returned, and be walked by reference, as
        // pointers to loop copies would dangle.
        std::vector<QGenericArgument> generic;
        for (const auto& argument : arguments) generic.push_back(Q_ARG(QVariant, argument));
        // Fills the list up to the three places that the call below names; an empty
        // QGenericArgument counts as no argument. A callback with more than three arguments would
        // lose the rest here, so it needs this number and the call extended together.
        generic.resize(3);
        QVariant result;
        recorder.raised.clear();
        // The name is passed as a plain C string, so the names in the callback table must end in a
        // null character. QML functions without declared types take and return QVariant, which is
        // why all arguments and the result are wrapped in one.
        ASSERT_TRUE(QMetaObject::invokeMethod(root, info.name.data(), Q_RETURN_ARG(QVariant, result), generic[0],
                                              generic[1], generic[2]));
        // Exactly one entry is expected, as the record was emptied just before the call. A
        // callback taking a Bool and an Int has to leave its name followed by "(true, 41)"; a
        // second call or a changed argument order would show.
        EXPECT_EQ(recorder.raised,
                  std::vector<std::string>{std::string(info.name) + "(" + shown.join(", ").toStdString() + ")"});
    }
}

TEST_F(QmlWindow, TheWorkspaceParserAnswersTheUi) {
    window->on_parse_qwen_workspace_input(workspace_or_empty);
    QVariant result;
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "parse_qwen_workspace_input", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, QStringLiteral("llm-x1"))));
    EXPECT_EQ(result.toString(), QStringLiteral("llm-x1"));
    // `result` still holds "llm-x1" from the first call, so the empty text expected next can only
    // come from this second answer.
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "parse_qwen_workspace_input", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, QStringLiteral("nonsense"))));
    EXPECT_EQ(result.toString(), QString());
}

// Runs the window's public functions one after another on a single window. Each part relies on the
// state left by the one before, so the resets between them matter when a part is moved or added.
TEST_F(QmlWindow, PublicFunctionsAreReachableFromTheUi) {
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "open_account_settings"));
    EXPECT_TRUE(window->get_sign_in_open());
    window->set_sign_in_open(false);
    window->set_signed_in(true);
    // The same function takes the other way once an account is signed in: it opens the settings on
    // tab 3 instead of the sign-in page.
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "open_account_settings"));
    EXPECT_TRUE(window->get_settings_open());
    EXPECT_EQ(WindowAccess::number(*window, Prop::settings_tab), 3);
    window->set_settings_open(false);
    window->set_signed_in(false);

    ASSERT_TRUE(QMetaObject::invokeMethod(root, "toggle_language_side_menu", Q_ARG(QVariant, 1)));
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::language_menu_open));
    EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_picker), 1);
    // The second call with the same side closes the menu again, so this pair covers both halves of
    // the toggle.
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "toggle_language_side_menu", Q_ARG(QVariant, 1)));
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::language_menu_open));
    WindowAccess::set_flag(*window, Prop::qwen_meeting_languages_ready, true);
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "open_language_menu", Q_ARG(QVariant, 2)));
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::language_menu_open));
    EXPECT_EQ(WindowAccess::number(*window, Prop::qwen_route_slot), 2);
    WindowAccess::set_flag(*window, Prop::language_menu_open, false);

    window->set_windows_platform(true);
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "open_hifi_cable_guide", Q_ARG(QVariant, 4)));
    EXPECT_EQ(WindowAccess::number(*window, Prop::hifi_guide_step), 4);

    // Set by hand first, so that the call has something to cancel; with the flag already false the
    // check after it would pass even if the function did nothing.
    window->set_audio_preparation_pending(true);
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "cancel_audio_preparation"));
    EXPECT_FALSE(window->get_audio_preparation_pending());

    window->set_signed_in(true);
    window->set_settings_open(false);
    ASSERT_TRUE(QMetaObject::invokeMethod(root, "start_configuration_guide"));
    EXPECT_TRUE(window->get_configuration_guide_visible());
}

TEST_F(QmlWindow, RunEndsWhenTheWindowCloses) {
    // run() blocks until the window closes, so the close has to be queued beforehand. A timer of 0
    // ms fires only once an event loop is turning, which here is the one inside run().
    QTimer::singleShot(0, root, [this] { QMetaObject::invokeMethod(root, "close"); });
    const auto ran = window->run();
    EXPECT_TRUE(ran) << (ran ? std::string() : ran.error().display());
    EXPECT_FALSE(root->property("visible").toBool());
}

// The shown window gives its picture; once closed it gives none, as its frames have no window
// to be drawn in any more (the threaded render loop would read one back through the swap chain
// the close released).
TEST_F(QmlWindow, TheShownWindowGivesAPictureAndAClosedOneNone) {
    // Both are filled inside the timer's function while run() is turning. `closed` would be empty
    // as well if that function never ran, so the assertion on `shown` has to come before the check
    // on `closed`.
    std::optional<std::string> shown;
    std::optional<std::string> closed;
    QTimer::singleShot(0, root, [&] {
        shown = window_picture_png(*window);
        window->close();
        closed = window_picture_png(*window);
    });
    const auto ran = window->run();
    EXPECT_TRUE(ran) << (ran ? std::string() : ran.error().display());
    ASSERT_TRUE(shown);
    // The eight bytes that begin every PNG file. None of them is zero, so the comparison with the
    // literal covers all eight.
    EXPECT_TRUE(shown->starts_with("\x89PNG\r\n\x1a\n"));
    EXPECT_FALSE(closed);
}

// Writes through QObject::setProperty, past the setters of MainWindow, as a change coming from QML
// would. Only the fall of `translating` from true to false raises the callback; the rise before it
// adds nothing to the record.
TEST_F(QmlWindow, ChangesMadeByTheUiReachTheWindowsReactions) {
    test::CallbackRecorder recorder(*window);
    ASSERT_TRUE(root->setProperty("translating", true));
    ASSERT_TRUE(root->setProperty("translating", false));
    EXPECT_EQ(recorder.raised, std::vector<std::string>{"finalize_history_session()"});
}

// The same script on both windows: every property, the order of the changes and the raised
// callbacks must agree after every step.
TEST_F(QmlWindow, BehavesLikeTheHeadlessWindow) {
    auto headless = MainWindow::create_headless();
    test::CallbackRecorder qml_calls(*window);
    test::CallbackRecorder headless_calls(*headless);
    test::ChangeRecorder qml_changes(*window);
    test::ChangeRecorder headless_changes(*headless);

    // The steps add up: both windows keep their state from one step to the next, so a new or moved
    // step changes where all later ones begin. Signing out, for example, happens while the audio
    // preparation of the step before is still pending. Within a step the order counts too, as
    // where `translating` goes up and down again.
    const std::vector<std::vector<test::Write>> script = {
        {{Prop::windows_platform, true}, {Prop::macos_platform, false}},
        {{Prop::sign_in_required, true}},
        {{Prop::signed_in, true}, {Prop::settings_open, true}, {Prop::settings_tab, 1}},
        {{Prop::voice_list_anchor, 3.0}, {Prop::voice_list_open, true}},
        {{Prop::provider_index, 3}},
        {{Prop::audio_preparation_pending, true}, {Prop::audio_setup_busy, true}},
        {{Prop::signed_in, false}},
        {{Prop::signed_in, true}, {Prop::active_mode, 2}},
        {{Prop::venue_running, true}, {Prop::venue_live_view, true}},
        {{Prop::active_mode, 0}, {Prop::translating, true}, {Prop::translating, false}},
        {{Prop::voice_manager_open, true}, {Prop::reference_page_open, true}, {Prop::voice_manager_open, false}},
        {{Prop::language_menu_picker, 1}, {Prop::direction_index, 1}, {Prop::language_menu_open, true}},
        {{Prop::english_ui, true}, {Prop::monitor_volume_dragging, true}, {Prop::monitor_volume_dragging, false}},
    };
    // Takes the list by value, so that dropping the page's own reports leaves the recorder alone.
    // The order of the rest is kept, since the comparison is about order, and names replace the
    // enum values so that a failure can be read.
    const auto without_page_reports = [](std::vector<Prop> changes) {
        std::erase_if(changes, published_by_the_page);
        std::vector<std::string> names;
        for (Prop prop : changes) names.emplace_back(property_info(prop).name);
        return names;
    };
    for (size_t step = 0; step < script.size(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Emptied before each step, so that a difference is reported at the step that caused it
        // and not again at those after it.
        qml_changes.changes.clear();
        headless_changes.changes.clear();
        qml_calls.raised.clear();
        headless_calls.raised.clear();
        test::apply(*window, script[step]);
        test::apply(*headless, script[step]);
        // Compares whole sequences: the same changes in another order, or one change reported
        // twice, fail even when both windows end with equal values.
        EXPECT_EQ(without_page_reports(qml_changes.changes), without_page_reports(headless_changes.changes));
        EXPECT_EQ(qml_calls.raised, headless_calls.raised);
        EXPECT_EQ(WindowAccess::last_focus(*window), WindowAccess::last_focus(*headless));
        for (size_t i = 0; i < property_table().size(); ++i) {
            const auto prop = static_cast<Prop>(i);
            if (property_table()[i].type == PropType::Model && prop == Prop::transient_rows) continue;
            if (published_by_the_page(prop)) continue;
            SCOPED_TRACE(std::string(property_table()[i].name));
            EXPECT_EQ(test::value_of(*window, prop), test::value_of(*headless, prop));
        }
    }
}

// The indicators the window's functions read agree on both windows over states that matter.
// The indicators the real window computes in QML and the headless window in C++, which must agree.
const std::vector<Prop> kTwinnedIndicators = {
    Prop::session_busy, Prop::session_connecting, Prop::session_failed, Prop::audio_ready,
    Prop::service_access_ready, Prop::start_shortcut_mode, Prop::qwen_language_picker_active,
    Prop::voice_list_doubao, Prop::voice_list_rows, Prop::voice_list_row_names, Prop::voice_list_anchor,
    Prop::device_picker_rows, Prop::device_picker_selected, Prop::shown_caption_rows, Prop::qwen_language_rows,
    Prop::venue_language_rows, Prop::sign_in_page_shown, Prop::language_menu_viewport_height};

// One state of the window per case, each its own test on a fresh pair of windows.
struct TwinState {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores only, as GoogleTest demands.
    const char* name;
    std::vector<test::Write> writes;
    // Values fixed by the table, which catch a mistake made alike in both windows. Left empty, the
    // case checks only that the windows agree.
    std::vector<std::pair<Prop, QVariant>> expect;  // on both windows

    // GoogleTest finds this through the type of its argument and prints the case's name instead of
    // the raw bytes of the struct.
    friend void PrintTo(const TwinState& state, std::ostream* out) { *out << state.name; }
};

// The writes of a case go onto new windows in the order listed. Session states are told from the
// Chinese status texts, so "Connecting" does not count as connecting while "正在连接" does. The voice
// list's anchor follows the index of the provider whose list is shown: 4 for the Qwen voice, 1 for
// the Doubao one. A window height of 20 gives a menu viewport of -10, so the result is not cut off
// at zero.
const std::vector<TwinState> kTwinStates = {
    {"Idle", {}, {{Prop::session_connecting, false}, {Prop::start_shortcut_mode, true}}},
    {"EnglishConnectingIsNotConnecting", {{Prop::status_text, QStringLiteral("Connecting")}},
     {{Prop::session_connecting, false}}},
    {"ChineseConnecting", {{Prop::status_text, QStringLiteral("正在连接")}}, {{Prop::session_connecting, true}}},
    {"PreparingCountsAsConnecting", {{Prop::audio_preparation_pending, true}},
     {{Prop::session_connecting, true}, {Prop::session_busy, true}}},
    {"FailedKeepsTheCaptions", {{Prop::status_text, QStringLiteral("连接失败")}}, {{Prop::session_failed, true}}},
    {"ConfigurationError", {{Prop::status_text, QStringLiteral("配置错误")}}, {{Prop::session_failed, true}}},
    {"VenueConnecting", {{Prop::active_mode, 2}, {Prop::venue_state, 1}, {Prop::status_text, QStringLiteral("正在连接")}},
     {{Prop::session_connecting, true}, {Prop::session_failed, false}}},
    {"VenueFailed", {{Prop::active_mode, 2}, {Prop::venue_state, 5}, {Prop::venue_running, true}},
     {{Prop::session_failed, true}, {Prop::session_busy, true}}},
    {"HistoryPageHasNoShortcut", {{Prop::active_mode, 1}}, {{Prop::start_shortcut_mode, false}}},
    {"HifiRouteIsReadyAudio",
     {{Prop::windows_platform, true}, {Prop::listen_via_meeting_bus, true}, {Prop::translation_output_ready, true}},
     {{Prop::audio_ready, true}}},
    {"MissingCableIsNot",
     {{Prop::windows_platform, true}, {Prop::listen_via_meeting_bus, true}, {Prop::translation_output_ready, true},
      {Prop::hifi_cable_missing, true}},
     {{Prop::audio_ready, false}}},
    {"VenueDevices", {{Prop::active_mode, 2}, {Prop::venue_input_available, true}, {Prop::venue_outputs_valid, true}},
     {{Prop::audio_ready, true}}},
    {"OwnKeyMissing", {{Prop::managed_access, false}}, {{Prop::service_access_ready, false}}},
    {"OwnVenueKey", {{Prop::managed_access, false}, {Prop::active_mode, 2}, {Prop::venue_api_key_configured, true}},
     {{Prop::service_access_ready, true}}},
    {"ServiceUnavailable", {{Prop::managed_service_unavailable, true}}, {{Prop::service_access_ready, false}}},
    {"QwenPickerFlag",
     {{Prop::qwen_meeting_languages_ready, true}, {Prop::qwen_route_menu, true}, {Prop::language_menu_open, true}},
     {{Prop::qwen_language_picker_active, true}}},
    {"QwenPickersNotOffered", {{Prop::qwen_route_menu, true}, {Prop::language_menu_open, true}},
     {{Prop::qwen_language_picker_active, false}}},
    {"VoiceListKinds", {{Prop::provider_index, 3}, {Prop::voice_list_kind, 3}, {Prop::qwen_voice_index, 4}},
     {{Prop::voice_list_doubao, false}, {Prop::voice_list_anchor, 4.0}}},
    {"VoiceListDoubaoKind", {{Prop::provider_index, 3}, {Prop::voice_list_kind, 2}, {Prop::doubao_voice_index, 1}},
     {{Prop::voice_list_doubao, true}, {Prop::voice_list_anchor, 1.0}}},
    {"RoleSixPicker", {{Prop::device_picker_mode, true}, {Prop::device_picker_role, 6}, {Prop::hifi_cable_ready, true}},
     {{Prop::device_picker_selected, 1}}},
    {"ListenSourcePicker", {{Prop::device_picker_for_input, false}, {Prop::listen_source_index, 1}},
     {{Prop::device_picker_selected, 1}}},
    {"OddQwenPicker", {{Prop::qwen_route_slot, 3}}, {}},
    {"ShortWindow", {{Prop::window_height, 20.0}}, {{Prop::language_menu_viewport_height, -10.0}}},
    {"TargetVenueLanguages", {{Prop::language_menu_picker, 1}}, {}},
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TwinnedIndicators : public QmlWindow, public testing::WithParamInterface<TwinState> {};

TEST_P(TwinnedIndicators, AgreeWithTheHeadlessWindow) {
    const TwinState& state = GetParam();
    // The case makes a QML window of its own for the comparison and leaves the fixture's `window`
    // out of it.
    auto real = test::make_window(Backend::qml);
    auto headless = MainWindow::create_headless();
    test::apply(*real, state.writes);
    test::apply(*headless, state.writes);
    for (Prop prop : kTwinnedIndicators) {
        SCOPED_TRACE(std::string(property_info(prop).name));
        EXPECT_EQ(test::value_of(*real, prop), test::value_of(*headless, prop))
            << test::describe(test::value_of(*real, prop)) << " vs " << test::describe(test::value_of(*headless, prop));
    }
    // Checking the real window is enough, because each indicator expected in the table is also in
    // kTwinnedIndicators and was compared with the headless window above. One missing from that
    // list would be checked on this window alone.
    for (const auto& [prop, value] : state.expect) {
        SCOPED_TRACE(std::string(property_info(prop).name));
        EXPECT_EQ(test::value_of(*real, prop), test::comparable(value, property_info(prop).type));
    }
}

// The case's name replaces the running number, so a single case can be picked by a filter ending
// in, for example, "/ShortWindow".
INSTANTIATE_TEST_SUITE_P(States, TwinnedIndicators, testing::ValuesIn(kTwinStates),
                         [](const testing::TestParamInfo<TwinState>& info) { return std::string(info.param.name); });

// The rows the session page shows, over every mode and session state, on both windows: one rule
// decides them, so a test of the model sees what the window shows. A meeting shows its captions
// while it runs and after it failed; a venue page only while its session runs in the live view.
struct ShownRowsState {
    // Used only in the trace of a failure and not as a test name, so spaces and commas are allowed
    // here.
    const char* name;
    std::vector<test::Write> writes;
    // Which of the two lists must be on show, or neither; the test turns it into the property to
    // compare with.
    enum { none, meeting, venue } shown;
};

TEST_F(QmlWindow, TheShownCaptionRowsFollowOneRuleInEveryModeAndSessionState) {
    // A meeting's failure is read from its status text and holds after `translating` has gone
    // false, whereas a stopped one shows nothing. The page matters as well: a running meeting
    // stays on show from the history page, but a failed one does not from the venue page, nor a
    // running venue from the meeting page.
    const std::vector<ShownRowsState> states = {
        {"meeting idle", {}, ShownRowsState::none},
        {"meeting connecting", {{Prop::translating, true}, {Prop::status_text, QStringLiteral("正在连接")}},
         ShownRowsState::meeting},
        {"meeting running", {{Prop::translating, true}, {Prop::status_text, QStringLiteral("会话已开始")}},
         ShownRowsState::meeting},
        {"meeting failed, still ending", {{Prop::translating, true}, {Prop::status_text, QStringLiteral("连接失败")}},
         ShownRowsState::meeting},
        {"meeting failed", {{Prop::status_text, QStringLiteral("连接失败")}}, ShownRowsState::meeting},
        {"meeting configuration error", {{Prop::status_text, QStringLiteral("配置错误")}}, ShownRowsState::meeting},
        {"meeting stopped", {{Prop::status_text, QStringLiteral("已停止")}}, ShownRowsState::none},
        {"meeting failed, seen from the venue page",
         {{Prop::status_text, QStringLiteral("连接失败")}, {Prop::active_mode, 2}}, ShownRowsState::none},
        {"venue idle", {{Prop::active_mode, 2}}, ShownRowsState::none},
        {"venue connecting", {{Prop::active_mode, 2}, {Prop::venue_running, true}, {Prop::venue_state, 1}},
         ShownRowsState::none},
        {"venue running", {{Prop::active_mode, 2}, {Prop::venue_running, true}, {Prop::venue_live_view, true},
                           {Prop::venue_state, 2}},
         ShownRowsState::venue},
        {"venue failed", {{Prop::active_mode, 2}, {Prop::venue_state, 5}}, ShownRowsState::none},
        {"venue failed, still ending", {{Prop::active_mode, 2}, {Prop::venue_running, true}, {Prop::venue_state, 5}},
         ShownRowsState::none},
        {"venue stopped", {{Prop::active_mode, 2}, {Prop::venue_state, 0}}, ShownRowsState::none},
        {"venue running, seen from the meeting page",
         {{Prop::venue_running, true}, {Prop::venue_live_view, true}, {Prop::venue_state, 2}}, ShownRowsState::none},
        {"history page while a meeting runs", {{Prop::translating, true}, {Prop::active_mode, 1}},
         ShownRowsState::meeting},
    };
    // Builds a new list of one row on each call. The text differs between the meeting and the
    // venue, so showing the wrong list cannot pass for the right one.
    const auto rows_of = [](const std::string& text) {
        auto model = ListModel::make({QStringLiteral("original"), QStringLiteral("translation")});
        model->set_rows({{QString::fromStdString(text), QString::fromStdString(text + " translated")}});
        return model;
    };
    for (const ShownRowsState& state : states) {
        SCOPED_TRACE(state.name);
        // New windows for each state, so that nothing written for one state reaches the next.
        auto real = test::make_window(Backend::qml);
        auto headless = MainWindow::create_headless();
        // Both lists are filled in every state, also where nothing may be shown, so an empty
        // result comes from the rule and not from a lack of captions.
        for (MainWindow* each : {real.get(), headless.get()}) {
            WindowAccess::set_model(*each, Prop::chat_rows, rows_of("meeting caption"));
            WindowAccess::set_model(*each, Prop::venue_caption_rows, rows_of("venue caption"));
            test::apply(*each, state.writes);
        }
        const QVariant shown = test::value_of(*real, Prop::shown_caption_rows);
        EXPECT_EQ(shown, test::value_of(*headless, Prop::shown_caption_rows))
            << test::describe(shown) << " vs " << test::describe(test::value_of(*headless, Prop::shown_caption_rows));
        // Picks a property, not a fixed list: its value is read back from the same window and in
        // the same way as the shown rows, which makes the two directly comparable.
        const Prop expected = state.shown == ShownRowsState::meeting ? Prop::chat_rows
                              : state.shown == ShownRowsState::venue ? Prop::venue_caption_rows
                                                                     : Prop::no_rows;
        EXPECT_EQ(shown, test::value_of(*real, expected)) << test::describe(shown);
    }
}

}  // namespace
}  // namespace orvane::ui
