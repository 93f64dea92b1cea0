// The facade over the headless window: initial values, writes, bindings, callbacks.
#include <QStringList>
#include <gtest/gtest.h>

#include "orvane/core/panic.hpp"
#include "orvane/ui/main_window.hpp"
#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

// Stands in for the application's workspace parser.
std::string workspace_id_or_empty(const std::string& text) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "llm-x" comes back whole, while "my-llm-x" gives an empty string.
    if (text.rfind("llm-", 0) == 0) return text;
    return {};
}

using test::CallbackRecorder;
using test::ChangeRecorder;

// What the table declares for a property, in comparable form; invalid for bindings.
QVariant declared(const PropertyInfo& info, bool english) {
    const auto& init = info.initial;
    // The size is passed along because a string_view need not end in a null character.
    auto text = [](std::string_view value) {
        return QStringLiteral("") + QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    };
    // Builds the form in which a list is compared: a header row with the column name, then one
    // single-cell row per value. Values 1 and 2 give [["value"], [1], [2]], and an empty list is
    // the header alone. The explicit QVariant around each row keeps append from splicing the row's
    // cells into the outer list.
    auto list = [](QVariantList rows) {
        QVariantList out{QVariant(QStringList{QStringLiteral("value")})};
        for (auto& row : rows) out.append(QVariant(QVariantList{row}));
        return out;
    };
    switch (init.kind) {
        // A zero initial value carries no type of its own, so the property's type picks the false,
        // 0, 0.0, empty text or header-only list to expect.
        case Initial::Kind::Zero:
            switch (info.type) {
                case PropType::Bool:
                    return false;
                case PropType::Int:
                    return 0;
                // Both floating types are expected as a double, the form in which the window's
                // values are compared here.
                case PropType::Float:
                case PropType::Real:
                    return 0.0;
                case PropType::String:
                    return QStringLiteral("");
                case PropType::Model:
                    return list({});
            }
            return {};
        case Initial::Kind::Bool:
            return init.flag;
        case Initial::Kind::Int:
            return init.number;
        case Initial::Kind::Real:
            return init.real;
        case Initial::Kind::Text:
            // Plain text has one value for both languages, so the language flag is not consulted,
            // unlike in the next case.
            return text(init.text.first);
        case Initial::Kind::UiText:
            // The pair holds the Chinese text first and the English second, the same order the
            // list case below unpacks.
            return text(english ? init.text.second : init.text.first);
        case Initial::Kind::Texts: {
            QVariantList rows;
            for (auto value : init.texts) rows.append(text(value));
            return list(rows);
        }
        case Initial::Kind::UiTexts: {
            QVariantList rows;
            for (const auto& [zh, en] : init.ui_texts) rows.append(text(english ? en : zh));
            return list(rows);
        }
        case Initial::Kind::Bools: {
            QVariantList rows;
            for (bool value : init.bools) rows.append(value);
            return list(rows);
        }
        case Initial::Kind::Numbers: {
            QVariantList rows;
            for (double value : init.numbers) rows.append(value);
            return list(rows);
        }
        // A binding has no fixed value to compare. The invalid variant tells the caller to skip
        // the row.
        case Initial::Kind::Bound:
            return {};
    }
    return {};
}

class HeadlessWindow : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so writes and handlers left on one window do
    // not reach the next test.
    std::shared_ptr<MainWindow> window = MainWindow::create_headless();
};

TEST_F(HeadlessWindow, EveryPropertyStartsAtItsDeclaredValue) {
    for (bool english : {false, true}) {
        // The same window goes through both languages, so the second pass also checks that
        // untouched UI texts follow a later switch.
        ASSERT_TRUE(window->select_ui_translation(english));
        for (size_t i = 0; i < property_table().size(); ++i) {
            // The row index is cast to Prop below, which holds only while the table lists
            // properties in the order of the enum.
            const auto& info = property_table()[i];
            const QVariant expected = declared(info, english);
            if (!expected.isValid()) continue;
            SCOPED_TRACE(std::string(info.name) + (english ? " (en)" : " (zh)"));
            EXPECT_EQ(test::value_of(*window, static_cast<Prop>(i)), expected)
                << test::describe(test::value_of(*window, static_cast<Prop>(i)));
        }
    }
}

TEST_F(HeadlessWindow, DeclaredBindingsHoldAtStart) {
    EXPECT_EQ(window->get_status_text(), "准备就绪");
    EXPECT_EQ(test::value_of(*window, Prop::system_font_family), QStringLiteral("PingFang SC"));
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::session_busy));
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::sign_in_page_shown));
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::anchored_popup_allowed));
    // No session has run: the meeting caption rows are not shown.
    EXPECT_EQ(WindowAccess::model(*window, Prop::shown_caption_rows), WindowAccess::model(*window, Prop::no_rows));
    // These compare the model objects themselves, not their rows: the binding hands on the very
    // list it selects.
    EXPECT_EQ(WindowAccess::model(*window, Prop::language_menu_rows),
              WindowAccess::model(*window, Prop::meeting_source_choices));
    EXPECT_EQ(WindowAccess::model(*window, Prop::voice_list_rows),
              WindowAccess::model(*window, Prop::doubao_voice_options));
    // Until the device lists are first shown the second listen source is selected.
    EXPECT_EQ(WindowAccess::number(*window, Prop::listen_source_index), 1);
    EXPECT_EQ(WindowAccess::model(*window, Prop::listen_sources)->cell(1).toString(), QStringLiteral("系统声音（所有应用）"));
    EXPECT_EQ(WindowAccess::number(*window, Prop::doubao_voice_index), 0);
}

TEST_F(HeadlessWindow, AnApplicationWriteReplacesABinding) {
    // Shows that the binding is live before it is replaced: the font follows the platform flag to
    // its Windows value.
    window->set_windows_platform(true);
    EXPECT_EQ(test::value_of(*window, Prop::system_font_family), QStringLiteral("Segoe UI"));
    window->set_system_font_family("Noto Sans CJK SC");
    // Flipping the flag back would bring "PingFang SC" again if the binding had survived the
    // direct write.
    window->set_windows_platform(false);
    EXPECT_EQ(test::value_of(*window, Prop::system_font_family), QStringLiteral("Noto Sans CJK SC"));

    window->set_status_text("空闲");
    // Switching the language refreshes the declared texts. The written status must stay as it is,
    // while the microphone name, never written, turns English.
    ASSERT_TRUE(window->select_ui_translation(true));
    EXPECT_EQ(window->get_status_text(), "空闲");
    EXPECT_EQ(WindowAccess::text(*window, Prop::microphone_name), "Detecting microphones");
}

TEST_F(HeadlessWindow, EqualScalarWritesDoNotNotify) {
    // The recorder is created before the writes so that it counts the first, real change of each
    // property. Every value written below differs from its initial one, which makes the expected
    // count one and not zero.
    ChangeRecorder changes(*window);
    window->set_status_text("空闲");
    window->set_status_text("空闲");
    window->set_translating(true);
    window->set_translating(true);
    window->set_provider_index(3);
    window->set_provider_index(3);
    // 0.25 has an exact binary form, so widening it from float to double adds no rounding.
    window->set_microphone_level(0.25f);
    window->set_microphone_level(0.25f);
    EXPECT_EQ(changes.count(Prop::status_text), 1u);
    EXPECT_EQ(changes.count(Prop::translating), 1u);
    EXPECT_EQ(changes.count(Prop::provider_index), 1u);
    EXPECT_EQ(changes.count(Prop::microphone_level), 1u);
    EXPECT_FLOAT_EQ(WindowAccess::real(*window, Prop::microphone_level), 0.25);
}

TEST_F(HeadlessWindow, EverySetListNotifiesEvenWhenEqual) {
    ChangeRecorder changes(*window);
    auto first = ListModel::of_texts({"a"});
    window->set_microphones(first);
    // Three writes give two notifications. Lists are compared by identity and not by content:
    // setting the same object again is silent, while a new object with an equal row counts as a
    // change.
    window->set_microphones(first);
    window->set_microphones(ListModel::of_texts({"a"}));
    EXPECT_EQ(changes.count(Prop::microphones), 2u);
}

TEST_F(HeadlessWindow, AListKeepsItsIdentityAndInPlaceEdits) {
    auto targets = ListModel::of_texts({"en", "ja"});
    window->set_venue_target_languages(targets);
    EXPECT_EQ(window->get_venue_target_languages(), targets);
    // Edits row 1, column 0 through the caller's own pointer. The window shares that object, so
    // the new cell shows without another call of the setter.
    targets->set_cell(1, 0, QStringLiteral("ko"));
    EXPECT_EQ(window->get_venue_target_languages()->cell(1).toString(), QStringLiteral("ko"));
}

TEST_F(HeadlessWindow, FloatsRoundTripAsFloats) {
    window->set_venue_input_level(0.1f);
    // 0.1f widened to double is about 0.1000000015, not 0.1, so the expected value must pass
    // through float as well.
    EXPECT_EQ(test::value_of(*window, Prop::venue_input_level), static_cast<double>(0.1f));
}

TEST_F(HeadlessWindow, UiTextListsFollowTheTranslationUntilReplaced) {
    const auto declared_list = WindowAccess::model(*window, Prop::microphones);
    ASSERT_TRUE(window->select_ui_translation(true));
    // A language switch rewrites the cells of the declared list and keeps the object, so a pointer
    // taken earlier stays current.
    EXPECT_EQ(WindowAccess::model(*window, Prop::microphones), declared_list);
    EXPECT_EQ(declared_list->cell(0).toString(), QStringLiteral("Close"));
    window->set_microphones(ListModel::of_texts({"USB"}));
    // Once the application has set its own list, a further switch neither translates it nor brings
    // the declared one back.
    ASSERT_TRUE(window->select_ui_translation(false));
    EXPECT_EQ(WindowAccess::model(*window, Prop::microphones)->cell(0).toString(), QStringLiteral("USB"));
}

// ---- callbacks ----

TEST_F(HeadlessWindow, AnEmptySlotYieldsTheDefault) {
    // With no handler registered, a callback that returns text yields an empty string.
    EXPECT_EQ(WindowAccess::raise(*window, CallbackId::parse_qwen_workspace_input, {QStringLiteral("bad")}),
              QVariant(QString()));
    window->invoke_toggle_translation();  // nothing registered: nothing happens
    EXPECT_FALSE(WindowAccess::has_handler(*window, CallbackId::toggle_translation));
}

TEST_F(HeadlessWindow, InvokersAndUiRaisesReachTheSameHandler) {
    std::vector<std::string> seen;
    window->on_save_api_key([&](int service, std::string key) { seen.push_back(std::to_string(service) + ":" + key); });
    window->invoke_save_api_key(3, "sk-1");
    // The UI route passes loose variants where the invoker takes typed arguments. Both must arrive
    // converted to the handler's int and string.
    WindowAccess::raise(*window, CallbackId::save_api_key, {2, QStringLiteral("sk-2")});
    // Missing arguments from the UI count as defaults.
    WindowAccess::raise(*window, CallbackId::save_api_key, {});
    EXPECT_EQ(seen, (std::vector<std::string>{"3:sk-1", "2:sk-2", "0:"}));

    window->on_parse_qwen_workspace_input(workspace_id_or_empty);
    EXPECT_EQ(WindowAccess::raise(*window, CallbackId::parse_qwen_workspace_input, {QStringLiteral("llm-x")}),
              QVariant(QStringLiteral("llm-x")));
}

// A handler is out of its slot while it runs, so a nested raise of the same callback finds the
// slot empty and returns the default.
TEST_F(HeadlessWindow, ARaiseFromInsideItsOwnHandlerDoesNothing) {
    int depth = 0;
    int calls = 0;
    window->on_toggle_translation([&] {
        ++calls;
        ++depth;
        // If nested raises did run, depth would climb to 3 and calls would read 3 instead of 1.
        // The bound keeps such a failure from recursing without end.
        if (depth < 3) window->invoke_toggle_translation();
        --depth;
    });
    window->invoke_toggle_translation();
    EXPECT_EQ(calls, 1);
    window->invoke_toggle_translation();
    EXPECT_EQ(calls, 2);  // the handler is back in its slot

    // The starting value tells a nested raise that returned empty text from one that was never
    // reached.
    std::string inner = "unset";
    window->on_parse_qwen_workspace_input([&](std::string text) {
        inner = WindowAccess::raise(*window, CallbackId::parse_qwen_workspace_input, {QStringLiteral("again")})
                    .toString()
                    .toStdString();
        return text;
    });
    EXPECT_EQ(WindowAccess::raise(*window, CallbackId::parse_qwen_workspace_input, {QStringLiteral("x")}).toString(),
              QStringLiteral("x"));
    EXPECT_EQ(inner, "");
}

TEST_F(HeadlessWindow, AnotherCallbackMayBeRaisedFromAHandler) {
    std::vector<std::string> order;
    window->on_request_venue_recharge([&] {
        order.push_back("request");
        // Only the running callback's own slot is empty, so a different one runs at once. No
        // events are processed before the check, so both entries must be there when the outer
        // raise returns.
        window->invoke_start_recharge();
    });
    window->on_start_recharge([&] { order.push_back("recharge"); });
    WindowAccess::raise(*window, CallbackId::request_venue_recharge, {});
    EXPECT_EQ(order, (std::vector<std::string>{"request", "recharge"}));
}

TEST_F(HeadlessWindow, RegisteringReplacesTheHandler) {
    std::string who;
    window->on_sync_account([&] { who = "first"; });
    window->on_sync_account([&] { who = "second"; });
    window->invoke_sync_account();
    EXPECT_EQ(who, "second");
}

TEST_F(HeadlessWindow, APanicEndsOnlyThatHandler) {
    int calls = 0;
    window->on_refresh_account([&] {
        ++calls;
        orvane::panic("handler failed");
    });
    // The capture spans only the first call and must begin before it. The second panic below
    // writes to the real stderr.
    testing::internal::CaptureStderr();
    window->invoke_refresh_account();
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("ORVANE_PANIC"), std::string::npos);
    EXPECT_NE(logged.find("handler failed"), std::string::npos);
    window->invoke_refresh_account();
    // The panic does not escape the invoker, and the handler goes back into its slot although it
    // ended by panicking, so the second call reaches it again.
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace orvane::ui
