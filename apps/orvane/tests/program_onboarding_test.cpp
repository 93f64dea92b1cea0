// The real program on a first start: the onboarding wizard is up, going through it by its buttons
// and finishing it stores that onboarding is done, and the next start goes straight to the main
// window.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fake_services_program.hpp"
#include "program_run_support.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

// Signed in through the fake services: the sign-in page covers the wizard of a user who has
// not signed in yet.
struct ProgramOnboarding : ProgramFixture {
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(start_fakes_signed_in(fake, daemon->folder(), "onboarding-refresh-token"));
    }
    void TearDown() override {
        test::FakeServicesProgram::forget_for_programs();
        ProgramFixture::TearDown();
    }

    std::optional<test::FakeServicesProgram> fake;
};

// One program run that answers `commands` (ending with quit), refuses none of its steps, lets
// none of its waits run out and ends with status 0.
std::string run_onboarding_commands(ProgramFixture& fixture, const std::string& commands) {
    const std::string fifo = fixture.control_fifo();
    ProgramRun run({});
    EXPECT_TRUE(run.started());
    EXPECT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    EXPECT_EQ(orvane::test::send_to_fifo(fifo, commands, std::chrono::seconds(60)), "");
    run.expect_end(60s);
    std::filesystem::remove(fifo);
    // Every step was taken and every wait held.
    EXPECT_EQ(run.out().find("ORVANE_TEST error"), std::string::npos) << run.out();
    EXPECT_EQ(run.out().find("ORVANE_TEST timeout"), std::string::npos) << run.out();
    return run.out();
}

TEST_F(ProgramOnboarding, FirstStartShowsTheWizardAndFinishingIsStored) {
    const auto settings = config / "Orvane" / "settings.toml";
    std::filesystem::remove(settings);

    // Through the wizard by its buttons; the daemon's cables are there, so the device step lets
    // Continue through.
    const std::string first = run_onboarding_commands(*this, "wait signed_in true 30000\nprint onboarding_visible\nprint onboarding_step\n" +
                                                      press("Get started") + "wait onboarding_step 1 10000\n" +
                                                      press("Continue") + "wait onboarding_step 2 10000\n" +
                                                      "wait virtual_devices_missing false 20000\n" + press("Continue") +
                                                      "wait onboarding_step 3 10000\n" + press("Start using Orvane") +
                                                      "wait onboarding_visible false 10000\n"
                                                      "print onboarding_visible\nquit\n");
    EXPECT_NE(first.find("ORVANE_TEST onboarding_visible=true\nORVANE_TEST onboarding_step=0\n"), std::string::npos)
        << first;
    EXPECT_NE(first.find("ORVANE_TEST onboarding_visible=false\n"), std::string::npos) << first;
    EXPECT_NE(read_file(settings).find("onboarding_complete = true\n"), std::string::npos) << read_file(settings);

    const std::string second = run_onboarding_commands(*this, "print onboarding_visible\nquit\n");
    EXPECT_NE(second.find("ORVANE_TEST onboarding_visible=false\n"), std::string::npos) << second;
}

TEST_F(ProgramOnboarding, LeavingWithoutFinishingShowsTheWizardAgain) {
    const auto settings = config / "Orvane" / "settings.toml";
    std::filesystem::remove(settings);
    (void)run_onboarding_commands(*this, "wait signed_in true 30000\n" + press("Get started") + "wait onboarding_step 1 10000\n" + press("Continue") +
                                  "wait onboarding_step 2 10000\nquit\n");
    const std::string second = run_onboarding_commands(*this, "print onboarding_visible\nprint onboarding_step\nquit\n");
    EXPECT_NE(second.find("ORVANE_TEST onboarding_visible=true\nORVANE_TEST onboarding_step=0\n"), std::string::npos)
        << second;
}

// A click on a set-up row's action ("Open microphone settings" of the permissions step) gives it
// the keyboard focus as Tab does: its focus ring shows after the click.
TEST_F(ProgramOnboarding, AClickOnARowsActionShowsItsFocusRing) {
    std::filesystem::remove(config / "Orvane" / "settings.toml");
    const auto folder = daemon->folder() / "after-click";
    const std::string out = run_onboarding_commands(
        *this, "wait signed_in true 30000\n" + press("Get started") + "wait onboarding_step 1 10000\n" +
                   press("Open microphone settings") + "dump " + folder.string() +
                   "\nquit\n");
    const auto shapes = nlohmann::json::parse(read_file(folder / "shapes.json"));
    const bool ring = std::any_of(shapes.begin(), shapes.end(), [](const nlohmann::json& shape) {
        const std::string item = shape.at("item");
        return shape.at("shape") == "ring" && item.ends_with("action/background/focus_ring");
    });
    EXPECT_TRUE(ring) << "no focus ring on the microphone row's action after the click: " << shapes.dump();
    const auto focus = nlohmann::json::parse(read_file(folder / "focus.json"));
    EXPECT_EQ(focus.value("name", ""), "Open microphone settings") << focus.dump();
}

}  // namespace
}  // namespace orvane
