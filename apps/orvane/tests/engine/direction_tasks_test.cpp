/*
 * Drives one translation direction's task by hand on a polled io_context and reads what it leaves
 * in its channels. A scripted session plays the service: a test emits provider events or holds the
 * start, the task reacts when the context is polled, and its report and bill wait in channels
 * whose receivers the fixture keeps. The last tests do the same for the consumer that stamps
 * captions with a sequence and passes them on, where a shared counter decides whether a session is
 * still the current one.
 */
#include "engine/direction_tasks.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "drive_test_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::SessionScript;

// The rows separate three steps: the direction's prefix, the redaction of a key inside the text,
// and the replacement of a bare read failure by the broken-connection text. The last row shows
// that an error already worded that way is not altered.
TEST(DirectionStatusText, PrefixesTheRedactedErrorByDirection) {
    struct Case {
        Direction direction;
        const char* error;
        const char* text;
    };
    const Case cases[] = {
        {Direction::Speak, "boom", "我说：boom"},
        {Direction::Listen, "boom", "我听：boom"},
        {Direction::Listen, "", "我听："},
        {Direction::Listen, "rejected X-Api-Key: abc123 now", "我听：rejected X-Api-Key: <redacted> now"},
        // A connection that broke after the service answered is told as such, not as the read.
        {Direction::Speak, "socket read failed", "我说：翻译服务连接已中断"},
        {Direction::Listen, "doubao read failed", "我听：翻译服务连接已中断"},
        {Direction::Speak, "翻译服务连接已中断", "我说：翻译服务连接已中断"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(direction_status_text(c.direction, c.error), c.text);
    }
}

// One direction task on an io_context polled by the test.
struct TaskFixture {
    // Runs after the member initialisers below, so the channels and the script exist when the
    // inputs are assembled. The capture receiver is moved into the task, while the caption,
    // playback, bill and status receivers stay with the fixture for the checks.
    explicit TaskFixture(Direction direction) {
        script->kind = ProviderKind::QwenLiveTranslate;
        // Raises the counter from 0 to this task's own sequence, 5, so the task begins as the
        // current one; a test makes it stale by storing 6.
        counter->store(sequence);
        inputs.emplace(DirectionTaskInputs{ProviderStream(script->kind, direction == Direction::Listen),
                                           std::move(capture.receiver),
                                           std::make_unique<testing::ScriptedSession>(script),
                                           LanguagePair::zh_to_en(),
                                           direction,
                                           script->kind,
                                           captions.sender,
                                           playback.sender,
                                           stop.receiver,
                                           "stream-1",
                                           bills.sender,
                                           status.sender,
                                           sequence,
                                           refusal});
    }
    // Drops the context, with any suspended work it still holds, while the channels, clock and
    // script that such work may use are still alive.
    ~TaskFixture() { ctx.reset(); }

    void spawn() {
        // Moves the inputs out, so a fixture can spawn once: a second call would read an empty
        // optional. The closing run takes the task as far as it can go without a new event.
        task.emplace(spawn_direction_task(ctx->get_executor(), std::move(*inputs),
                                          DriveOptions(clock, std::uint64_t{3})));
        inputs.reset();
        run();
    }
    void run() {
        // A context that ran out of work stays stopped, and poll would then return 0 at once;
        // restart clears that. The loop goes on until no handler is ready, because one handler can
        // make the next one ready.
        ctx->restart();
        while (ctx->poll() > 0) {
        }
    }
    void advance(std::chrono::steady_clock::duration step) {
        clock->advance(step);
        run();
    }

    std::uint64_t sequence = 5;
    SequenceCounter counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<SessionScript> script = std::make_shared<SessionScript>();
    std::shared_ptr<ManualEngineClock> clock = ManualEngineClock::create();
    ChannelEnds<CaptureChunk> capture = make_channel<CaptureChunk>(128);
    ChannelEnds<CaptionItem> captions = make_channel<CaptionItem>(64);
    ChannelEnds<PlaybackItem> playback = make_channel<PlaybackItem>(64);
    ChannelEnds<StreamBill> bills = make_unbounded_channel<StreamBill>();
    ChannelEnds<StatusReport> status = make_channel<StatusReport>(kStatusReportCapacity);
    Watch<bool> stop = make_watch(false);
    AdmissionRefusal refusal = std::make_shared<std::atomic<bool>>(false);
    std::optional<DirectionTaskInputs> inputs;
    std::optional<DirectionTask> task;
    std::unique_ptr<boost::asio::io_context> ctx = std::make_unique<boost::asio::io_context>();
};

TEST(DirectionTask, StartsWithTheDirectionsCodesAndAFailureBecomesOneReport) {
    TaskFixture f(Direction::Listen);
    f.spawn();
    ASSERT_EQ(f.script->requests.size(), 1u);
    // The pair is zh to en, and listening turns it round: the other side's English is the source
    // and Chinese the target.
    EXPECT_EQ(f.script->requests[0], (StartRequest{"zh", std::string("en"), false}));
    // The key's value must not leave the task: "key=sk-1" is reported as "key=<redacted>", with
    // the words around it kept.
    f.script->emit(ProviderEvent::error("bad key=sk-1 here"));
    f.run();
    EXPECT_TRUE(f.task->is_finished());
    auto report = f.status.receiver.try_receive();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(*report, (StatusReport{"我听：bad key=<redacted> here", 5, Direction::Listen, false}));
    EXPECT_FALSE(f.status.receiver.try_receive().has_value());
}

// The report carries why the session failed, decided from its error as it failed: a
// connection that broke after it was made is told apart from a service that could not be
// reached, whatever the window's notice says later.
TEST(DirectionTask, AFailureReportsItsCause) {
    const struct {
        const char* name;
        ProviderEvent event;
        const char* text;
        ui::SessionFailureCause cause;
    } cases[] = {
        {"the connection ended", ProviderEvent::ended(), "我说：翻译服务连接已中断",
         ui::SessionFailureCause::ConnectionDropped},
        {"a read that failed", ProviderEvent::connection_lost("socket read failed"), "我说：翻译服务连接已中断",
         ui::SessionFailureCause::ConnectionDropped},
        {"the service refused", ProviderEvent::error("quota exceeded"), "我说：quota exceeded",
         ui::SessionFailureCause::Unreachable},
        // Its message's words were read as the cause: titled as a broken connection.
        {"a refusal whose message holds socket read failed",
         ProviderEvent::error("upstream socket read failed; check your key"),
         "我说：upstream socket read failed; check your key", ui::SessionFailureCause::Unreachable},
        {"a refusal whose message holds the broken connection's words", ProviderEvent::error("翻译服务连接已中断（上游）"),
         "我说：翻译服务连接已中断（上游）", ui::SessionFailureCause::Unreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaskFixture f(Direction::Speak);
        f.spawn();
        f.script->emit(c.event);
        f.run();
        auto report = f.status.receiver.try_receive();
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(report->text, c.text);
        EXPECT_EQ(report->cause, c.cause);
    }
}

TEST(DirectionTask, ADriveThatFailsAfterItsSessionWasReplacedStillReports) {
    TaskFixture f(Direction::Speak);
    // Holding the start leaves the task waiting in its handshake, so the test can raise the
    // counter before the prepared error is delivered.
    f.script->hold_start = true;
    f.script->start_errors.push_back(EngineError::provider("handshake refused"));
    f.spawn();
    f.counter->store(6);  // a newer command for the direction
    f.script->release_start();
    f.run();
    auto report = f.status.receiver.try_receive();
    ASSERT_TRUE(report.has_value());
    // The report keeps sequence 5 although the counter says 6: the task does not judge whether it
    // is stale, it leaves that to the reader of the report.
    EXPECT_EQ(*report, (StatusReport{"我说：handshake refused", 5, Direction::Speak, false}));
}

TEST(DirectionTask, AStartItsAdmissionRefusedIsReportedAsSuch) {
    TaskFixture f(Direction::Speak);
    f.script->start_errors.push_back(EngineError::provider("余额不足"));
    f.refusal->store(true);  // as the admission does before its start fails
    f.spawn();
    f.run();
    auto report = f.status.receiver.try_receive();
    ASSERT_TRUE(report.has_value());
    // The last field is true here because of the shared refusal flag, not because of the error's
    // words.
    EXPECT_EQ(*report, (StatusReport{"我说：余额不足", 5, Direction::Speak, true}));
}

TEST(DirectionTask, AStoppedDriveEndsQuietly) {
    TaskFixture f(Direction::Speak);
    // Lets the session finish as soon as it is told to close, so the task ends in the same run,
    // with no need to advance the clock.
    f.script->finish_on_mark_closing = true;
    f.spawn();
    f.stop.sender.send(true);
    f.run();
    EXPECT_TRUE(f.task->is_finished());
    EXPECT_FALSE(f.status.receiver.try_receive().has_value());
    EXPECT_TRUE(f.bills.receiver.try_receive().has_value()) << "its one bill";
}

TEST(DirectionTask, AnAbortedTaskSendsNoReport) {
    TaskFixture f(Direction::Speak);
    f.script->hold_start = true;
    f.spawn();
    // The start is still held, so the abort cuts the task off inside it; an abort is not a failure
    // and leaves the status channel empty.
    f.task->abort();
    f.run();
    EXPECT_TRUE(f.task->is_finished());
    EXPECT_FALSE(f.status.receiver.try_receive().has_value());
}

TEST(RetireDirectionTask, WaitsEightSecondsBeforeItAborts) {
    for (const bool ends_by_itself : {true, false}) {
        SCOPED_TRACE(ends_by_itself ? "ends by itself" : "ignores its stop");
        TaskFixture f(Direction::Speak);
        f.script->hold_start = true;
        f.spawn();
        retire_direction_task(f.ctx->get_executor(), *f.task, f.clock);
        f.advance(7999ms);
        EXPECT_FALSE(f.task->is_finished());
        if (ends_by_itself) {
            // The task is released and stopped before the limit, so it closes in its own way; a
            // count of 0 cancelled starts tells this end from an abort.
            f.script->release_start();
            f.script->finish_on_mark_closing = true;
            f.stop.sender.send(true);
            f.run();
            EXPECT_TRUE(f.task->is_finished());
            EXPECT_EQ(f.script->starts_cancelled, 0);
        } else {
            // 7999 ms + 1 ms reaches 8000 ms, and the abort cancels the start that was still held.
            f.advance(1ms);
            EXPECT_TRUE(f.task->is_finished());
            EXPECT_EQ(f.script->starts_cancelled, 1);
        }
    }
}

TEST(CaptionForwardTask, StampsCurrentItemsAndDropsThoseOfAReplacedSession) {
    boost::asio::io_context ctx;
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(3);
    auto events = make_channel<CaptionEvent>(kCaptionEventCapacity);
    ChannelSender<CaptionItem> items = spawn_queue_consumer(ctx.get_executor(), events.sender, counter, 3);
    const auto run = [&] {
        ctx.restart();
        while (ctx.poll() > 0) {
        }
    };
    ASSERT_TRUE(items.try_send(CaptionItem{true, CaptionUpdate{"one", CaptionSide::Original, CaptionPhase::Final}})
                    .has_value());
    // Run before the counter changes, so that "one" is handled as current; "two" is sent after the
    // counter became 4 and no longer matches the consumer's 3.
    run();
    counter->store(4);
    ASSERT_TRUE(items.try_send(CaptionItem{true, CaptionUpdate{"two", CaptionSide::Original, CaptionPhase::Final}})
                    .has_value());
    run();
    auto first = events.receiver.try_receive();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->sequence, 3u);
    EXPECT_EQ(first->direction, Direction::Listen);
    EXPECT_EQ(first->update.text, "one");
    EXPECT_FALSE(events.receiver.try_receive().has_value()) << "the replaced session's caption is dropped";
}

TEST(CaptionForwardTask, WaitsWhileTheEngineLoopsChannelIsFull) {
    boost::asio::io_context ctx;
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(1);
    // Room for a single event, so the second caption finds the channel full and the consumer has
    // to wait.
    auto events = make_channel<CaptionEvent>(1);
    ChannelSender<CaptionItem> items = spawn_queue_consumer(ctx.get_executor(), events.sender, counter, 1);
    const auto run = [&] {
        ctx.restart();
        while (ctx.poll() > 0) {
        }
    };
    for (const char* text : {"a", "b", "c"}) {
        ASSERT_TRUE(items.try_send(CaptionItem{false, CaptionUpdate{text, CaptionSide::Translation,
                                                                    CaptionPhase::Delta}})
                        .has_value());
    }
    run();
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        auto event = events.receiver.try_receive();
        ASSERT_TRUE(event.has_value());
        seen += event->update.text;
        // Each receive frees the one slot, and the run lets the waiting consumer fill it again;
        // without it the next receive would find nothing. Reading a, b, c in turn shows that
        // waiting neither loses nor reorders captions.
        run();
    }
    EXPECT_EQ(seen, "abc");
}

}  // namespace
}  // namespace orvane
