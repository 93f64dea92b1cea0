// The set-up program against a private sound server: it creates exactly the missing ends of the
// two cables and reports a server it cannot reach.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "orvane/test/build_paths.hpp"
#include "orvane/fakes/pulse_daemon.hpp"

namespace orvane::fakes {
namespace {

struct ExpectedEnd {
    const char* name;
    bool render;
    const char* description;
    const char* hardware_id;
    const char* driver_node;
};

constexpr ExpectedEnd kEnds[] = {
    {"OrvaneVirtualMic", true, "OrvaneVirtualMic (Orvane output)", "VBAudioVACWDM", "orvane-speak-cable"},
    {"OrvaneVirtualMic.capture", false, "OrvaneVirtualMic", "VBAudioVACWDM", "orvane-speak-cable"},
    {"OrvaneMeetingBus", true, "OrvaneMeetingBus", "VBAudioHFVAIO", "orvane-listen-cable"},
    {"OrvaneMeetingBus.capture", false, "OrvaneMeetingBus (Orvane input)", "VBAudioHFVAIO", "orvane-listen-cable"},
};

// Runs orvane-driver-setup, which must end with a clean exit; any other end fails, naming it.
::testing::AssertionResult setup_ran() {
    const auto run = run_command({orvane::build_paths::driver_setup_program});
    if (run.status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "exit status 0 was expected: " << run.ending;
}

void expect_table(const PulseDaemon& daemon) {
    for (const auto& expected : kEnds) {
        SCOPED_TRACE(expected.name);
        const auto end = daemon.end(expected.name);
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->render, expected.render);
        EXPECT_EQ(end->description, expected.description);
        EXPECT_EQ(end->rate, 48000u);
        EXPECT_EQ(end->channels, 2u);
        EXPECT_EQ(end->property("orvane.hardware_id"), expected.hardware_id);
        EXPECT_EQ(end->property("orvane.driver_node"), expected.driver_node);
        if (expected.render) {
            EXPECT_EQ(end->property("device.form_factor"), "speaker");
        }
    }
}

TEST(DriverSetup, CreatesBothCablesOnceInAnEmptyServer) {
    auto daemon = PulseDaemon::start();
    ASSERT_TRUE(daemon) << daemon.error();
    const auto modules_before = (*daemon)->module_count();

    ASSERT_TRUE(setup_ran());
    expect_table(**daemon);
    const auto modules_after = (*daemon)->module_count();
    EXPECT_EQ(modules_after, modules_before + 4);

    ASSERT_TRUE(setup_ran());
    EXPECT_EQ((*daemon)->module_count(), modules_after);
    expect_table(**daemon);
}

TEST(DriverSetup, AddsOnlyTheMissingEnd) {
    auto daemon = PulseDaemon::start();
    ASSERT_TRUE(daemon) << daemon.error();
    ASSERT_TRUE((*daemon)->add_cable(CableSpec::speak()));
    // Only the Listen cable's sink: its capture end is missing.
    ASSERT_TRUE((*daemon)->load_module("module-null-sink", {"sink_name=OrvaneMeetingBus", "rate=48000", "channels=2",
                                                            "sink_properties=\"device.description=OrvaneMeetingBus "
                                                            "device.form_factor=speaker orvane.hardware_id=VBAudioHFVAIO "
                                                            "orvane.driver_node=orvane-listen-cable\""}));
    const auto modules_before = (*daemon)->module_count();

    ASSERT_TRUE(setup_ran());
    EXPECT_EQ((*daemon)->module_count(), modules_before + 1);
    expect_table(**daemon);
}

TEST(DriverSetup, ReportsAnUnreachableServerOnOneLine) {
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/orvane-no-server", 1);
    const auto result = run_command({"/bin/sh", "-c", std::string(orvane::build_paths::driver_setup_program) + " 2>&1"});
    if (saved != nullptr) {
        ::setenv("PULSE_SERVER", previous.c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
    EXPECT_EQ(result.status, 1) << result.ending;
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << result.out;
    EXPECT_EQ(result.out.rfind("orvane-driver-setup: cannot reach the sound server: ", 0), 0u) << result.out;
}

}  // namespace
}  // namespace orvane::fakes
