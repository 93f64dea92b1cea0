/*
 * Steps the whole engine loop by hand: commands and microphone blocks go in, scripted sessions
 * play the service, and effects are read from the sessions, the archive, the standard streams and
 * a recording window. Starting or stopping a direction raises its sequence, and reports or
 * captions of an older sequence are ignored. Control takes two stages: run lets the loop and its
 * tasks go on until they wait, and deliver then runs the window steps they posted, so a test can
 * slip a command in between. The loop's timers move only through advance.
 */
#include "engine/engine_loop.hpp"

#include <gtest/gtest.h>

#include "engine_loop_test_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::EngineLoopFixture;
using testing::microphone_block;
using testing::pcm_values;

// Every start below runs on these: Doubao takes 16 kHz directly, four 20 ms blocks per frame.
constexpr std::uint32_t kRate = 16000;
// 16000 samples a second for 20 ms give 320, so one frame of four blocks holds 1280 samples. Tests
// that expect sent values use multiples of four blocks, as a part-filled frame waits for more
// audio.
constexpr std::size_t kBlockSamples = 320;

std::size_t count_lines(const std::string& text, std::string_view line) {
    std::size_t count = 0;
    // The search goes on one character after each match, so this counts the places where the text
    // occurs and does not need it to stand on a line of its own.
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
}

// The 16-bit values of every frame the session was given that is not keep-alive silence.
std::vector<std::int16_t> sent_values(const testing::SessionScript& script) {
    std::vector<std::int16_t> values;
    for (const auto& chunk : script.sent) {
        // A session is also fed silence while there is nothing to send; leaving it out lets tests
        // compare counts exactly. Test audio therefore needs non-zero values.
        if (testing::all_zero(chunk)) continue;
        for (auto v : copy_pcm16_samples(chunk.bytes())) values.push_back(v);
    }
    return values;
}

// Breaks a cell as a failing worker would: the named guard is still alive when the panic is
// thrown, so unwinding releases the lock and leaves the cell poisoned. An unnamed guard would be
// gone before the panic. The panic is caught here so that the test goes on.
void poison(auto& cell) {
    try {
        auto recovered = cell.lock_recover();
        panic("worker broke while holding the lock");
    } catch (const Panic&) {
    }
}

TEST(EngineLoop, PrintsThatItRunsAndStartsADirectionWithTheServicesCodes) {
    EngineLoopFixture f;
    ::testing::internal::CaptureStdout();
    f.start();
    const auto n = f.start_direction(Direction::Speak);
    f.run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "ORVANE_ENGINE loop=running\nORVANE_CMD Speak DoubaoAst route=Live\n");

    ASSERT_EQ(f.services.sessions.size(), 1u);
    ASSERT_EQ(f.services.sessions[0]->requests.size(), 1u);
    EXPECT_EQ(f.services.sessions[0]->requests[0], (StartRequest{"en", std::string("zh"), false}));
    EXPECT_EQ(f.services.routes, std::vector<std::string>{"personal"});
    EXPECT_FALSE(f.services.options[0].relay.has_value());
    ASSERT_EQ(f.services.watches.size(), 1u);
    EXPECT_EQ(f.services.watches[0].sequence, n);
    EXPECT_TRUE(f.services.watches[0].personal_api);

    f.deliver();
    EXPECT_EQ(f.window.sessions_started, 1);
    EXPECT_TRUE(f.window.start_failures.empty());
}

// With personal_api off, the start takes the managed route: the relay's address ends in the
// service's name and the access token travels in the options.
TEST(EngineLoop, TheManagedRouteCarriesTheRelayTheTokenAndTheDirection) {
    EngineLoopFixture f;
    *f.personal_api->lock_recover().guard = false;
    f.start();
    f.start_direction(Direction::Listen, ProviderKind::GeminiLiveTranslate);
    f.run();
    ASSERT_EQ(f.services.routes, std::vector<std::string>{"managed"});
    ASSERT_TRUE(f.services.options[0].relay.has_value());
    EXPECT_EQ(*f.services.options[0].relay, (RelayOptions{"wss://relay.test/v1/proxy/gemini", "access-token",
                                                          std::nullopt, "meeting", Direction::Listen}));
    // The other side speaks English into "I hear": Gemini's own spelling of the target.
    EXPECT_EQ(f.services.sessions[0]->requests[0], (StartRequest{"zh-Hans", std::string("en"), false}));
}

// Without an address no session is opened at all, and each of the two starts posts its own failure
// text.
TEST(EngineLoop, EveryStartFailsWithoutAServiceAddress) {
    EngineLoopFixture f;
    f.services.configured = false;
    f.start();
    f.start_direction(Direction::Speak);
    f.start_direction(Direction::Listen);
    f.run();
    f.deliver();
    EXPECT_TRUE(f.services.sessions.empty());
    EXPECT_EQ(f.window.start_failures, (std::vector<std::string>{"Orvane 服务端尚未配置", "Orvane 服务端尚未配置"}));
}

// Each case breaks a different step before a session exists. The failure belongs to the start's
// sequence, which is compared when the window step runs: a stop sent after run but before deliver
// makes it stale, and nothing is shown.
TEST(EngineLoop, StartFailuresAreRedactedAndShownOnlyWhileTheStartIsNewest) {
    struct Case {
        const char* name;
        std::function<void(testing::RecordingServices&)> arrange;
        bool managed;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"voice", [](auto& s) { s.voice_error = "qwen voice modes cannot be combined"; }, false,
         "qwen voice modes cannot be combined"},
        {"relay", [](auto& s) { s.relay_error = "服务地址无效 key=abc"; }, true, "服务地址无效 key=<redacted>"},
        {"route", [](auto& s) { s.route_error = "请先登录 Orvane"; }, false, "请先登录 Orvane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool stale : {false, true}) {
            EngineLoopFixture f;
            *f.personal_api->lock_recover().guard = !c.managed;
            c.arrange(f.services);
            f.start();
            f.start_direction(Direction::Speak);
            f.run();
            if (stale) f.stop_direction(Direction::Speak);  // sent before the UI ran the report
            f.deliver();
            EXPECT_EQ(f.window.start_failures, stale ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
        }
    }
}

// Fault mended: a poisoned lock used to stop the engine thread, and every later start ended in
// "the audio session control thread has closed".
TEST(EngineLoop, APoisonedCellIsTakenOverWithOneLineAndTheStartGoesOn) {
    // Each cell is broken in its own round. Starts read the last three; the first is not touched
    // until a caption comes, so that round emits one.
    const std::vector<std::string> names = {"languages", "personal_api", "provider_keys", "settings"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EngineLoopFixture f;
        if (name == "languages") poison(*f.languages);
        if (name == "personal_api") poison(*f.personal_api);
        if (name == "provider_keys") poison(*f.provider_keys);
        if (name == "settings") poison(*f.settings);
        f.start();
        ::testing::internal::CaptureStderr();
        f.start_direction(Direction::Speak);
        f.run();
        if (name == "languages") {
            // Only captions read the language choice.
            f.services.sessions.at(0)->emit(ProviderEvent::transcript("你好", false, TranscriptPhase::Final));
            f.run();
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_lines(err, "ORVANE_ENGINE recovering " + name + " after a worker panic\n"), 1u) << err;
        EXPECT_EQ(f.services.sessions.size(), 1u);
        // The takeover has to last: a second start reads the same cells and must open its session.
        f.start_direction(Direction::Speak);
        f.run();
        EXPECT_EQ(f.services.sessions.size(), 2u) << "the next start works too";
    }
}

// The stop comes while the handshake is held, so the outcome released afterwards belongs to an old
// sequence. Neither a session start nor a failure may reach the window, whichever way the
// handshake ends.
TEST(EngineLoop, AStopWhileConnectingMakesTheLaterReadyAndFailureStale) {
    for (const bool start_fails : {false, true}) {
        SCOPED_TRACE(start_fails ? "the start fails" : "the start succeeds");
        EngineLoopFixture f;
        f.services.prepare = [&](testing::SessionScript& s) {
            s.hold_start = true;
            if (start_fails) s.start_errors.push_back(EngineError::provider("handshake refused"));
        };
        f.start();
        f.start_direction(Direction::Speak);
        f.run();
        auto script = f.services.sessions.at(0);
        ASSERT_EQ(script->starts, 1);
        f.stop_direction(Direction::Speak);
        script->release_start();
        f.run();
        f.deliver();
        EXPECT_EQ(f.window.sessions_started, 0);
        EXPECT_TRUE(f.window.connection_failures.empty());
        EXPECT_TRUE(f.window.start_failures.empty());
    }
}

TEST(EngineLoop, AReadyReportThatArrivesAfterAStopChangesNothingOnTheWindow) {
    EngineLoopFixture f;
    f.start();
    f.start_direction(Direction::Speak);
    f.run();
    // The start was still current when this step was queued. The step must compare sequences again
    // when it runs, or the window would show a session the user has stopped.
    ASSERT_EQ(f.ui->posted.size(), 1u);  // the ready step, not run yet
    f.stop_direction(Direction::Speak);
    f.run();
    f.deliver();
    EXPECT_EQ(f.window.sessions_started, 0);
}

TEST(EngineLoop, ReadyLineGivesTheConnectTime) {
    EngineLoopFixture f;
    f.services.prepare = [](testing::SessionScript& s) { s.hold_start = true; };
    f.start();
    f.start_direction(Direction::Listen);
    f.run();
    // The start is held for 1500 ms of the manual clock, which is the exact elapsed_ms expected
    // below; the value after mark_ms= is not compared.
    f.advance(1500ms);
    ::testing::internal::CaptureStderr();
    f.services.sessions.at(0)->release_start();
    f.run();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ORVANE_START phase=ready direction=Listen elapsed_ms=1500 mark_ms="), std::string::npos) << err;
}

TEST(EngineLoop, ACurrentFailureStopsBothDirectionsAndShowsConnectionFailed) {
    testing::TempDir dir;
    EngineLoopFixture f;
    f.begin_meeting_record(dir);
    f.start();
    f.start_direction(Direction::Speak);
    f.start_direction(Direction::Listen);
    f.run();
    ASSERT_EQ(f.services.sessions.size(), 2u);
    auto listen = f.services.sessions[1]->kind == ProviderKind::DoubaoAst ? f.services.sessions[1] : nullptr;
    ASSERT_TRUE(listen);
    // Taken before the failure, so the checks can demand that each direction's sequence grew by
    // exactly one: the loop stops both, the failed one as well.
    const auto speak_before = f.commands->current_sequence(Direction::Speak);
    const auto listen_before = f.commands->current_sequence(Direction::Listen);
    f.deliver();

    // "I hear" fails; the text carries a key, which never reaches the window.
    listen->emit(ProviderEvent::error("bad request Authorization: Bearer sk-live-123"));
    f.run();
    EXPECT_EQ(f.commands->current_sequence(Direction::Speak), speak_before + 1);
    EXPECT_EQ(f.commands->current_sequence(Direction::Listen), listen_before + 1);
    EXPECT_GE(f.services.sessions[0]->mark_closing_calls, 1) << "the healthy direction stops too";
    EXPECT_EQ(lock_archive(*f.archive)->active_id(), std::nullopt);
    f.deliver();
    EXPECT_EQ(f.window.connection_failures,
              std::vector<std::string>{"我听：bad request Authorization: Bearer <redacted>"});
    EXPECT_EQ(f.window.connection_failure_causes,
              std::vector<ui::SessionFailureCause>{ui::SessionFailureCause::Unreachable});
}

// A direction whose connection broke after it was made fails the meeting with that cause, which
// the window's banner reads as a value.
TEST(EngineLoop, ABrokenConnectionFailsTheMeetingWithItsCause) {
    testing::TempDir dir;
    EngineLoopFixture f;
    f.begin_meeting_record(dir);
    f.start();
    f.start_direction(Direction::Speak);
    f.run();
    ASSERT_EQ(f.services.sessions.size(), 1u);
    f.deliver();
    // connection_lost in place of error changes both outputs: the text becomes the fixed
    // broken-connection wording and the cause ConnectionDropped, where an error event gives
    // Unreachable.
    f.services.sessions[0]->emit(ProviderEvent::connection_lost("socket read failed"));
    f.run();
    f.deliver();
    EXPECT_EQ(f.window.connection_failures, std::vector<std::string>{"我说：翻译服务连接已中断"});
    EXPECT_EQ(f.window.connection_failure_causes,
              std::vector<ui::SessionFailureCause>{ui::SessionFailureCause::ConnectionDropped});
}

// A start the account check refused read as a failed connection to the translation service.
TEST(EngineLoop, AStartTheAdmissionRefusesShowsAnAccessCheckFailure) {
    testing::TempDir dir;
    EngineLoopFixture f;
    f.begin_meeting_record(dir);
    // The refusal and the start error go together: the error supplies the text, and the refusal
    // decides that it goes to access_refusals and not to connection_failures. The record is closed
    // as after any other failure.
    f.services.admission_refuses = true;
    f.services.prepare = [](testing::SessionScript& script) {
        script.start_errors.push_back(EngineError::provider("账户服务校验失败：Orvane 服务端不可达"));
    };
    f.start();
    f.start_direction(Direction::Speak);
    f.run();
    f.deliver();
    EXPECT_TRUE(f.window.connection_failures.empty());
    EXPECT_EQ(f.window.access_refusals, std::vector<std::string>{"我说：账户服务校验失败：Orvane 服务端不可达"});
    EXPECT_EQ(lock_archive(*f.archive)->active_id(), std::nullopt);
}

TEST(EngineLoop, AFailureReportOfAReplacedSessionIsIgnored) {
    testing::TempDir dir;
    EngineLoopFixture f;
    const std::string record = f.begin_meeting_record(dir, "doubao");
    f.start();
    f.start_direction(Direction::Speak);
    f.start_direction(Direction::Listen);
    f.run();
    auto listen = f.services.sessions.at(1);
    // Left in the queue without a run, so the restart raises the sequence first and the report,
    // still carrying the old one, no longer matches.
    listen->emit(ProviderEvent::error("boom"));
    // The user restarts "I hear" before the loop saw the failure.
    f.start_direction(Direction::Listen);
    f.run();
    f.deliver();
    EXPECT_TRUE(f.window.connection_failures.empty());
    EXPECT_EQ(f.services.sessions.at(0)->mark_closing_calls, 0) << "\"I speak\" runs on";
    EXPECT_EQ(f.services.sessions.size(), 3u);
    // The old drive did fail (its bill says so), so its report was sent and then ignored.
    const Session* session = lock_archive(*f.archive)->find(record);
    ASSERT_NE(session, nullptr);
    bool failed_bill = false;
    for (const auto& bill : session->bills) failed_bill = failed_bill || bill.bill.error == std::string("boom");
    EXPECT_TRUE(failed_bill);
}

TEST(EngineLoop, CaptionsReachTheWindowAndTheArchiveAndStaleOnesAreDropped) {
    testing::TempDir dir;
    EngineLoopFixture f;
    f.begin_archive(dir);
    ASSERT_TRUE(lock_archive(*f.archive)->begin_meeting_session("doubao", "zh-en", "zh", "en").has_value());
    f.start();
    f.start_direction(Direction::Speak);
    f.run();
    auto speak = f.services.sessions.at(0);
    // Original and translation arrive as two events and are joined into one row; mine is true
    // because they come from the speaking direction.
    speak->emit(ProviderEvent::transcript("你好", false, TranscriptPhase::Final));
    speak->emit(ProviderEvent::transcript("hello", true, TranscriptPhase::Final));
    f.run();
    f.deliver();
    ASSERT_FALSE(f.window.live_captions.empty());
    const LiveCaptions& shown = f.window.live_captions.back();
    ASSERT_EQ(shown.rows.size(), 1u);
    EXPECT_EQ(shown.rows[0].original, "你好");
    EXPECT_EQ(shown.rows[0].translation, "hello");
    EXPECT_TRUE(shown.rows[0].mine);
    EXPECT_EQ(shown.started_at.size(), 5u);
    {
        // The guard ends with this block, so the loop can lock the archive again when it runs
        // below.
        auto archive = lock_archive(*f.archive);
        ASSERT_EQ(archive->active_session()->captions.size(), 1u);
        EXPECT_EQ(archive->active_session()->captions[0].original, "你好");
    }

    // Produced after the stop was sent: never shown or archived.
    const std::size_t shown_before = f.window.live_captions.size();
    speak->emit(ProviderEvent::transcript("stale", false, TranscriptPhase::Final));
    // Sent with no run after the emit: the sequence rises before the caption is handled, so the
    // caption is already old when the loop sees it.
    f.stop_direction(Direction::Speak);
    f.run();
    f.deliver();
    EXPECT_EQ(f.window.live_captions.size(), shown_before);
    EXPECT_EQ(lock_archive(*f.archive)->active_session()->captions.size(), 1u);
}

TEST(EngineLoop, TheFirstCaptionOfANewArchiveRecordStartsAnEmptyLog) {
    testing::TempDir dir;
    EngineLoopFixture f;
    f.begin_archive(dir);
    ASSERT_TRUE(lock_archive(*f.archive)->begin_meeting_session("doubao", "zh-en", "zh", "en").has_value());
    f.start();
    f.start_direction(Direction::Speak);
    f.run();
    f.services.sessions.at(0)->emit(ProviderEvent::transcript("第一", false, TranscriptPhase::Final));
    f.run();
    // A second record becomes active while the first session is still running, and the direction
    // is then started again. The caption log follows the archive record, so the row "第一" is gone
    // once "第二" arrives.
    ASSERT_TRUE(lock_archive(*f.archive)->begin_meeting_session("doubao", "zh-en", "zh", "en").has_value());
    f.start_direction(Direction::Speak);
    f.run();
    f.services.sessions.at(1)->emit(ProviderEvent::transcript("第二", false, TranscriptPhase::Final));
    f.run();
    f.deliver();
    ASSERT_FALSE(f.window.live_captions.empty());
    const auto& rows = f.window.live_captions.back().rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].original, "第二");
}

TEST(EngineLoop, MicrophoneAudioCapturedBeforeTheStartIsNotForwarded) {
    EngineLoopFixture f;
    f.start();
    // The user spoke before pressing start...
    const auto before = std::chrono::steady_clock::now();
    // These wait in the same channel as the later blocks, so the capture time decides what is
    // forwarded, not the order of arrival. The sample values 1000 and 2000 tell the two groups
    // apart.
    for (int i = 0; i < 8; ++i) f.microphone_send(microphone_block(pcm_values(kBlockSamples, 1000), kRate, before));
    f.start_direction(Direction::Speak);
    // ...and these arrive after the command, stamped after it.
    const auto after = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) f.microphone_send(microphone_block(pcm_values(kBlockSamples, 2000), kRate, after));
    f.run();
    const auto values = sent_values(*f.services.sessions.at(0));
    // Eight blocks of 320 give 2560 values, two whole frames, so nothing is held back waiting for
    // more audio.
    ASSERT_EQ(values.size(), 8 * kBlockSamples);
    for (const auto v : values) ASSERT_EQ(v, 2000);
}

TEST(EngineLoop, AChunkOfADisabledCaptureIsIgnoredEvenByTheMeter) {
    EngineLoopFixture f;
    f.start();
    f.start_direction(Direction::Speak);
    f.run();
    auto block = microphone_block(pcm_values(kBlockSamples, 2000), kRate, std::chrono::steady_clock::now());
    block.sink.live = std::make_shared<std::atomic<bool>>(false);
    f.microphone_send(std::move(block));
    f.advance(300ms);
    // 300 ms passes the meter's 250 ms window, and this block, empty but from a live capture,
    // makes the meter close it. The waiting text then proves that the loud block of the disabled
    // capture was not measured.
    f.microphone_send(microphone_block({}, kRate, std::chrono::steady_clock::now()));
    f.run();
    EXPECT_TRUE(sent_values(*f.services.sessions.at(0)).empty());
    f.deliver();
    ASSERT_EQ(f.window.levels.size(), 1u);
    EXPECT_EQ(f.window.levels[0].text, "等待麦克风输入");
}

// The service may take seconds to connect; the loop never waits for it, so the microphone's
// blocks keep flowing into the forward channel and the meter keeps posting.
TEST(EngineLoop, AStartConnectingForThreeSecondsLosesNoneOf150BlocksAndTheMeterKeepsPosting) {
    EngineLoopFixture f;
    f.services.prepare = [](testing::SessionScript& s) { s.hold_start = true; };
    f.start();
    f.start_direction(Direction::Speak);
    f.run();
    ::testing::internal::CaptureStderr();
    // Each block has its own value, 100 + i, so a lost, doubled or swapped block can be seen in
    // the sent audio.
    for (int i = 0; i < 150; ++i) {
        f.microphone_send(microphone_block(pcm_values(kBlockSamples, static_cast<std::int16_t>(100 + i)), kRate,
                                           std::chrono::steady_clock::now()));
        f.advance(20ms);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("ORVANE_MIC"), std::string::npos) << err;
    f.deliver();
    // Windows closing at 250, 500, ... 2750 ms (the last block comes at 2980 ms).
    EXPECT_EQ(f.window.levels.size(), 11u);
    EXPECT_NE(f.window.levels.back().text, "等待麦克风输入");
    EXPECT_GT(f.window.levels.back().level, 0.0f);

    auto script = f.services.sessions.at(0);
    script->release_start();
    f.run();
    // Two more blocks complete the last 80 ms frame.
    for (int i = 150; i < 152; ++i) {
        f.microphone_send(microphone_block(pcm_values(kBlockSamples, static_cast<std::int16_t>(100 + i)), kRate,
                                           std::chrono::steady_clock::now()));
    }
    f.run();
    const auto values = sent_values(*script);
    // 150 blocks fill 37 frames and leave 2 over; with two more there are 152, or 38 whole frames.
    ASSERT_EQ(values.size(), 152 * kBlockSamples) << "every block, in order";
    // Looks at the first sample of each block: index 0 holds 100, and block 151, at index 48320,
    // holds 251.
    for (std::size_t i = 0; i < 152; ++i) ASSERT_EQ(values[i * kBlockSamples], static_cast<std::int16_t>(100 + i));
}

TEST(EngineLoop, AFullForwardChannelCountsItsDropsInPowersOfTwo) {
    EngineLoopFixture f;
    f.services.prepare = [](testing::SessionScript& s) { s.hold_start = true; };
    f.start();
    f.start_direction(Direction::Speak);
    f.run();
    ::testing::internal::CaptureStderr();
    // The held start means that nothing empties the forward channel, so the sends past its
    // capacity are dropped. Lines come at counts 1, 2, 4 and 8; the next would need 16 drops, more
    // than this loop makes.
    for (std::size_t i = 0; i < kMicrophoneForwardCapacity + 9; ++i) {
        f.microphone_send(microphone_block(pcm_values(kBlockSamples, 500), kRate, std::chrono::steady_clock::now()));
        f.run();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "ORVANE_MIC forward_queue_dropped_chunks=1\nORVANE_MIC forward_queue_dropped_chunks=2\n"
              "ORVANE_MIC forward_queue_dropped_chunks=4\nORVANE_MIC forward_queue_dropped_chunks=8\n");
}

TEST(EngineLoop, ListenTakesTheRenewedCaptureSlot) {
    EngineLoopFixture f;
    f.start();
    f.start_direction(Direction::Listen);
    f.run();
    CaptureChunk chunk;
    chunk.samples = pcm_values(4 * kBlockSamples, 3000);
    chunk.sample_rate = kRate;
    chunk.source_kind = 1;
    EXPECT_EQ(f.listen_capture->send_chunk(std::move(chunk), std::nullopt, nullptr, 0), SendChunkResult::Sent);
    f.run();
    EXPECT_EQ(sent_values(*f.services.sessions.at(0)).size(), 4 * kBlockSamples);

    f.stop_direction(Direction::Listen);
    f.run();
    CaptureChunk late;
    late.samples = pcm_values(kBlockSamples, 3000);
    late.sample_rate = kRate;
    late.source_kind = 1;
    // Stopping the direction closes the slot, and the capture side learns of it from this result.
    EXPECT_EQ(f.listen_capture->send_chunk(std::move(late), std::nullopt, nullptr, 0), SendChunkResult::Closed);
}

TEST(EngineLoop, ABillIsFiledUnderTheRecordActiveAtTheStartAndTheHistoryRefreshed) {
    testing::TempDir dir;
    EngineLoopFixture f;
    const std::string record = f.begin_meeting_record(dir, "doubao");
    // The session confirms the closing at once, which makes the bill final; the next test leaves
    // this out and gets an unfinished one.
    f.services.prepare = [](testing::SessionScript& s) { s.finish_on_mark_closing = true; };
    f.start();
    f.start_direction(Direction::Speak);
    f.run();
    f.stop_direction(Direction::Speak);
    f.run();
    f.deliver();
    const Session* session = lock_archive(*f.archive)->find(record);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->bills.size(), 1u);
    EXPECT_EQ(session->bills[0].bill.id, "stream-1");
    EXPECT_TRUE(session->bills[0].personal_api);
    EXPECT_TRUE(session->bills[0].bill.finalized);
    EXPECT_GE(f.window.history_refreshes, 1);
}

TEST(EngineLoop, AtExitTheLoopWaitsForAnOpenStreamsBill) {
    testing::TempDir dir;
    EngineLoopFixture f;
    const std::string record = f.begin_meeting_record(dir, "doubao");
    f.start();
    f.start_direction(Direction::Speak);
    f.run();
    // The service never confirms the closing: the drive waits its 5 s for the final usage.
    f.shutdown.sender.send(true);
    f.run();
    EXPECT_FALSE(f.finished);
    // 4900 ms + 100 ms reaches the drive's 5 s wait exactly. That is shorter than the loop's own
    // exit limit of 7 s, so the stream ends by itself, with a bill that is filed but not final.
    f.advance(4900ms);
    EXPECT_FALSE(f.finished);
    f.advance(100ms);
    EXPECT_TRUE(f.finished);
    const Session* session = lock_archive(*f.archive)->find(record);
    ASSERT_EQ(session->bills.size(), 1u);
    EXPECT_FALSE(session->bills[0].bill.finalized);
}

// A Gemini reconnect is not raced against the stop, so a reconnect that hangs makes the task
// ignore its stop signal.
void hang_in_reconnect(EngineLoopFixture& f) {
    f.services.prepare = nullptr;
    auto script = f.services.sessions.at(0);
    script->emit(ProviderEvent::usage_unavailable("goAway"));
    // Set after the first start has passed, so only the reconnect hangs. The notice before it
    // makes the drive take the close that follows as a reason to reconnect, not as the end; starts
    // then counts 2 on the same script.
    script->hold_start = true;
    script->emit(ProviderEvent::closed());
    f.run();
    ASSERT_EQ(script->starts, 2);
}

TEST(EngineLoop, AtExitTasksThatDoNotEndAreAbortedAfterSevenSecondsAndTheirBillsFiled) {
    testing::TempDir dir;
    EngineLoopFixture f;
    const std::string record = f.begin_meeting_record(dir, "gemini");
    f.start();
    f.start_direction(Direction::Speak, ProviderKind::GeminiLiveTranslate);
    f.run();
    hang_in_reconnect(f);
    f.shutdown.sender.send(true);
    f.run();
    // 6900 ms + 100 ms reaches the exit limit of 7 s. Nothing is cancelled before that; then the
    // hung reconnect is aborted, and the bill is still filed although the task did not end by
    // itself.
    f.advance(6900ms);
    EXPECT_FALSE(f.finished);
    EXPECT_EQ(f.services.sessions.at(0)->starts_cancelled, 0);
    f.advance(100ms);
    EXPECT_TRUE(f.finished);
    EXPECT_EQ(f.services.sessions.at(0)->starts_cancelled, 1);
    const Session* session = lock_archive(*f.archive)->find(record);
    ASSERT_EQ(session->bills.size(), 1u);
}

TEST(EngineLoop, AReplacedTaskThatIgnoresItsStopIsAbortedAfterEightSeconds) {
    EngineLoopFixture f;
    f.start();
    f.start_direction(Direction::Speak, ProviderKind::GeminiLiveTranslate);
    f.run();
    hang_in_reconnect(f);
    f.stop_direction(Direction::Speak);
    f.run();
    // A replaced task gets 8 s from its stop, one more than at exit: 7900 ms leaves it alone and
    // the next 100 ms aborts it.
    f.advance(7900ms);
    EXPECT_EQ(f.services.sessions.at(0)->starts_cancelled, 0);
    f.advance(100ms);
    EXPECT_EQ(f.services.sessions.at(0)->starts_cancelled, 1);
}

TEST(EngineLoop, WithoutTasksTheLoopEndsAtOnceOnExit) {
    EngineLoopFixture f;
    f.start();
    f.shutdown.sender.send(true);
    f.run();
    // No advance is needed: with no task to wait for, the loop ends in the same run that sees the
    // signal.
    EXPECT_TRUE(f.finished);
}

}  // namespace
}  // namespace orvane
