// The real program on a first start: the onboarding wizard is up, finishing it stores that
// onboarding is done, and the next start goes straight to the main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

using ProgramOnboarding = ProgramFixture;

// One program run that answers `commands` (ending with quit) and ends with status 0.
std::string run_commands(ProgramFixture& fixture, const std::string& commands) {
    const std::string fifo = fixture.control_fifo();
    ProgramRun run({});
    EXPECT_TRUE(run.started());
    EXPECT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << commands;
    }
    const auto status = run.wait_exit(9s);
    EXPECT_TRUE(status && status->success()) << run.err();
    std::filesystem::remove(fifo);
    return run.out();
}

TEST_F(ProgramOnboarding, FirstStartShowsTheWizardAndFinishingIsStored) {
    const auto settings = config / "Orvane" / "settings.toml";
    std::filesystem::remove(settings);

    const std::string first = run_commands(*this,
                                           "print onboarding_visible\nprint onboarding_step\n"
                                           "set onboarding_step 3\ncall finish_onboarding_wizard\n"
                                           "print onboarding_visible\nquit\n");
    EXPECT_NE(first.find("ORVANE_TEST onboarding_visible=true\nORVANE_TEST onboarding_step=0\n"), std::string::npos)
        << first;
    EXPECT_NE(first.find("ORVANE_TEST onboarding_visible=false\n"), std::string::npos) << first;
    EXPECT_NE(read_file(settings).find("onboarding_complete = true\n"), std::string::npos) << read_file(settings);

    const std::string second = run_commands(*this, "print onboarding_visible\nquit\n");
    EXPECT_NE(second.find("ORVANE_TEST onboarding_visible=false\n"), std::string::npos) << second;
}

TEST_F(ProgramOnboarding, LeavingWithoutFinishingShowsTheWizardAgain) {
    const auto settings = config / "Orvane" / "settings.toml";
    std::filesystem::remove(settings);
    (void)run_commands(*this, "set onboarding_step 2\nquit\n");
    const std::string second = run_commands(*this, "print onboarding_visible\nprint onboarding_step\nquit\n");
    EXPECT_NE(second.find("ORVANE_TEST onboarding_visible=true\nORVANE_TEST onboarding_step=0\n"), std::string::npos)
        << second;
}

}  // namespace
}  // namespace orvane
