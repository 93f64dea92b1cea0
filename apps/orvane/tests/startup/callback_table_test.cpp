// The callbacks start-up registers, in order and at their steps, and the shared phone format.
#include "startup/callback_table.hpp"

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "window_access.hpp"

namespace orvane {
namespace {

using ui::MainWindow;

TEST(StartupCallbackTable, EveryRowIsAWindowCallbackOnceInStageOrder) {
    const auto table = startup_callback_table();
    // A fixed count makes adding or removing a row a deliberate change. It also ensures that
    // front() and back() below have a row to read.
    ASSERT_EQ(table.size(), 53U);
    std::set<ui::CallbackId> seen;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        // The name is written in the table and also known to the window for that id; the two must
        // agree.
        EXPECT_EQ(ui::callback_info(table[i].id).name, table[i].name);
        // insert reports false for an id that is already in the set, so a callback listed twice
        // fails here.
        EXPECT_TRUE(seen.insert(table[i].id).second);
        if (i > 0) {
            // Equal stages are fine because several rows can share one; a row may only not go back
            // to an earlier stage.
            EXPECT_LE(table[i - 1].stage, table[i].stage);
        }
    }
    EXPECT_EQ(table.front().name, "open_microphone_privacy_settings");
    EXPECT_EQ(table.back().name, "finish_configuration_guide");
}

// A window that records each registration as it happens, in stage order.
TEST(StartupCallbackTable, RegistrationsFollowTheTableAtTheirStages) {
    const auto window = MainWindow::create_headless();
    StartupCallbacks callbacks;
    for (const StartupCallback& row : startup_callback_table()) {
        // The id is copied into the lambda because it runs later, in register_stage, when this
        // loop's `row` is gone.
        callbacks.provide(row.id, [id = row.id](MainWindow& w) {
            ui::WindowAccess::set_handler(w, id, [](const QVariantList&) { return QVariant(); });
        });
    }
    std::vector<std::pair<CallbackStage, std::string>> recorded;
    callbacks.set_observer([&](const StartupCallback& row) {
        // The observer is told about a row after its handler has been set, so the handler must
        // already be there.
        EXPECT_TRUE(ui::WindowAccess::has_handler(*window, row.id)) << row.name;
        recorded.emplace_back(row.stage, std::string(row.name));
    });
    // Stages are run in the order of kCallbackStages; the recorded rows can match the table only
    // if that order agrees with the table's.
    for (const CallbackStage stage : kCallbackStages) callbacks.register_stage(*window, stage);

    // Checked before the loop, so that indexing the table by recorded position stays within its 53
    // rows.
    ASSERT_EQ(recorded.size(), 53U);
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(recorded[i].first, startup_callback_table()[i].stage);
        EXPECT_EQ(recorded[i].second, startup_callback_table()[i].name);
    }
}

TEST(StartupCallbackTable, MissingHandlersLeaveTheirSlotsEmpty) {
    const auto window = MainWindow::create_headless();
    StartupCallbacks callbacks;
    // The only handler provided. Rows without one are skipped silently: no registration, no call
    // to the observer and no error.
    callbacks.provide(ui::CallbackId::open_usage_page, [](MainWindow& w) { w.on_open_usage_page([] {}); });
    int registered = 0;
    callbacks.set_observer([&](const StartupCallback&) { ++registered; });
    // open_usage_page belongs to a later stage, so this stage registers nothing, although a
    // handler for it has been provided.
    callbacks.register_stage(*window, CallbackStage::DeviceTimersStarted);
    EXPECT_EQ(registered, 0);
    callbacks.register_stage(*window, CallbackStage::LateTimersStarted);
    EXPECT_EQ(registered, 1);
    EXPECT_TRUE(ui::WindowAccess::has_handler(*window, ui::CallbackId::open_usage_page));
    EXPECT_FALSE(ui::WindowAccess::has_handler(*window, ui::CallbackId::toggle_translation));
}

TEST(PhoneNumber, CountryCodeAndSeparators) {
    struct Case {
        const char* number;
        const char* country;
        const char* formatted;
    };
    // Spaces and hyphens are dropped, and an empty country code means +86. A code without a plus
    // gets one, so " 1 " with 5551234 gives +15551234. A number that brings its own plus ignores
    // the country given: +44 stays despite +86. An empty number yields the code alone.
    const Case cases[] = {
        {"138 0013-8000", "", "+8613800138000"},
        {"5551234", " 1 ", "+15551234"},
        {"+44 20-7946", "+86", "+44207946"},
        {"  13800138000  ", "+852", "+85213800138000"},
        {"", "", "+86"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(format_phone_number(c.number, c.country), c.formatted);
    }
}

}  // namespace
}  // namespace orvane
