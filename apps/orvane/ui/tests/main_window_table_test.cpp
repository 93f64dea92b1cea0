// The interface table itself: its shape and the rows other code relies on.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "orvane/ui/main_window.hpp"

namespace orvane::ui {
namespace {

// Walks the table up to the first row that is not public, then requires that no public row comes
// after it, so the public rows form one unbroken block at the front. The fixed positions pin the
// order inside that block: a public property added, removed or moved shifts them, and the numbers
// here must change with it.
TEST(MainWindowTable, PublicPropertiesComeFirstInDeclarationOrder) {
    const auto rows = property_table();
    size_t public_count = 0;
    while (public_count < rows.size() && rows[public_count].is_public) ++public_count;
    EXPECT_EQ(public_count, 223u);
    for (size_t i = public_count; i < rows.size(); ++i) EXPECT_FALSE(rows[i].is_public) << rows[i].name;
    EXPECT_EQ(rows.front().name, "start_button_text");
    EXPECT_EQ(rows[23].name, "direction_index");
    EXPECT_EQ(rows[131].name, "english_ui");
    // With 223 public rows this is index 220, and the line below checks index 222, the last of the
    // block.
    EXPECT_EQ(rows[public_count - 3].name, "windows_platform");
    EXPECT_EQ(rows[public_count - 1].name, "unsaved_close_reason_text");
}

TEST(MainWindowTable, NamesAreUniqueAndFoundByName) {
    // One set takes the names of both tables, so a property and a callback may not share a name
    // either.
    std::set<std::string_view> names;
    for (const auto& info : property_table()) EXPECT_TRUE(names.insert(info.name).second) << info.name;
    for (const auto& info : callback_table()) EXPECT_TRUE(names.insert(info.name).second) << info.name;
    EXPECT_EQ(find_property("meeting_language_position"), Prop::meeting_language_position);
    EXPECT_EQ(find_property("no_such_property"), std::nullopt);
    EXPECT_EQ(find_callback("stop_venue_session"), CallbackId::stop_venue_session);
}

TEST(MainWindowTable, PrivatePropertiesHaveNoAccessor) {
    for (const auto& info : property_table()) {
        // Comparing the two conditions checks both directions: a private row with an accessor
        // fails, and so does a public row without one.
        EXPECT_EQ(info.access == Access::N, !info.is_public) << info.name;
    }
}

TEST(MainWindowTable, CallbacksInDeclarationOrderWithTheirSignatures) {
    const auto rows = callback_table();
    // Stops the test on a wrong size, before front() and back() could be called on an empty table.
    ASSERT_EQ(rows.size(), 91u);
    EXPECT_EQ(rows.front().name, "sync_account");
    EXPECT_EQ(rows.back().name, "window_close_requested");

    const auto& parse = callback_info(CallbackId::parse_qwen_workspace_input);
    EXPECT_TRUE(parse.returns_text);
    EXPECT_EQ(parse.arguments, std::vector<PropType>{PropType::String});
    for (const auto& info : rows) {
        if (info.name != "parse_qwen_workspace_input") {
            EXPECT_FALSE(info.returns_text) << info.name;
        }
    }
    EXPECT_EQ(callback_info(CallbackId::set_venue_output_choice).arguments,
              (std::vector<PropType>{PropType::Int, PropType::Int, PropType::Int}));
    EXPECT_EQ(callback_info(CallbackId::select_cloned_voice).arguments,
              (std::vector<PropType>{PropType::Bool, PropType::String}));
}

TEST(MainWindowTable, InvokersExistForExactlyTheApplicationsCallbacks) {
    const std::set<std::string_view> expected = {
        "sync_account",         "refresh_account",       "filter_history",       "open_history_session",
        "load_sign_in_methods", "start_recharge",        "refresh_audio_devices", "save_api_key",
        "select_listen_source", "toggle_translation",    "stop_translation",     "abort_venue_session"};
    // Comparing whole sets reports an invoker that is missing as well as one too many.
    std::set<std::string_view> with_invoker;
    for (const auto& info : callback_table()) {
        if (info.has_invoker) with_invoker.insert(info.name);
    }
    EXPECT_EQ(with_invoker, expected);
}

}  // namespace
}  // namespace orvane::ui
