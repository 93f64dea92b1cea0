// The program tests' harness itself: how a program ended is part of every test that started it.
// A stand-in (orvane-fake-program) answers the control channel as the program does and ends at
// quit as it is told; the failures the harness reports are caught, so this suite stays green.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "orvane/test/build_paths.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

struct ProgramEnding : ProgramFixture {
    // Starts the stand-in that ends at quit as `ending` says, through the fixture's control
    // channel, as a test starts the program.
    void start_stand_in(const std::string& ending) {
        control_fifo();
        last_run.emplace(OtherProgram(orvane::build_paths::fake_program), std::vector<std::string>{"--at-quit", ending});
        ASSERT_TRUE(last_run->started());
        ASSERT_TRUE(last_run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << last_run->err();
    }

    // The messages of the failures `step` reported, caught instead of failing this test.
    template <class Step>
    static std::vector<std::string> failures_of(const Step& step) {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter spy(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            step();
        }
        std::vector<std::string> messages;
        for (int i = 0; i < results.size(); ++i) messages.emplace_back(results.GetTestPartResult(i).message());
        return messages;
    }
};

bool message_says(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct BadEndingAtQuit {
    const char* ending;
    const char* reason;
};

// Each bad ending at quit fails the test that quit the program, with one failure that names
// why, the command line and the tail of the program's standard error.
TEST_F(ProgramEnding, EachBadEndingAtQuitFailsTheTest) {
    const BadEndingAtQuit cases[] = {
        {"exit-23", "ended with exit status 23 where exit status 0 was expected"},
        {"abort", "ended with signal 6 (SIGABRT) where exit status 0 was expected"},
        {"hang", "did not end within "},
    };
    // The hang's bound is short here; a real test's stays generous for loaded machines.
    quit_bound = 2s;
    for (const BadEndingAtQuit& bad : cases) {
        SCOPED_TRACE(bad.ending);
        ASSERT_NO_FATAL_FAILURE(start_stand_in(bad.ending));
        const auto failures = failures_of([&] { quit_last_run(); });
        ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
        const std::string& message = failures.front();
        EXPECT_TRUE(message_says(message, bad.reason)) << message;
        EXPECT_TRUE(message_says(message, std::string(orvane::build_paths::fake_program) + " --at-quit " + bad.ending))
            << message;
        EXPECT_TRUE(message_says(message, std::string("orvane-fake-program: quit read, ending: ") + bad.ending)) << message;
        EXPECT_TRUE(last_run->ended()) << "the program is not left running: " << last_run->how_it_ended();
        last_run.reset();
    }
}

// A clean exit at quit passes; so does the status a test makes the program end with on purpose,
// while a clean exit where that status was expected fails.
TEST_F(ProgramEnding, TheExpectedEndingPasses) {
    ASSERT_NO_FATAL_FAILURE(start_stand_in("clean"));
    EXPECT_EQ(failures_of([&] { quit_last_run(); }), std::vector<std::string>{});

    ASSERT_NO_FATAL_FAILURE(start_stand_in("exit-23"));
    EXPECT_EQ(failures_of([&] { quit_last_run(platform::ExitStatus::exited(23)); }), std::vector<std::string>{});

    ASSERT_NO_FATAL_FAILURE(start_stand_in("clean"));
    const auto failures = failures_of([&] { quit_last_run(platform::ExitStatus::exited(23)); });
    ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
    EXPECT_TRUE(message_says(failures.front(), "ended with exit status 0 where exit status 23 was expected"))
        << failures.front();
}

// A run whose end the test never checks fails the test: one left running (it is killed), and
// one that ended by itself without anyone looking.
TEST_F(ProgramEnding, ARunLetGoOfUncheckedFailsTheTest) {
    ASSERT_NO_FATAL_FAILURE(start_stand_in("hang"));
    auto failures = failures_of([&] { last_run.reset(); });
    ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
    EXPECT_TRUE(message_says(failures.front(), "still ran when the test let go of it (killed then: signal 9 (SIGKILL))"))
        << failures.front();

    ASSERT_NO_FATAL_FAILURE(start_stand_in("abort"));
    control->send("quit\n");
    ASSERT_TRUE(test::wait_until([&] { return last_run->ended(); }, 30s)) << last_run->how_it_ended();
    failures = failures_of([&] { last_run.reset(); });
    ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
    EXPECT_TRUE(message_says(failures.front(), "ended with signal 6 (SIGABRT) and the test never checked its end"))
        << failures.front();
}

// A program that ended before the test asked it to quit (a crash while the test ran) fails the
// test once, at the quit, instead of a wait for a reader that never comes.
TEST_F(ProgramEnding, AnEndBeforeTheQuitFailsTheTestOnce) {
    ASSERT_NO_FATAL_FAILURE(start_stand_in("exit-23"));
    control->send("quit\n");
    ASSERT_TRUE(test::wait_until([&] { return last_run->ended(); }, 30s)) << last_run->how_it_ended();
    const auto failures = failures_of([&] { quit_last_run(); });
    ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
    EXPECT_TRUE(message_says(failures.front(), "ended before the test asked it to quit (the program ended: exit status 23)"))
        << failures.front();
    EXPECT_TRUE(message_says(failures.front(), "orvane-fake-program: quit read, ending: exit-23")) << failures.front();
}

// kill() ends a program that still runs, as a crash would: that passes. A program that ended
// on its own before it (a crash the test did not make) fails the test, naming that end; a kill
// that comes after a clean exit of its own is no kill either.
TEST_F(ProgramEnding, AnEndOfItsOwnBeforeTheKillFailsTheTest) {
    ASSERT_NO_FATAL_FAILURE(start_stand_in("hang"));
    EXPECT_EQ(failures_of([&] { last_run->kill(); }), std::vector<std::string>{});
    last_run.reset();

    const BadEndingAtQuit cases[] = {
        {"abort", "ended on its own (signal 6 (SIGABRT)) before the test killed it"},
        {"exit-23", "ended on its own (exit status 23) before the test killed it"},
        {"clean", "ended on its own (exit status 0) before the test killed it"},
    };
    for (const BadEndingAtQuit& early : cases) {
        SCOPED_TRACE(early.ending);
        ASSERT_NO_FATAL_FAILURE(start_stand_in(early.ending));
        control->send("quit\n");
        ASSERT_TRUE(test::wait_until([&] { return last_run->ended(); }, 30s)) << last_run->how_it_ended();
        const auto failures = failures_of([&] { last_run->kill(); });
        ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
        EXPECT_TRUE(message_says(failures.front(), early.reason)) << failures.front();
        EXPECT_TRUE(message_says(failures.front(), std::string(orvane::build_paths::fake_program) + " --at-quit " +
                                                       early.ending))
            << failures.front();
        EXPECT_TRUE(message_says(failures.front(), std::string("orvane-fake-program: quit read, ending: ") +
                                                       early.ending))
            << failures.front();
        last_run.reset();
    }
}

}  // namespace
}  // namespace orvane
