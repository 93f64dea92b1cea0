// The translation service stalls mid-session in the real program: the fake takes the speech but
// holds its answers until the test has seen the stall shown, then sends them. While it stalls
// the status line says so; once it answers again the session's own status comes back and the
// held reply is played.
#include <gtest/gtest.h>

#include <string>

#include "program_session_fixture.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

TEST_F(ProgramSessionFixture, AStalledServiceShowsInTheStatusLineUntilItAnswersAgain) {
    const auto recording_file = daemon->folder() / "virtual-mic.f32";
    auto recording = daemon->record("OrvaneVirtualMic.capture", recording_file);
    ASSERT_TRUE(recording) << recording.error();

    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(start_session_and_hear_a_reply(run));
    // A service that answers is no stall.
    control("print status_text\nprint english_ui\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST status_text=会话已开始\n")) << run.out();
    ASSERT_TRUE(run.wait_out("ORVANE_TEST english_ui=")) << run.out();
    // The stall text is in the interface language.
    const std::string stalled_text = run.out().find("ORVANE_TEST english_ui=true\n") != std::string::npos
                                         ? "The translation service is not responding; waiting"
                                         : "翻译服务暂无响应，正在等待";

    // A stall far longer than the test needs, ended by the test once it has seen what it
    // checks: however slow the machine, the stall lasts through those checks.
    ASSERT_TRUE(fake->tell("stall 600000"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE stall ms=600000\n"); }, 30s)) << fake->out();
    speak();
    speak();
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao held 2\n"); }, 30s)) << fake->out();
    control("wait status_text " + stalled_text + " 30000\nprint status_text\nprint translating\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST translating=")) << run.out();
    EXPECT_NE(run.out().find("ORVANE_TEST status_text=" + stalled_text + "\n"), std::string::npos) << run.out();
    EXPECT_NE(run.out().find("ORVANE_TEST translating=true\n"), std::string::npos) << run.out();
    // The engine marks the stall before the window hears of it, but standard error is read apart
    // from standard output: wait for that mark too.
    EXPECT_TRUE(test::wait_until(
        [&] { return run.err().find("ORVANE_ENGINE service_stalled=true direction=Speak\n") != std::string::npos; },
        30s))
        << run.err();
    EXPECT_EQ(fake->out().find("FAKE doubao reply 2\n"), std::string::npos) << "shown while the stall lasts";

    // The service answers again: the held reply goes out, the status line is the session's.
    ASSERT_TRUE(fake->tell("stall 0"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao reply 2\n"); }, 30s)) << fake->out();
    control("wait status_text 会话已开始 30000\nprint status_text\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST status_text=会话已开始\n", 2)) << run.out() << run.err();
    // The reply that ends the stall may reach the window before the engine has marked the stall
    // over: wait for that mark.
    EXPECT_TRUE(test::wait_until(
        [&] { return run.err().find("ORVANE_ENGINE service_stalled=false direction=Speak\n") != std::string::npos; },
        30s))
        << run.err();

    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
}

}  // namespace
}  // namespace orvane
