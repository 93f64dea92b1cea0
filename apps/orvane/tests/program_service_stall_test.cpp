// The translation service stalls mid-session in the real program: the fake takes the speech but
// holds its answers, then sends them. While it stalls the page's notice line says so, in the
// interface language, and the status text carries it; once it answers again the notice goes, the
// session's own status comes back, the held reply is played and the session goes on. A notice
// that stood before the stall shows again after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "program_mount_support.hpp"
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

// A notice that stood in the session was written over by the stall, and the line was empty once
// the service answered: the record was still not saved, the speaker still gone, and the window
// no longer said so. Each fault is made for real (the records' folder turned read-only, the
// speaker unplugged), then the service stalls; the notice shows again once the held replies come,
// unless the fault was mended while the stall lasted. The parameter: the fault, and whether it is
// mended during the stall.
class ProgramStallOverANotice : public ProgramSessionFixture,
                                public ::testing::WithParamInterface<std::tuple<std::string, bool>> {
protected:
    struct Fault {
        std::string notice;
        std::function<void()> make;
        // Ends the fault; returns once the program has seen it end.
        std::function<void(ProgramRun&)> mend;
    };

    std::filesystem::path sessions() const { return config / "Orvane" / "sessions"; }

    // This run's record as the program sees it (the only one in the folder).
    std::string record_text() const {
        for (const auto& file : std::filesystem::directory_iterator(folder->inside(sessions()))) {
            if (file.path().extension() == ".json") return read_file(file.path());
        }
        return {};
    }

    Fault fault(const std::string& name) {
        if (name == "RecordNotSaved") {
            return {"会话记录暂未保存：文件夹为只读；字幕保留在内存中，会自动重试",
                    [this] {
                        kept_record = record_text();
                        ASSERT_TRUE(folder->set_read_only(true));
                        speak();  // a caption to save
                    },
                    [this](ProgramRun& run) {
                        ASSERT_TRUE(folder->set_read_only(false));
                        // The retry writes what the read-only folder refused.
                        ASSERT_TRUE(test::wait_until([&] { return record_text() != kept_record; }, 30s,
                                                     "the record written again"))
                            << run.err();
                    }};
        }
        return {"译语输出不可用：设备未连接", [this] { ASSERT_TRUE(daemon->remove_cable("FaultSpeakers")); },
                [this](ProgramRun& run) {
                    const std::size_t ready = count_of(run.err(), "ORVANE_OUTPUT_STATE ready=true");
                    ASSERT_TRUE(daemon->add_sink("FaultSpeakers", "Fault Speakers"));
                    ASSERT_TRUE(test::wait_until(
                        [&] { return count_of(run.err(), "ORVANE_OUTPUT_STATE ready=true") > ready; }, 30s,
                        "the speaker open again"))
                        << run.err();
                }};
    }

    // The notice line once it shows `expected` (or after 30 s).
    std::string notice_once(ProgramRun& run, const std::string& expected) {
        const std::size_t answers = count_of(run.out(), "ORVANE_TEST notice_text=");
        control("wait notice_text " + expected + " 30000\nprint notice_text\n");
        if (!run.wait_out("ORVANE_TEST notice_text=", answers + 1)) return "<no answer>";
        return printed(run.out(), "notice_text");
    }

    std::unique_ptr<PrivateMount> folder;
    std::string kept_record;
};

TEST_P(ProgramStallOverANotice, TheNoticeShowsAgainWhenTheServiceAnswersUnlessItsFaultEndedMeanwhile) {
    const auto& [name, mended_meanwhile] = GetParam();
    auto mount = PrivateMount::bound(sessions());
    if (!mount) GTEST_SKIP() << mount.error();
    folder = std::move(*mount);
    const Fault made = fault(name);
    // The translated speech plays on the speaker the user chose, which is then unplugged (the
    // system default would move to another device and lose nothing).
    if (name == "SpeakerLost") {
        std::ofstream(config / "Orvane" / "settings.toml", std::ios::app) << "listen_output = \"uid:FaultSpeakers\"\n";
    }
    ProgramRun run({}, folder->launcher());
    ASSERT_NO_FATAL_FAILURE(start_session_and_hear_a_reply(run));
    ASSERT_NO_FATAL_FAILURE(made.make());
    ASSERT_EQ(notice_once(run, made.notice), made.notice) << run.err();

    ASSERT_TRUE(fake->tell("stall 600000"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE stall ms=600000\n"); }, 30s)) << fake->out();
    const std::size_t held = count_of(fake->out(), "FAKE doubao held ");
    speak();
    speak();
    ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao held ") >= held + 2; }, 30s))
        << fake->out();
    ASSERT_EQ(notice_once(run, std::string(kStalledNotice)), kStalledNotice) << run.err();
    if (mended_meanwhile) {
        ASSERT_NO_FATAL_FAILURE(made.mend(run));
        control("print notice_text\n");
        ASSERT_TRUE(run.wait_out("ORVANE_TEST notice_text=", 3)) << run.out();
        EXPECT_EQ(printed(run.out(), "notice_text"), kStalledNotice) << "the stall still holds the line";
    }

    const std::size_t replies = count_of(fake->out(), "FAKE doubao reply ");
    ASSERT_TRUE(fake->tell("stall 0"));
    ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao reply ") > replies; }, 30s))
        << fake->out();
    // The replies may reach the window before the engine has marked the stall over.
    ASSERT_TRUE(test::wait_until(
        [&] { return run.err().find("ORVANE_ENGINE service_stalled=false direction=Speak\n") != std::string::npos; },
        30s))
        << run.err();
    const std::string expected = mended_meanwhile ? std::string() : made.notice;
    EXPECT_EQ(notice_once(run, expected), expected) << run.err();

    control(press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(30s));
}

INSTANTIATE_TEST_SUITE_P(Faults, ProgramStallOverANotice,
                         ::testing::Combine(::testing::Values(std::string("RecordNotSaved"), std::string("SpeakerLost")), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) ? "MendedMeanwhile" : "Standing");
                         });

}  // namespace
}  // namespace orvane
