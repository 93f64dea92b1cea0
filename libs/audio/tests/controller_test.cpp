/*
 * Tests the controller that owns the audio library on a thread of its own and serves requests from
 * other threads, using an in-memory library in place of a real one. Hooks on that library run on
 * the controller thread, which lets a test hold it, make it panic or release a handle there. Much
 * of the file is about endings: requesters that give up, handles and controllers released on
 * awkward threads, and requests that meet a controller on its way out. Elapsed times are compared
 * with 900 ms to tell an immediate answer from one that came only when a time limit ran out.
 */
#include "orvane/audio/controller.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <future>
#include <set>
#include <thread>

#include "audio_test_support.hpp"
#include "controller_state.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::MemoryControllerTest;
using test::StderrCapture;
using test::wait_until;

// Sets an environment variable for a scope, or removes it when the value is null, and puts the
// earlier state back at the end. The environment belongs to the whole process, so the object
// should outlive the threads that read it.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied because the pointer from getenv may not survive the setenv
        // below.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvVar() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    // Empty means the variable was not set, which differs from being set to an empty string.
    std::optional<std::string> old_;
};

TEST(AudioControllerSpawn, AnnouncesTheBackendOnEveryStart) {
    StderrCapture err;
    auto audio = MemoryAudio::create();
    {
        auto controller = AudioController::spawn_with(audio->factory());
        ASSERT_TRUE(controller);
    }
    // Leaving the block drops the only controller. The context is checked without waiting, so the
    // release has to finish the teardown before it returns.
    EXPECT_FALSE(audio->context_alive()) << "the last reference stops the controller and destroys the context";
    EXPECT_TRUE(err.contains("ORVANE_AUDIO backend=memory binding=0.38.0\n"));
}

TEST(AudioControllerSpawn, ReportsALibraryThatCannotStart) {
    auto audio = MemoryAudio::create();
    // The library code -5 reaches the caller as the name DeviceUnavailable inside the error text.
    audio->fail_init(-5);
    auto controller = AudioController::spawn_with(audio->factory());
    ASSERT_FALSE(controller);
    EXPECT_EQ(controller.error().display(), "cubeb context: DeviceUnavailable");
}

TEST(AudioControllerSpawn, GivesUpAfterOneSecondAndTheLateControllerTearsItselfDown) {
    auto audio = MemoryAudio::create();
    std::promise<void> release;
    // A shared future can be copied, so the hook carries its own reference to the state it waits
    // for.
    std::shared_future<void> released = release.get_future().share();
    audio->on_init([released] {
        if (released.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "gave up after 30 s waiting for the test to release the held init";
        }
    });
    const auto start = std::chrono::steady_clock::now();
    auto controller = AudioController::spawn_with(audio->factory());
    ASSERT_FALSE(controller);
    EXPECT_EQ(controller.error().display(), "audio control thread exited");
    // The hook holds the start for up to 30 s, so returning within 3 s shows that the requester
    // stopped waiting by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

    release.set_value();
    // The count of created contexts is part of the condition because no context is alive before
    // the late start finishes either; without it the wait could succeed too early.
    EXPECT_TRUE(wait_until([&] { return audio->contexts_created() == 1 && !audio->context_alive(); }));
}

// A panic in the hook ends the controller thread before it has answered. The requester must learn
// of that from the lost answer, well before its one second limit.
TEST(AudioControllerSpawn, AThreadThatDiesDuringStartUpIsReportedAtOnce) {
    auto audio = MemoryAudio::create();
    audio->on_init([] { panic("library exploded"); });
    StderrCapture err;
    const auto start = std::chrono::steady_clock::now();
    auto controller = AudioController::spawn_with(audio->factory());
    ASSERT_FALSE(controller);
    EXPECT_EQ(controller.error().display(), "audio control thread exited");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms) << "no need to wait for the time limit";
    // The panic line is written by the other thread, so the test waits for it instead of reading
    // the file once.
    EXPECT_TRUE(err.wait_for("ORVANE_PANIC thread=orvane-audio-control message=library exploded"));
}

TEST_F(MemoryControllerTest, OpensFromTwoThreadsRunOneAfterTheOtherWithConsecutiveIds) {
    auto queue_a = PlaybackQueue::create(1000);
    auto queue_b = PlaybackQueue::create(1000);
    // Each thread writes its own result, and the test reads them only after both joins.
    std::optional<Result<StreamHandle, AudioError>> a, b;
    orvane::test::BoundedThread ta([&] { a.emplace(open_output("speakers", queue_a)); });
    orvane::test::BoundedThread tb([&] { b.emplace(open_output("speakers", queue_b)); });
    ta.join();
    tb.join();
    ASSERT_TRUE(*a);
    ASSERT_TRUE(*b);
    // Which thread comes first is not fixed, so the ids are compared as a set.
    EXPECT_EQ((std::set<std::uint64_t>{(*a)->stream_id(), (*b)->stream_id()}), (std::set<std::uint64_t>{1, 2}));
    auto third = open_output("speakers", queue_a);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->stream_id(), 3u);
}

TEST_F(MemoryControllerTest, ReleasingTheHandleClosesTheStream) {
    auto handle = open_output("speakers", PlaybackQueue::create(100));
    ASSERT_TRUE(handle);
    auto stream = audio->last_stream();
    // Opening has already started the stream once; no separate start request is needed.
    EXPECT_EQ(stream->start_calls(), 1);
    EXPECT_FALSE(stream->destroyed());
    { auto released = std::move(*handle); }
    EXPECT_TRUE(stream->destroyed()) << "closed before the release returns";
    EXPECT_EQ(stream->stop_calls(), 2) << "stopped, then stopped once more on destruction";
    EXPECT_EQ(audio->live_streams(), 0);
}

TEST_F(MemoryControllerTest, OutputLatencyComesFromTheOpenStreamOnly) {
    audio->set_stream_latency(1234u);
    auto handle = open_output("speakers", PlaybackQueue::create(100));
    ASSERT_TRUE(handle);
    EXPECT_EQ(controller->output_latency(*handle), 1234u);
    // The library's own code is not passed on: any caller sees the general message. After close()
    // the message changes, so a closed stream can be told from one that cannot report its latency.
    audio->set_stream_latency(fail(LibraryCode{-1}));
    EXPECT_EQ(controller->output_latency(*handle).error().display(), "output latency unavailable");
    handle->close();
    EXPECT_EQ(controller->output_latency(*handle).error().display(), "audio stream closed");
}

// Calls the command function directly on a state object, without a controller thread, because no
// handle would ever carry an id that was not given out.
TEST(ControllerState, ClosingAnUnknownIdChangesNothing) {
    auto audio = MemoryAudio::create();
    auto backend = audio->factory()();
    ASSERT_TRUE(backend);
    audio_detail::ControllerState state(std::move(*backend));
    audio_detail::run_close_stream_command(state, 42);
    EXPECT_TRUE(state.streams.empty());
}

TEST_F(MemoryControllerTest, HasEndedReportsExactlyTheFinalStates) {
    auto handle = open_output("speakers", PlaybackQueue::create(100));
    ASSERT_TRUE(handle);
    auto stream = audio->last_stream();
    EXPECT_FALSE(handle->has_ended());
    // Started is reported first to show that a state change alone does not count as an end.
    stream->report_state(BackendStreamState::Started);
    EXPECT_FALSE(handle->has_ended());
    stream->report_state(BackendStreamState::Drained);
    EXPECT_TRUE(handle->has_ended());
}

// An open whose requester gave up used to stay running with no handle that could close it.
TEST_F(MemoryControllerTest, AnOpenWhoseRequesterGaveUpIsClosedAgain) {
    // The open is held inside the library until its requester has timed out. When it then
    // succeeds, nobody is left to receive the handle, so the controller has to close the stream
    // itself.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    audio->on_stream_init([released] {
        if (released.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "gave up after 30 s waiting for the test to release the held stream init";
        }
    });
    // Each living copy of the consumer holds a reference to this token, so a count of 1 means that
    // every copy, including the capture worker's, has been destroyed.
    auto consumer_token = std::make_shared<int>(0);

    auto late = open_input("mic", [consumer_token](CaptureSink) {});
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().display(), "audio controller timed out");

    release.set_value();
    // The stream may not exist yet when polling begins, so it is checked for null first.
    ASSERT_TRUE(wait_until([&] { return audio->last_stream() && audio->last_stream()->destroyed(); }));
    EXPECT_EQ(audio->live_streams(), 0);
    EXPECT_TRUE(wait_until([&] { return consumer_token.use_count() == 1; })) << "its capture worker is gone too";

    audio->on_stream_init(nullptr);
    auto next = open_input("mic");
    ASSERT_TRUE(next) << "the controller is still serving";
    EXPECT_EQ(next->stream_id(), 2u) << "the orphan's id is not reused";
}

// Releasing a handle on the controller thread used to wait for its own answer and time out.
TEST_F(MemoryControllerTest, AHandleReleasedOnTheControllerThreadClosesAtOnce) {
    auto handle = open_output("speakers", PlaybackQueue::create(100));
    ASSERT_TRUE(handle);
    auto stream = audio->last_stream();
    // The handle is moved into shared storage so that the hook can be copied and still empty the
    // one handle there is. The hook runs while the controller thread is serving list_devices
    // below, so the release happens on that very thread.
    auto holder = std::make_shared<std::optional<StreamHandle>>(std::move(*handle));
    audio->on_enumerate([holder] { holder->reset(); });

    const auto start = std::chrono::steady_clock::now();
    auto devices = controller->list_devices(StreamDirection::Output);
    EXPECT_TRUE(devices) << devices.error().display();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_TRUE(stream->destroyed());
}

// What a consumer holds and lets go of on its first block.
struct HeldByConsumer {
    // Guards the two optionals, which the test thread fills and the capture worker empties.
    std::mutex mutex;
    std::optional<AudioController> controller;
    std::optional<StreamHandle> handle;
    std::atomic<bool> released{false};
    // Stays -1 until a release has been measured, in nanoseconds.
    std::atomic<std::int64_t> release_ns{-1};

    CaptureConsumer consumer() {
        // The consumer keeps a plain pointer to this object, so the object must live until the
        // stream and its worker have finished with it.
        return [self = this](CaptureSink) {
            std::optional<AudioController> controller;
            std::optional<StreamHandle> handle;
            {
                std::lock_guard lock(self->mutex);
                // Later blocks find nothing left to release and return at once.
                if (self->released) return;
                controller = std::move(self->controller);
                // Moving out of an optional leaves it engaged with a moved-from value; the reset
                // makes it empty.
                self->controller.reset();
                handle = std::move(self->handle);
                self->handle.reset();
            }
            // Both objects are released outside the lock, so a release that blocks or runs other
            // code does not hold the mutex.
            const auto start = std::chrono::steady_clock::now();
            handle.reset();
            controller.reset();
            self->release_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
            // Written last: a test that sees `released` as true also sees the measured time.
            self->released = true;
        };
    }
};

// One 20 ms block of the fixture's stereo 48 kHz microphone.
const std::vector<float> kOneBlock(960 * 2, 0.25f);

// Releasing the last controller reference inside a consumer used to deadlock: the release
// joined the controller thread, whose teardown joined the consumer's own worker.
TEST_F(MemoryControllerTest, TheLastControllerReferenceReleasedInsideAConsumerEndsTheController) {
    auto held = std::make_shared<HeldByConsumer>();
    auto handle = open_input("mic", held->consumer());
    ASSERT_TRUE(handle);
    auto stream = audio->last_stream();
    {
        std::lock_guard lock(held->mutex);
        held->handle.emplace(std::move(*handle));
        held->controller.emplace(std::move(*controller));
        // The fixture's optional still holds the moved-from controller, so it is emptied too. From
        // here on the consumer has the last reference.
        controller.reset();
    }
    // Nothing is released until a block is delivered; the consumer runs on it and lets go of the
    // stream's handle, then of the controller.
    EXPECT_EQ(stream->capture(kOneBlock), 960);
    ASSERT_TRUE(wait_until([&] { return held->released.load(); })) << "the release returned";
    EXPECT_TRUE(wait_until([&] { return !audio->context_alive(); })) << "the controller tore down";
    EXPECT_TRUE(stream->destroyed());
    EXPECT_EQ(audio->live_streams(), 0);
}

// Releasing a capture stream's own handle inside its consumer used to wait a second for a
// close that could only run once the consumer returned.
TEST_F(MemoryControllerTest, AHandleReleasedInsideItsOwnConsumerClosesWithoutStalling) {
    // Only the handle is given to the consumer. The fixture keeps the controller, so it can be
    // asked afterwards whether it still serves requests.
    auto held = std::make_shared<HeldByConsumer>();
    auto handle = open_input("mic", held->consumer());
    ASSERT_TRUE(handle);
    auto stream = audio->last_stream();
    {
        std::lock_guard lock(held->mutex);
        held->handle.emplace(std::move(*handle));
    }
    EXPECT_EQ(stream->capture(kOneBlock), 960);
    ASSERT_TRUE(wait_until([&] { return held->released.load(); }));
    EXPECT_LT(held->release_ns.load(), std::chrono::nanoseconds(900ms).count()) << "no wait for the request's time limit";
    // The close may finish after the release has returned, since the worker must leave the
    // consumer first; the test therefore polls for it.
    EXPECT_TRUE(wait_until([&] { return stream->destroyed(); })) << "the stream is closed all the same";
    auto devices = controller->list_devices(StreamDirection::Input);
    EXPECT_TRUE(devices) << "the controller is still serving";
}

// The panic hits while a request is being served. That request and a later one get different
// errors, and the open stream is closed although the test still holds its handle.
TEST_F(MemoryControllerTest, AfterThePanicOfACommandRequestsFindTheControllerClosed) {
    auto handle = open_output("speakers", PlaybackQueue::create(100));
    ASSERT_TRUE(handle);
    StderrCapture err;
    audio->on_enumerate([] { panic("enumeration exploded"); });
    auto failed = controller->list_devices(StreamDirection::Output);
    ASSERT_FALSE(failed);
    // The dropped reply releases the requester: a requester left to its time limit reads "audio
    // controller timed out" instead, however long a busy machine takes.
    EXPECT_EQ(failed.error().display(), "audio controller exited during operation");
    EXPECT_TRUE(wait_until([&] { return !audio->context_alive(); })) << "streams closed, context destroyed";
    EXPECT_EQ(audio->live_streams(), 0);

    auto closed = controller->list_devices(StreamDirection::Output);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().display(), "audio controller closed");
    EXPECT_TRUE(err.wait_for("ORVANE_PANIC thread=orvane-audio-control message=enumeration exploded"));
}

TEST_F(MemoryControllerTest, ARequestSentWhileTheEndingControllerTearsDownFindsItClosed) {
    StderrCapture err;
    audio->on_enumerate([] { panic("enumeration exploded"); });
    // The controller thread is held just after its context is destroyed, while it still tears
    // down, until the request below has its answer (or 10 s have passed).
    std::atomic<bool> torn_down{false};
    // If an assertion ends the test early, destroying this promise also makes the future ready, so
    // the controller thread is not held for the full wait.
    std::promise<void> answered;
    auto answered_future = answered.get_future().share();
    audio->on_context_destroyed([&torn_down, answered_future] {
        // The flag is touched before the wait and not after it, so the hook uses no local of the
        // test once the answer has been given.
        torn_down = true;
        (void)answered_future.wait_for(test::scaled(10s));
    });
    ASSERT_FALSE(controller->list_devices(StreamDirection::Output));
    // Only from this point is the controller known to be past its context and still inside its
    // teardown, which is the moment the second request has to hit.
    ASSERT_TRUE(wait_until([&] { return torn_down.load(); }));

    auto late = controller->list_devices(StreamDirection::Output);
    answered.set_value();
    ASSERT_FALSE(late);
    // Queued for a receiver about to drop it, the request would wait out its time limit.
    EXPECT_EQ(late.error().display(), "audio controller closed");
}

TEST(AudioControllerDiagnostics, PrintsEveryOpenStreamOnceASecond) {
    // Declared first, so the variable is set before the controller thread starts and restored only
    // after the handle and the controller are gone.
    EnvVar diagnostics("ORVANE_AUDIO_DIAGNOSTICS", "");  // present, even empty, switches them on
    StderrCapture err;
    auto audio = MemoryAudio::create();
    audio->set_devices(StreamDirection::Output, {test::device("speakers", "Speakers \"A\"")});
    auto controller = AudioController::spawn_with(audio->factory());
    ASSERT_TRUE(controller);
    auto queue = PlaybackQueue::create(96000);
    // 4800 samples are 100 ms at 48 kHz, the queued_ms expected below. The stream's two channels
    // do not halve it, because the queue counts mono samples.
    queue->push(std::vector<float>(4800, 0.1f));
    auto handle = controller->open_output_stream_default(DeviceSelector::id("speakers"), queue);
    ASSERT_TRUE(handle);
    // The in-memory stream runs no callback by itself, so the frame counts and the callback time
    // stay 0. Quotes in the device name are escaped to keep the field readable as one value. The
    // handle has to stay alive here, since only open streams are printed.
    EXPECT_TRUE(err.wait_for(
        "ORVANE_CUBEB device=\"Speakers \\\"A\\\"\" rate=48000 channels=2 state=created requested_frames=0 "
        "played_frames=0 queued_ms=100 max_callback_us=0\n",
        5s))
        << err.text();
}

}  // namespace
}  // namespace orvane
