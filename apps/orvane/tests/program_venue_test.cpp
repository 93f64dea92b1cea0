// A venue session in the real program: a private PulseAudio daemon with the cables of
// orvane-driver-setup, a hall microphone fed with a spoken sentence and a hall speaker; the fake
// services on 127.0.0.1; a stored login and a personal Doubao key. The test opens the venue page
// by the rail, starts and stops the session by the Start/Stop button (English interface), and
// reads what the page shows: the service's translation arrives as caption rows while the page's red notice
// line stays empty, during the session and after Stop. The hall microphone unplugged keeps its
// name in the input list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "orvane/core/utf8.hpp"
#include "orvane/engine/transcript_export.hpp"
#include "orvane/engine/venue_captions.hpp"
#include "orvane/test/build_paths.hpp"
#include "program_session_fixture.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

// An output after the first: its speaker and its target language.
struct ExtraOutput {
    std::string sink;
    std::string language = "en";
};

struct ProgramVenue : ProgramWithFakes {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        const auto setup = std::filesystem::path(orvane::build_paths::orvane_program).parent_path() / "orvane-driver-setup";
        const auto installed = fakes::run_command({setup.string()});
        ASSERT_EQ(installed.status, 0) << installed.ending;
        ASSERT_TRUE(daemon->add_sink("HallSpeakers", "Hall Speakers"));
        ASSERT_EQ(daemon->pactl({"set-default-sink", "HallSpeakers"}).status, 0);
        ASSERT_TRUE(daemon->add_microphone("HallMic", "Hall Mic"));

        config = use_program_environment(daemon->folder(), "venue-doubao-key");
        store_venue_service("doubao");
        // 1.5 s of speech: the fake answers each full second of sound, so this is one reply.
        ASSERT_NO_FATAL_FAILURE(start_fakes("venue-refresh-token", "欢迎各位来到今天的发布会，我们先介绍新产品。"));
    }

    // The settings: personal keys, the hall's devices and `service` as the venue's service;
    // `extra_outputs`, when given, the speakers and languages of the outputs after the first.
    void store_venue_service(const std::string& service, const std::vector<ExtraOutput>& extra_outputs = {}) {
        std::string outputs;
        for (const ExtraOutput& extra : extra_outputs) {
            outputs += "[[venue.additional_outputs]]\noutput = \"uid:" + extra.sink + "\"\ntarget_language = \"" +
                       extra.language + "\"\n";
        }
        std::ofstream(config / "Orvane" / "settings.toml") << "provider = \"doubao\"\n"
                                                              "access_mode = \"personal_key\"\n"
                                                              "access_mode_user_selected = true\n"
                                                              "listen_source = \"off\"\n"
                                                              "onboarding_complete = true\n"
                                                              "[venue]\n"
                                                              "input = \"uid:HallMic.capture\"\n"
                                                              "output = \"uid:HallSpeakers\"\n"
                                                              "provider = \"" + service + "\"\n"
                                                              "source_language = \"zh\"\n"
                                                              "target_language = \"en\"\n"
                                                           << (extra_outputs.empty() ? std::string()
                                                                                   : "multi_output = true\n" + outputs);
    }

    // Signed in, the rail's "Venue interpretation" pressed, and the page ready to start.
    void open_venue_page(ProgramRun& run) {
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        control("wait signed_in true 30000\n" + press("Venue interpretation") +
                "wait active_mode 2 10000\nwait venue_can_start true 30000\nprint venue_can_start\n");
        ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_can_start=true\n")) << run.out() << run.err();
    }

    // The page's start pressed (`label` names it); returns once `outputs` sessions of
    // `service` have started, whatever their target languages.
    void start_venue_session(ProgramRun& run, std::size_t outputs = 1,
                             const std::string& label = "Start interpretation", const std::string& service = "doubao") {
        const std::string running = "ORVANE_TEST venue_state=2\n";
        const std::string start = "FAKE " + service + " start ";
        const std::size_t before = count_of(run.out(), running);
        const std::size_t started = count_of(fake->out(), start);
        control(press(label) + "wait venue_state 2 30000\nprint venue_state\n");
        ASSERT_TRUE(run.wait_out(running, before + 1)) << run.out() << run.err();
        ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), start) >= started + outputs; }, 60s))
            << fake->out() << run.err();
    }

    // Quits the program, whose end must be a clean one with no refused step.
    void quit_cleanly(ProgramRun& run) {
        control("quit\n");
        ASSERT_TRUE(run.expect_end(60s));
        EXPECT_EQ(run.out().find("ORVANE_TEST error"), std::string::npos) << run.out();
    }

    // The value the next print of `name` answers, once it has come.
    std::optional<std::string> printed(ProgramRun& run, const std::string& name) {
        return print_next(run, [this](const std::string& text) { control(text); }, name);
    }
};

TEST_F(ProgramVenue, TheTranslationIsShownAsCaptionsAndTheNoticeLineStaysEmpty) {
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(open_venue_page(run));
    EXPECT_EQ(printed(run, "venue_notice_text"), std::string()) << "nothing blocks the start";

    control(press("Start interpretation") + "wait venue_state 2 30000\nprint venue_state\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_state=2\n")) << run.out() << run.err();
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target=en\n"); }, 60s))
        << fake->out() << run.err();
    EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "HallMic", speech.string()}).status, 0);
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao reply 1\n"); }, 60s)) << fake->out()
                                                                                         << run.err();

    // The reply's texts reach the caption rows the page shows while the session runs.
    std::string rows;
    ASSERT_TRUE(test::wait_until(
        [&] {
            rows = printed(run, "venue_caption_rows").value_or("");
            return rows.find("\"original\":\"fake doubao heard 1\"") != std::string::npos &&
                   rows.find("\"translation\":\"fake doubao says 1\"") != std::string::npos;
        },
        30s))
        << rows << run.err();
    EXPECT_EQ(printed(run, "venue_running"), "true");
    EXPECT_EQ(printed(run, "venue_live_view"), "true");
    EXPECT_EQ(printed(run, "venue_notice_text"), std::string()) << "the translation is no notice";

    // The refresh that allows the next start after the stop is the one that wrote the notice line.
    control(press("Stop") + "wait venue_can_start true 20000\nprint venue_running\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_running=false\n")) << run.out() << run.err();
    EXPECT_EQ(printed(run, "venue_notice_text"), std::string()) << "a normal stop leaves the notice line empty";
    quit_cleanly(run);
}

// A venue service that stalls mid-session (the fake takes the hall's speech and holds its
// answers) is told on the page's notice line while it lasts, in the interface language, and the
// notice goes once the service answers again; the session runs on.
TEST_F(ProgramVenue, AStalledServiceIsTheNoticeLineUntilItAnswersAgain) {
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(open_venue_page(run));
    ASSERT_NO_FATAL_FAILURE(start_venue_session(run));

    // A stall far longer than the test needs, ended by the test once it has seen what it checks.
    ASSERT_TRUE(fake->tell("stall 600000"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE stall ms=600000\n"); }, 30s)) << fake->out();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "HallMic", speech.string()}).status, 0);
    }
    ASSERT_TRUE(test::wait_until([&] { return printed(run, "venue_notice_text") == "翻译服务暂无响应，正在等待"; }, 30s))
        << run.out() << run.err();
    const auto shown = daemon->folder() / "venue-stalled";
    control("dump " + shown.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + shown.string() + "\n")) << run.out() << run.err();
    EXPECT_TRUE(any_contains(shown_texts(shown), "The translation service is not responding; waiting"))
        << read_file(shown / "texts.json");
    EXPECT_EQ(printed(run, "venue_running"), "true");

    ASSERT_TRUE(fake->tell("stall 0"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao reply 1\n"); }, 30s)) << fake->out();
    ASSERT_TRUE(test::wait_until([&] { return printed(run, "venue_notice_text") == std::string(); }, 30s))
        << "the stall's notice stayed\n" << run.out() << run.err();
    EXPECT_EQ(printed(run, "venue_running"), "true") << "the session runs on";

    control(press("Stop") + "wait venue_can_start true 20000\nprint venue_running\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_running=false\n")) << run.out() << run.err();
    EXPECT_EQ(printed(run, "venue_notice_text"), std::string());
    quit_cleanly(run);
}

// One hall's speaker unplugged mid-session stopped every output, as it must, but the page said
// "Couldn't connect to" the service with "Check service and key", and "venue speaker 2
// interrupted" in English in the Chinese window too. It names the speaker by its number and
// name and says what to do, in the interface language; the notice stays when the speaker is
// back, and the next start takes it down.
TEST_F(ProgramVenue, AnUnpluggedSpeakerIsToldByItsNumberAndNameNotAsAFailedConnection) {
    ASSERT_TRUE(daemon->add_sink("HallAnnex", "Hall Annex"));
    store_venue_service("doubao", {{"HallAnnex"}});
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(open_venue_page(run));
    ASSERT_NO_FATAL_FAILURE(start_venue_session(run, 2));

    ASSERT_TRUE(daemon->remove_cable("HallAnnex"));
    const std::string notice = "会场第2路扬声器（Hall Annex）已断开，口译已停止；请接回或另选扬声器后重新开始";
    ASSERT_TRUE(test::wait_until([&] { return printed(run, "venue_notice_text") == notice; }, 30s))
        << run.out() << run.err();
    EXPECT_EQ(printed(run, "venue_state"), "5") << "every output stops";
    const auto english = daemon->folder() / "speaker-gone-en";
    const auto chinese = daemon->folder() / "speaker-gone-zh";
    control("dump " + english.string() + "\n" + switch_language_to(false) + "dump " + chinese.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + chinese.string() + "\n")) << run.out() << run.err();
    expect_shown_texts(english,
                       {"An audio device was disconnected",
                        "Venue speaker 2 (Hall Annex) was disconnected and interpretation stopped. Reconnect it or "
                        "choose another speaker, then start again.",
                        "Device disconnected"},
                       {"Couldn't connect", "Check service and key", "venue speaker 2 interrupted", "会场"});
    expect_shown_texts(chinese, {"音频设备已断开", notice, "设备已断开"},
                       {"无法连接到", "检查服务与密钥", "venue speaker", "Venue speaker"});

    // The speaker back: the session is still the one that failed, and the page still says why
    // and what to do, until the next start.
    control(switch_language_to(true));
    ASSERT_TRUE(daemon->add_sink("HallAnnex", "Hall Annex"));
    control("wait venue_can_start true 30000\nprint venue_can_start\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_can_start=true\n", 2)) << run.out() << run.err();
    EXPECT_EQ(printed(run, "venue_notice_text"), notice);
    ASSERT_NO_FATAL_FAILURE(start_venue_session(run, 2, "Start again"));
    EXPECT_EQ(printed(run, "venue_notice_text"), std::string());
    const auto again = daemon->folder() / "speaker-back";
    control("dump " + again.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + again.string() + "\n")) << run.out() << run.err();
    expect_shown_texts(again, {}, {"disconnected", "An audio device"});

    control(press("Stop") + "wait venue_can_start true 20000\nprint venue_running\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_running=false\n")) << run.out() << run.err();
    quit_cleanly(run);
}

// Start pressed a moment after a hall's speaker was unplugged, before the page's device list
// showed it gone, reached the start's own device check: the Chinese window said "连接失败" and
// "无法连接到 豆包同声传译" with "检查服务与密钥" (the Translation settings) and "selected venue
// speaker is unavailable" in English. It names the output and its speaker, says what to do, in
// the interface language; Retry is offered once the speaker is back, and starts again.
TEST_F(ProgramVenue, AStartRefusedByTheDeviceCheckNamesTheSpeakerAndRetriesOnceItIsBack) {
    ASSERT_TRUE(daemon->add_sink("HallAnnex", "Hall Annex"));
    store_venue_service("doubao", {{"HallAnnex"}});
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(open_venue_page(run));

    // The press must come before the page's next device listing (every 2 s) sees the speaker
    // gone; one that comes after finds Start disabled, so the speaker goes back and it is tried
    // again.
    const std::string notice = "会场第2路扬声器（Hall Annex）不可用，口译未开始；请接回或另选扬声器后重新开始";
    const std::string refused_press = "ORVANE_TEST error";
    bool refused_by_the_check = false;
    for (int attempt = 0; attempt < 5 && !refused_by_the_check; ++attempt) {
        const std::size_t refused_before = count_of(run.out(), refused_press);
        ASSERT_TRUE(daemon->remove_cable("HallAnnex"));
        control("within 3000 press Start interpretation\n");
        ASSERT_TRUE(test::wait_until(
            [&] {
                refused_by_the_check = printed(run, "venue_notice_text") == notice;
                return refused_by_the_check || count_of(run.out(), refused_press) > refused_before;
            },
            30s))
            << run.out() << run.err();
        if (!refused_by_the_check) {
            ASSERT_TRUE(daemon->add_sink("HallAnnex", "Hall Annex"));
            control("wait venue_can_start true 30000\n");
        }
    }
    ASSERT_TRUE(refused_by_the_check) << run.out() << run.err();
    EXPECT_EQ(printed(run, "venue_state"), "5");
    EXPECT_EQ(printed(run, "venue_failure_cause"), "3");

    // Once the page's list shows the speaker gone, Start and Retry wait for it.
    control("wait venue_outputs_valid false 30000\n");
    const auto english = daemon->folder() / "refused-en";
    const auto chinese = daemon->folder() / "refused-zh";
    control("dump " + english.string() + "\n" + switch_language_to(false) + "dump " + chinese.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + chinese.string() + "\n")) << run.out() << run.err();
    const std::string english_notice =
        "Venue speaker 2 (Hall Annex) is unavailable, so interpretation did not start. Reconnect it or choose "
        "another speaker, then start again.";
    expect_shown_texts(english, {"A chosen audio device can't be used", english_notice, "Device unavailable"},
                       {"Couldn't connect", "Check service and key", "Connection failed", "selected venue speaker",
                        "Retry", "会场"});
    expect_shown_texts(chinese, {"所选音频设备无法使用", notice, "设备不可用"},
                       {"无法连接到", "检查服务与密钥", "连接失败", "selected venue speaker", "重试", "Venue speaker"});

    // The speaker back: the failed start still says why until the next start, and Retry, now
    // offered, starts the session.
    control(switch_language_to(true));
    ASSERT_TRUE(daemon->add_sink("HallAnnex", "Hall Annex"));
    control("wait venue_can_start true 30000\n");
    const auto back = daemon->folder() / "refused-back";
    control("dump " + back.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + back.string() + "\n")) << run.out() << run.err();
    expect_shown_texts(back, {english_notice, "Retry"}, {"Check service and key"});
    const std::size_t started = count_of(fake->out(), "FAKE doubao start source=zh target=en\n");
    control(press("Retry") + "wait venue_state 2 30000\n");
    ASSERT_TRUE(test::wait_until(
        [&] { return count_of(fake->out(), "FAKE doubao start source=zh target=en\n") >= started + 2; }, 60s))
        << fake->out() << run.err();
    ASSERT_TRUE(test::wait_until([&] { return printed(run, "venue_notice_text") == std::string(); }, 30s));

    control(press("Stop") + "wait venue_can_start true 20000\nprint venue_running\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_running=false\n")) << run.out() << run.err();
    // Quit; every refused step was a press that found Start disabled.
    const std::size_t refused_presses = count_of(run.out(), refused_press);
    control("quit\n");
    ASSERT_TRUE(run.expect_end(60s));
    EXPECT_EQ(count_of(run.out(), refused_press), refused_presses) << run.out();
}

// The service's connection reset mid-session: the page tells the broken connection of the
// output, in the interface language, not a connection that could not be made.
TEST_F(ProgramVenue, AConnectionResetMidSessionIsToldAsABrokenConnection) {
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(open_venue_page(run));
    ASSERT_NO_FATAL_FAILURE(start_venue_session(run));
    ASSERT_TRUE(fake->tell("reset"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE reset sessions=1\n"); }, 30s)) << fake->out();
    ASSERT_TRUE(test::wait_until([&] { return printed(run, "venue_notice_text") == "会场第1路：翻译服务连接已中断"; }, 30s))
        << run.out() << run.err();
    const auto english = daemon->folder() / "venue-reset-en";
    const auto chinese = daemon->folder() / "venue-reset-zh";
    control("dump " + english.string() + "\n" + switch_language_to(false) + "dump " + chinese.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + chinese.string() + "\n")) << run.out() << run.err();
    expect_shown_texts(english,
                       {"The connection to Doubao Interpreter was interrupted",
                        "Venue output 1: The connection to the translation service was interrupted"},
                       {"Couldn't connect", "Check service and key", "socket read failed", "venue output"});
    expect_shown_texts(chinese, {"与 豆包同声传译 的连接已中断", "会场第1路：翻译服务连接已中断"},
                       {"无法连接到", "检查服务与密钥", "socket read failed", "venue output"});
    control(switch_language_to(true));
    quit_cleanly(run);
}

// A venue session with a caption on the page, the connection reset by the service: the page
// shows its set-up again under the failure's banner, every output with its speaker picker, so the
// user can start again from there; the captions are in the session's record, in English and in
// Chinese.
TEST_F(ProgramVenue, AResetSessionShowsItsSetUpAgainAndKeepsItsCaptionsInTheRecord) {
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(open_venue_page(run));
    ASSERT_NO_FATAL_FAILURE(start_venue_session(run));
    EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "HallMic", speech.string()}).status, 0);
    ASSERT_TRUE(test::wait_until(
        [&] { return printed(run, "venue_caption_rows").value_or("").find("fake doubao says 1") != std::string::npos; }, 60s))
        << fake->out() << run.err();
    ASSERT_TRUE(fake->tell("reset"));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE reset sessions=1\n"); }, 30s)) << fake->out();
    ASSERT_TRUE(test::wait_until([&] { return printed(run, "venue_state") == "5"; }, 30s)) << run.out() << run.err();
    const auto english = daemon->folder() / "venue-failed-en";
    const auto chinese = daemon->folder() / "venue-failed-zh";
    control("dump " + english.string() + "\n" + switch_language_to(false) + "dump " + chinese.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + chinese.string() + "\n")) << run.out() << run.err();
    expect_shown_texts(english, {"The connection to Doubao Interpreter was interrupted", "Playback speaker", "Hall Speakers"},
                       {"fake doubao says 1"});
    expect_shown_texts(chinese, {"与 豆包同声传译 的连接已中断", "播报扬声器", "Hall Speakers"},
                       {"fake doubao says 1"});
    control(switch_language_to(true));
    quit_cleanly(run);
    std::string records;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(config / "Orvane" / "sessions")) {
        if (entry.is_regular_file()) records += read_file(entry.path());
    }
    EXPECT_NE(records.find("fake doubao says 1"), std::string::npos) << records;
}

// Four outputs on four speakers, output 3's speaker unplugged mid-session: every output stops,
// and the page shows its set-up again with every output's speaker picker under the notice, in
// English and Chinese; another speaker chosen for output 3 and Start again: the session runs on
// the four outputs.
TEST_F(ProgramVenue, AfterALostSpeakerAnotherOneChosenForItsOutputStartsTheSessionAgain) {
    for (const auto& [sink, name] : std::vector<std::pair<std::string, std::string>>{
             {"HallTwo", "Hall Two"}, {"HallThree", "Hall Three"}, {"HallFour", "Hall Four"}, {"HallSpare", "Hall Spare"}}) {
        ASSERT_TRUE(daemon->add_sink(sink, name));
    }
    store_venue_service("doubao", {{"HallTwo"}, {"HallThree"}, {"HallFour"}});
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(open_venue_page(run));
    ASSERT_NO_FATAL_FAILURE(start_venue_session(run, 4));

    ASSERT_TRUE(daemon->remove_cable("HallThree"));
    const std::string notice = "会场第3路扬声器（Hall Three）已断开，口译已停止；请接回或另选扬声器后重新开始";
    ASSERT_TRUE(test::wait_until([&] { return printed(run, "venue_notice_text") == notice; }, 30s))
        << run.out() << run.err();
    EXPECT_EQ(printed(run, "venue_state"), "5");
    control("wait venue_outputs_valid false 30000\n");
    const auto english = daemon->folder() / "lost-third-en";
    const auto chinese = daemon->folder() / "lost-third-zh";
    control("dump " + english.string() + "\n" + switch_language_to(false) + "dump " + chinese.string() + "\n" +
            switch_language_to(true));
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + chinese.string() + "\n")) << run.out() << run.err();
    const auto pickers_of = [](const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& node : nlohmann::json::parse(read_file(folder / "a11y.json"))) {
            const std::string name = node.value("name", "");
            if (name.find("Playback speaker") != std::string::npos || name.find("播报扬声器") != std::string::npos) {
                names.push_back(name);
            }
        }
        return names;
    };
    for (const auto& [folder, word] : {std::pair{english, std::string("Output ")}, std::pair{chinese, std::string("输出 ")}}) {
        SCOPED_TRACE(folder.filename().string());
        const std::vector<std::string> pickers = pickers_of(folder);
        EXPECT_GE(pickers.size(), 4u) << nlohmann::json(pickers);
        for (int output = 2; output <= 4; ++output) {
            EXPECT_TRUE(any_contains(pickers, word + std::to_string(output) + " · ")) << output << "\n"
                                                                                       << nlohmann::json(pickers);
        }
    }
    expect_shown_texts(english,
                       {"Venue speaker 3 (Hall Three) was disconnected and interpretation stopped. Reconnect it or "
                        "choose another speaker, then start again.",
                        "Hall Speakers", "Hall Two", "Hall Four"},
                       {"fake doubao says"});
    expect_shown_texts(chinese, {notice, "Hall Speakers", "Hall Two", "Hall Four"}, {"fake doubao says"});

    // Another speaker for output 3, then Start again: four outputs run.
    // The keyboard reaches output 3's speaker picker (the page scrolls to the focus), Space
    // opens it, and the spare speaker is chosen.
    bool reached = false;
    for (int tab = 0; tab < 60 && !reached; ++tab) {
        const auto folder = daemon->folder() / ("tab-" + std::to_string(tab));
        control("dump " + folder.string() + "\n");
        ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + folder.string() + "\n")) << run.out();
        const auto focus = nlohmann::json::parse(read_file(folder / "focus.json"));
        reached = focus.contains("name") && focus["name"].is_string() &&
                  focus["name"].get<std::string>().starts_with("Output 3 · Playback speaker");
        if (!reached) control(press_keys("Tab"));
    }
    ASSERT_TRUE(reached) << "Tab never reached output 3's speaker picker";
    control(press_keys("Space") + choose("Hall Spare") + "wait venue_can_start true 30000\n");
    ASSERT_NO_FATAL_FAILURE(start_venue_session(run, 4, "Start again"));
    const auto running = daemon->folder() / "spare-running";
    control("dump " + running.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + running.string() + "\n")) << run.out() << run.err();
    expect_shown_texts(running, {}, {"was disconnected"});
    EXPECT_EQ(printed(run, "venue_notice_text"), std::string());
    control(press("Stop") + "wait venue_running false 20000\n");
    quit_cleanly(run);
}

// One cue of an exported .srt: its start and its two lines (the original after "[会场] ", the
// translation with its language mark; empty when the cue has none).
struct SrtCue {
    std::uint64_t start_ms = 0;
    std::string original;
    std::string translation;
};

std::vector<SrtCue> read_srt_cues(const std::string& srt) {
    std::vector<SrtCue> cues;
    std::istringstream in(srt);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::string times, original, translation;
        std::getline(in, times);
        std::getline(in, original);
        if (std::getline(in, translation) && !translation.empty()) {
            std::string blank;
            std::getline(in, blank);
        }
        const auto ms_of = [](const std::string& stamp) {
            return std::stoull(stamp.substr(0, 2)) * 3'600'000 + std::stoull(stamp.substr(3, 2)) * 60'000 +
                   std::stoull(stamp.substr(6, 2)) * 1000 + std::stoull(stamp.substr(9, 3));
        };
        const std::string tag = "[会场] ";
        cues.push_back(SrtCue{times.size() >= 12 ? ms_of(times) : 0,
                              original.starts_with(tag) ? original.substr(tag.size()) : "?" + original, translation});
    }
    return cues;
}

// The instant the record's id names, its session's start ("20270101T052233.123Z-...").
std::chrono::system_clock::time_point record_start(const std::string& id) {
    using namespace std::chrono;
    const auto number = [&](std::size_t at, std::size_t width) { return std::stoi(id.substr(at, width)); };
    const sys_days day = year{number(0, 4)} / month{static_cast<unsigned>(number(4, 2))} /
                         std::chrono::day{static_cast<unsigned>(number(6, 2))};
    return day + hours{number(9, 2)} + minutes{number(11, 2)} + seconds{number(13, 2)} + milliseconds{number(16, 3)};
}

// Four outputs on four speakers (en, en, fr, de), the hall speaking Chinese with numbers. The
// first sentence's translation is still on its way when the hall falls silent for over half a
// minute; it comes with the next sentence. A third sentence is translated at once, a last one
// never. Stopped, opened in History and exported as the user does: every output's cues start
// within 6 s of when their sentence was spoken, in order, each with its own output's language,
// no line empty or a language mark alone, no number cut from its unit, and the sentence after
// the pause at its own time.
TEST_F(ProgramVenue, AFourOutputSessionWithATranslationPendingOverAPauseExportsEveryCueAtItsSpeech) {
    for (const auto& [sink, name] : std::vector<std::pair<std::string, std::string>>{
             {"HallTwo", "Hall Two"}, {"HallThree", "Hall Three"}, {"HallFour", "Hall Four"}}) {
        ASSERT_TRUE(daemon->add_sink(sink, name));
    }
    // Qwen, whose targets include French and German; Doubao's are Chinese and English.
    const std::string service = "qwen";
    store_venue_service(service, {{"HallTwo", "en"}, {"HallThree", "fr"}, {"HallFour", "de"}});
    ::setenv("ORVANE_DASHSCOPE_API_KEY", "venue-qwen-key", 1);
    struct Sentence {
        std::string heard;
        std::map<std::string, std::string> says;
        std::string translation;  // when the service sends it
    };
    const std::vector<Sentence> sentences{
        // The German translation's "z. B." and "3. Quartal" are no sentence ends, nor the
        // English "e.g.": each translation stays with its speech however its language counts.
        {"今年的收入增长了百分之十二，比如第三季度达到3.5亿元。",
         {{"en", "Revenue rose by 12% this year, e.g. to 350 million yuan in the third quarter."},
          {"fr", "Le chiffre d'affaires a augmenté de 12 %, par exemple 350 millions de yuans au troisième trimestre."},
          {"de", "Der Umsatz stieg um 12 %, z. B. 350 Millionen Yuan im 3. Quartal."}},
         "late"},
        {"下面请看第三章，共有三百五十个案例。",
         {{"en", "Next, please look at chapter three, which has 350 cases."},
          {"fr", "Voyons maintenant le chapitre trois, qui compte 350 cas."},
          {"de", "Sehen Sie nun Kapitel drei mit insgesamt 350 Fällen."}},
         "now"},
        {"价格是$1,000美元，温度是25°C。",
         {{"en", "The price is $1,000 and the temperature is 25°C."},
          {"fr", "Le prix est de 1 000 dollars et la température de 25 °C."},
          {"de", "Der Preis beträgt 1.000 Dollar, die Temperatur 25 °C."}},
         "now"},
        {"最后，感谢各位的参与。",
         {{"en", "Finally, thank you all."}, {"fr", "Enfin, merci à tous."}, {"de", "Zum Schluss vielen Dank."}},
         "never"},
    };
    const std::vector<std::string> targets{"en", "en", "fr", "de"};
    nlohmann::json replies = nlohmann::json::array();
    std::vector<std::filesystem::path> speeches(sentences.size());
    for (std::size_t k = 0; k < sentences.size(); ++k) {
        replies.push_back({{"heard", sentences[k].heard}, {"says", sentences[k].says}, {"translation", sentences[k].translation}});
        ASSERT_NO_FATAL_FAILURE(
            write_spoken_sentence(daemon->folder(), sentences[k].heard, speeches[k], "sentence-" + std::to_string(k + 1)));
    }
    const auto script = daemon->folder() / "script.json";
    std::ofstream(script) << nlohmann::json{{"replies", replies}}.dump();
    ASSERT_TRUE(fake->tell("script " + script.string()));
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE script " + script.string() + " replies=4\n"); }, 30s))
        << fake->out();

    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(open_venue_page(run));
    ASSERT_NO_FATAL_FAILURE(start_venue_session(run, targets.size(), "Start interpretation", service));
    const std::string id = printed(run, "venue_session_id").value_or("");
    ASSERT_GE(id.size(), 20u) << run.out();

    // Each sentence played into the hall microphone, then each output's reply of it waited for.
    std::vector<std::chrono::system_clock::time_point> spoken(sentences.size());
    const auto lines_of = [&](const std::string& what, std::size_t n) {
        std::size_t count = 0;
        for (const std::string& target : std::set<std::string>(targets.begin(), targets.end())) {
            count += count_of(fake->out(), "FAKE " + service + " " + what + " " + std::to_string(n) + " target=" + target + "\n");
        }
        return count;
    };
    // Each sentence is one utterance to the service: the next is played once every session has
    // heard this one end.
    const std::string quiet = "FAKE " + service + " quiet target=";
    const auto speak = [&](std::size_t k) {
        spoken[k] = std::chrono::system_clock::now();
        EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "HallMic", speeches[k].string()}).status, 0);
        EXPECT_TRUE(test::wait_until([&] { return lines_of("reply", k + 1) == targets.size(); }, 60s)) << fake->out();
        EXPECT_TRUE(test::wait_until([&] { return count_of(fake->out(), quiet) >= targets.size() * (k + 1); }, 60s))
            << fake->out();
    };
    speak(0);
    EXPECT_EQ(lines_of("translation", 1), 0u) << "the first translation is still on its way\n" << fake->out();
    // The hall's pause: over half a minute from the first sentence, its translation pending.
    std::this_thread::sleep_until(spoken[0] + 31s);
    speak(1);
    for (std::size_t n : {1, 2}) {
        ASSERT_TRUE(test::wait_until([&] { return lines_of("translation", n) == targets.size(); }, 60s)) << fake->out();
    }
    speak(2);
    ASSERT_TRUE(test::wait_until([&] { return lines_of("translation", 3) == targets.size(); }, 60s)) << fake->out();
    speak(3);

    // Every output's rows show the last sentence and the third's translation before Stop.
    std::string rows;
    ASSERT_TRUE(test::wait_until(
        [&] {
            rows = printed(run, "venue_caption_rows").value_or("");
            return count_of(rows, sentences[3].heard) >= targets.size() &&
                   count_of(rows, sentences[2].says.at("en")) >= 2 && count_of(rows, sentences[2].says.at("fr")) >= 1 &&
                   count_of(rows, sentences[2].says.at("de")) >= 1;
        },
        60s))
        << rows << run.err();
    control(press("Stop") + "wait venue_running false 20000\nprint venue_running\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_running=false\n")) << run.out() << run.err();

    // The record opened in History and exported by its Export button.
    control(press("History") + "wait active_mode 1 10000\n");
    const auto listed = daemon->folder() / "history-listed";
    std::string record_name;
    ASSERT_TRUE(test::wait_until(
        [&] {
            control("dump " + listed.string() + "\n");
            if (!run.wait_out("ORVANE_TEST dump=" + listed.string() + "\n", count_of(run.out(), "ORVANE_TEST dump=" + listed.string() + "\n") + 1)) {
                return false;
            }
            for (const auto& node : nlohmann::json::parse(read_file(listed / "a11y.json"))) {
                const std::string name = node.value("name", "");
                // The record's row: its title (the mode and the first sentence), then its time and service.
                if (name.starts_with("Venue interpretation · 今年的收入") && name.find(" · Qwen") != std::string::npos) {
                    record_name = name;
                }
            }
            return !record_name.empty();
        },
        30s))
        << read_file(listed / "a11y.json");
    control(press(record_name) + "wait history_session_id " + id + " 10000\n" + press("Export"));
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const auto exported = std::filesystem::path(home) / "Downloads" / ("Orvane-" + id + ".srt");
    ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(exported) && !read_file(exported).empty(); }, 30s))
        << run.out() << run.err();
    const std::string srt = read_file(exported);
    quit_cleanly(run);

    // The sentences' times as the record counts them: from the session's start.
    std::vector<std::uint64_t> spoken_ms;
    for (const auto& at : spoken) {
        spoken_ms.push_back(static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(at - record_start(id)).count()));
    }
    std::string times;
    for (std::size_t k = 0; k < spoken_ms.size(); ++k) {
        times += "sentence " + std::to_string(k + 1) + " spoken at " + srt_timestamp(spoken_ms[k]) + "\n";
    }
    std::cout << "The exported subtitles (" << exported.filename().string() << "):\n" << times << srt << std::flush;
    SCOPED_TRACE(times + srt);

    const std::vector<SrtCue> cues = read_srt_cues(srt);
    ASSERT_FALSE(cues.empty());
    // The sentence a cue's original is part of, and the language its translation is in.
    const auto sentence_of = [&](const std::string& original) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < sentences.size(); ++k) {
            if (!original.empty() && sentences[k].heard.find(original) != std::string::npos) return k;
        }
        return std::nullopt;
    };
    std::map<std::string, std::vector<std::size_t>> order_by_language;
    std::map<std::pair<std::string, std::string>, std::size_t> cues_by_text;
    std::vector<std::size_t> untranslated(sentences.size(), 0);
    for (const SrtCue& cue : cues) {
        SCOPED_TRACE(cue.original + " / " + cue.translation);
        const auto k = sentence_of(cue.original);
        ASSERT_TRUE(k.has_value()) << "a cue's original line is part of a sentence, and not empty";
        EXPECT_LE(cue.start_ms, spoken_ms[*k] + 6000) << "a cue starts within 6 s of its sentence";
        EXPECT_GE(cue.start_ms + 6000, spoken_ms[*k]) << "a cue starts within 6 s of its sentence";
        if (cue.translation.empty()) {
            ++untranslated[*k];
            continue;
        }
        const std::string mark = std::string(venue_language_mark(cue.translation));
        ASSERT_EQ(mark.size(), 5u) << "a translation line starts with its output's mark";
        const std::string language = mark.substr(1, 2);
        const std::string text = cue.translation.substr(mark.size());
        EXPECT_FALSE(utf8::trim(text).empty()) << "no mark alone";
        ASSERT_TRUE(sentences[*k].says.contains(language));
        EXPECT_NE(sentences[*k].says.at(language).find(text), std::string::npos)
            << "the translation line is its own sentence's, in its output's language";
        order_by_language[language].push_back(*k);
        ++cues_by_text[{cue.original, cue.translation}];
    }
    for (const auto& [language, order] : order_by_language) {
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << language << ": the cues in the order said";
    }
    // The two English outputs each have their own cues; French and German have one each.
    for (const auto& [texts, count] : cues_by_text) {
        EXPECT_EQ(count, texts.second.starts_with("[en] ") ? 2u : 1u) << texts.first << " / " << texts.second;
    }
    for (const std::string language : {"en", "fr", "de"}) {
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NE(std::find(order_by_language[language].begin(), order_by_language[language].end(), k),
                      order_by_language[language].end())
                << "sentence " << k + 1 << " has its " << language << " translation";
        }
    }
    EXPECT_EQ(untranslated[0] + untranslated[1] + untranslated[2], 0u) << "every translation that came is in a cue";
    EXPECT_GE(untranslated[3], targets.size()) << "the untranslated sentence is in each output's cues, without a mark";
    // Numbers stay with their counters and units on one line, and words whole ("收入": the French
    // output's longer lines once had the Chinese line cut inside it).
    for (const std::string_view unit : {"第三季度", "3.5亿元", "三百五十个", "$1,000美元", "收入"}) {
        EXPECT_TRUE(std::any_of(cues.begin(), cues.end(), [&](const SrtCue& cue) { return cue.original.find(unit) != std::string::npos; }))
            << unit;
    }
    for (const std::string_view unit : {"12%", "$1,000", "25°C"}) {
        EXPECT_TRUE(std::any_of(cues.begin(), cues.end(), [&](const SrtCue& cue) { return cue.translation.find(unit) != std::string::npos; }))
            << unit;
    }
}

// A stored venue service "openai" runs on Doubao, so the Doubao key alone lets it start: the
// page's start control offers "Start interpretation" (not "Set key to start", whose press opens
// the key dialog) and its press starts a Doubao session. The page once asked for the OpenAI key
// while the start needed Doubao's.
TEST_F(ProgramVenue, AStoredOpenAiStartsOnDoubaoWithTheDoubaoKeyAlone) {
    store_venue_service("openai");
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(open_venue_page(run));
    EXPECT_EQ(printed(run, "venue_api_key_configured"), "true");

    control(press("Start interpretation") + "wait venue_state 2 30000\nprint venue_state\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_state=2\n")) << run.out() << run.err();
    ASSERT_TRUE(test::wait_until([&] { return fake->has("FAKE doubao start source=zh target="); }, 60s))
        << fake->out() << run.err();
    EXPECT_EQ(printed(run, "api_key_dialog_open"), "false");

    control(press("Stop") + "wait venue_can_start true 20000\nprint venue_running\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_running=false\n")) << run.out() << run.err();
    quit_cleanly(run);
}

// The hall microphone unplugged (its source unloaded from the sound server) while the venue page
// is open: the input list names it as it was listed, in either language, never by its id; its
// return lists it again and the page can start.
TEST_F(ProgramVenue, AnUnpluggedInputKeepsTheNameItWasListedUnder) {
    ProgramRun run({});
    ASSERT_NO_FATAL_FAILURE(open_venue_page(run));
    EXPECT_NE(printed(run, "venue_inputs").value_or("").find("\"Hall Mic\""), std::string::npos);

    ASSERT_TRUE(daemon->remove_cable("HallMic"));
    std::string inputs;
    ASSERT_TRUE(test::wait_until(
        [&] {
            inputs = printed(run, "venue_inputs").value_or("");
            return inputs.find("\"Device disconnected · Hall Mic\"") != std::string::npos;
        },
        30s))
        << inputs << run.err();
    EXPECT_EQ(printed(run, "venue_input_available"), "false");
    const auto english = daemon->folder() / "venue-gone-en";
    const auto chinese = daemon->folder() / "venue-gone-zh";
    control("dump " + english.string() + "\n" + switch_language_to(false));
    ASSERT_TRUE(test::wait_until(
        [&] {
            inputs = printed(run, "venue_inputs").value_or("");
            return inputs.find("\"设备未连接 · Hall Mic\"") != std::string::npos;
        },
        10s))
        << inputs;
    control("dump " + chinese.string() + "\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST dump=" + chinese.string() + "\n")) << run.out() << run.err();
    const std::vector<std::string> english_texts = shown_texts(english);
    const std::vector<std::string> chinese_texts = shown_texts(chinese);
    EXPECT_TRUE(any_contains(english_texts, "Device disconnected · Hall Mic")) << nlohmann::json(english_texts);
    EXPECT_TRUE(any_contains(chinese_texts, "设备未连接 · Hall Mic")) << nlohmann::json(chinese_texts);
    for (const auto* texts : {&english_texts, &chinese_texts}) {
        EXPECT_FALSE(any_contains(*texts, "HallMic.capture")) << nlohmann::json(*texts);
    }

    ASSERT_TRUE(daemon->add_microphone("HallMic", "Hall Mic"));
    control("wait venue_can_start true 30000\n");
    inputs = printed(run, "venue_inputs").value_or("");
    EXPECT_NE(inputs.find("\"Hall Mic\""), std::string::npos) << inputs;
    EXPECT_EQ(inputs.find("设备未连接"), std::string::npos) << inputs;
    quit_cleanly(run);
}

}  // namespace
}  // namespace orvane
