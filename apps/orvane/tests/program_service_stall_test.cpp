// The translation service stalls mid-session in the real program: the fake takes the speech but
// holds its answers, then sends them. While it stalls the page's notice line says so, in the
// interface language, and the status text carries it; once it answers again the notice goes, the
// session's own status comes back, the held reply is played and the session goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_session_fixture.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

// The stall's notice as the program writes it (the notice line shows it in the interface
// language).
constexpr std::string_view kStalledNotice = "翻译服务暂无响应，正在等待";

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
    // The page draws its notice line, not the status text: the stall is the notice, written in
    // Chinese and drawn in the interface language.
    control("wait notice_text " + std::string(kStalledNotice) + " 30000\nprint notice_text\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST notice_text=")) << run.out();
    EXPECT_EQ(printed(run.out(), "notice_text"), kStalledNotice) << run.out();
    const auto shown = daemon->folder() / "stalled-shown";
    control("dump " + shown.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + shown.string() + "\n")) << run.out() << run.err();
    EXPECT_TRUE(any_contains(shown_texts(shown), stalled_text)) << read_file(shown / "texts.json");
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
    control("print notice_text\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST notice_text=", 2)) << run.out();
    EXPECT_EQ(printed(run.out(), "notice_text"), "") << "the notice goes with the stall";
    const auto answered = daemon->folder() / "stall-over";
    control("dump " + answered.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + answered.string() + "\n")) << run.out() << run.err();
    EXPECT_FALSE(any_contains(shown_texts(answered), stalled_text)) << read_file(answered / "texts.json");

    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
}

// The captions' texts of every session record in `sessions`: their originals, then their
// translations, each joined by line feeds (a speaker's replies in a row fill one caption).
std::pair<std::string, std::string> recorded_captions(const std::filesystem::path& sessions) {
    std::pair<std::string, std::string> texts;
    for (const auto& file : std::filesystem::directory_iterator(sessions)) {
        if (file.path().extension() != ".json") continue;
        const auto record = nlohmann::json::parse(read_file(file.path()), nullptr, false);
        if (!record.is_object() || !record.contains("captions")) continue;
        for (const auto& caption : record.at("captions")) {
            texts.first += caption.value("original", std::string()) + "\n";
            texts.second += caption.value("translation", std::string()) + "\n";
        }
    }
    return texts;
}

// A ten-second stall mid-session, as a user meets it: the service takes the speech and answers
// nothing until the stall ends by itself. The notice comes while it lasts and goes as soon as
// the held replies arrive; the session goes on, and its record holds every caption.
TEST_F(ProgramSessionFixture, ATenSecondStallIsToldWhileItLastsAndTheSessionGoesOn) {
    using Clock = std::chrono::steady_clock;
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(start_session_and_hear_a_reply(run));
    const auto notice_now = [&] {
        const std::size_t before = count_of(run.out(), "ORVANE_TEST notice_text=");
        control("print notice_text\n");
        if (!run.wait_out("ORVANE_TEST notice_text=", before + 1)) return std::string("<no answer>");
        return printed(run.out(), "notice_text");
    };

    ASSERT_TRUE(fake->tell("stall 10000"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE stall ms=10000\n"); }, 30s)) << fake->out();
    const Clock::time_point stall_started = Clock::now();
    speak();
    speak();
    ASSERT_TRUE(test::wait_until([&] { return notice_now() == kStalledNotice; }, 30s))
        << "the stall was never told\n" << run.out() << run.err();
    const auto told_after = Clock::now() - stall_started;
    EXPECT_EQ(fake->out().find("FAKE doubao reply 2\n"), std::string::npos) << "told while the stall lasts";

    // The stall ends by itself: the held replies go out and the notice goes with them.
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao reply 2\n"); }, 60s)) << fake->out();
    const Clock::time_point replied = Clock::now();
    ASSERT_TRUE(test::wait_until([&] { return notice_now().empty(); }, 30s))
        << "the stall's notice stayed\n" << run.out() << run.err();
    const auto gone_after = Clock::now() - replied;
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    std::cout << "stall told after " << duration_cast<milliseconds>(told_after).count() << " ms; notice gone "
              << duration_cast<milliseconds>(gone_after).count() << " ms after the replies' return\n";

    // The session goes on: the next sentence is answered and the session is still the running one.
    const std::size_t replies = count_of(fake->out(), "FAKE doubao reply ");
    speak();
    ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao reply ") > replies; }, 60s))
        << fake->out();
    control("print translating\nprint status_text\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST status_text=")) << run.out();
    EXPECT_EQ(printed(run.out(), "translating"), "true");
    EXPECT_EQ(printed(run.out(), "status_text"), "会话已开始");

    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
    // Every reply the service sent, the held ones too, is in the session's record.
    const std::size_t sent = count_of(fake->out(), "FAKE doubao reply ");
    const auto [originals, translations] = recorded_captions(config / "Orvane" / "sessions");
    for (std::size_t n = 1; n <= sent; ++n) {
        EXPECT_NE(originals.find("fake doubao heard " + std::to_string(n)), std::string::npos) << n << "\n" << originals;
        EXPECT_NE(translations.find("fake doubao says " + std::to_string(n)), std::string::npos) << n << "\n" << translations;
    }
}

}  // namespace
}  // namespace orvane
