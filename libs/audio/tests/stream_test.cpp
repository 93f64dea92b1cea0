/*
 * Opens streams through the audio controller on an in-memory library, then plays the library's
 * part by calling the stream's data and state callbacks directly. The first half checks what an
 * open asks of the library, which requests are refused and that a refusal leaves no stream, worker
 * or id behind. The second half follows samples from the playback queue to the output buffer, and
 * from the input buffer through the capture worker to the consumer. The handle's atomic status and
 * counters are how both halves see what the callbacks did. Captured blocks arrive on another
 * thread, so those checks wait and lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "audio_test_support.hpp"
#include "open_stream.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::device;
using test::MemoryControllerTest;
using test::StderrCapture;
using test::wait_until;

// Adds nothing to the base fixture. The separate type gives these tests their own suite name,
// since tests of one suite must share one fixture class.
class StreamOpening : public MemoryControllerTest {};

TEST(StreamKinds, NineteenChannelCountsWithTheirLayouts) {
    int kinds = 0;
    // The total over 0 to 80 fails when a kind is added or dropped, even at a count not named
    // here. The refused values listed below sit next to 16, 24, 32 and 64.
    for (std::uint32_t n = 0; n <= 80; ++n) kinds += audio_detail::is_stream_kind(n) ? 1 : 0;
    EXPECT_EQ(kinds, 19);
    for (std::uint32_t n : {17u, 23u, 25u, 31u, 33u, 63u, 65u, 0u}) EXPECT_FALSE(audio_detail::is_stream_kind(n)) << n;
    EXPECT_EQ(audio_detail::layout_for(1), ChannelLayout::Mono);
    EXPECT_EQ(audio_detail::layout_for(2), ChannelLayout::Stereo);
    EXPECT_EQ(audio_detail::layout_for(6), ChannelLayout::Undefined);
}

TEST_F(StreamOpening, EachKindOpensWithItsLayoutInBothDirections) {
    for (std::uint32_t n : {1u, 2u, 6u, 16u, 24u, 32u, 64u}) {
        SCOPED_TRACE(n);
        audio->set_devices(StreamDirection::Output, {device("out", "Out", n)});
        audio->set_devices(StreamDirection::Input, {device("in", "In", n)});
        auto out = open_output("out", PlaybackQueue::create(10));
        ASSERT_TRUE(out) << out.error().display();
        // Rate and channel count come from the device entry, not from the caller. This has to be
        // read before the input is opened, because last_stream() then refers to the newer stream.
        EXPECT_EQ(audio->last_stream()->params(), (StreamParams{48000, n, audio_detail::layout_for(n)}));
        EXPECT_EQ(audio->last_stream()->direction(), StreamDirection::Output);
        EXPECT_EQ(audio->last_stream()->name(), "Orvane audio");
        auto in = open_input("in");
        ASSERT_TRUE(in) << in.error().display();
        EXPECT_EQ(audio->last_stream()->params().channels, n);
        EXPECT_EQ(audio->last_stream()->direction(), StreamDirection::Input);
        EXPECT_TRUE(in->capture_stats());
        EXPECT_FALSE(out->capture_stats());
    }
}

TEST_F(StreamOpening, ChannelCountsWithoutAKindAreRefused) {
    for (std::uint32_t n : {17u, 0u}) {
        SCOPED_TRACE(n);
        audio->set_devices(StreamDirection::Output, {device("out", "Out", n)});
        auto out = open_output("out", PlaybackQueue::create(10));
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().display(),
                  "unsupported client channel count " + std::to_string(n) + "; refusing to reinterpret audio");
    }
    // The refusal comes before the library is asked for a stream, so nothing was created that
    // would need closing.
    EXPECT_TRUE(audio->streams().empty());
}

TEST_F(StreamOpening, ACaptureOfAnUnsupportedCountStopsItsWorkerBeforeReplying) {
    audio->set_devices(StreamDirection::Input, {device("in", "In", 17)});
    // The consumer copies this pointer, so its use count shows whether a copy of the consumer is
    // still alive somewhere.
    auto token = std::make_shared<int>(0);
    auto in = open_input("in", [token](CaptureSink) {});
    ASSERT_FALSE(in);
    EXPECT_EQ(in.error().display(), "unsupported client channel count 17; refusing to reinterpret audio");
    // Read without waiting: by the time the error is returned the count must be back to this
    // test's own reference.
    EXPECT_EQ(token.use_count(), 1) << "the worker and its consumer are gone";
}

TEST_F(StreamOpening, TheCapturePipelineRefusesItsFormatBeforeTheKindIsChecked) {
    // 2000 channels have no stream kind either, so the message tells which check ran first. With
    // 17 channels the capture pipeline accepts the format and the kind check answers instead.
    audio->set_devices(StreamDirection::Input, {device("in", "In", 2000)});
    auto in = open_input("in");
    ASSERT_FALSE(in);
    EXPECT_EQ(in.error().display(), "invalid capture format or capacity");
}

TEST_F(StreamOpening, EachDirectionNeedsItsCounterpart) {
    auto out = open_output("speakers", nullptr);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().display(), "output queue missing");
    // Calls the controller directly with empty values for both of the last arguments, so the input
    // has nowhere to deliver its samples.
    auto in = controller->open_stream(DeviceSelector::id("mic"), StreamDirection::Input, {}, nullptr);
    ASSERT_FALSE(in);
    EXPECT_EQ(in.error().display(), "capture writer missing");
    EXPECT_TRUE(audio->streams().empty()) << "no library stream is left behind";
}

TEST_F(StreamOpening, LatencyIsTheLibraryMinimumWithinTenMillisecondsAnd96000Frames) {
    struct Case {
        std::uint32_t rate;
        Result<std::uint32_t, LibraryCode> minimum;
        std::uint32_t expected;
    };
    // The floor is 10 ms at the device rate, so 100 becomes 441 at 44100 Hz and 0 becomes 80 at
    // 8000 Hz. The ceiling is 96000 frames, and 1200 lies between and is kept. When the library
    // cannot tell its minimum, the result is 960 frames, 20 ms at 48 kHz.
    const Case cases[] = {
        {44100, 100u, 441},  {44100, 200000u, 96000}, {48000, fail(LibraryCode{-4}), 960},
        {48000, 1200u, 1200}, {8000, 0u, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        audio->set_devices(StreamDirection::Output, {device("out", "Out", 2, c.rate)});
        audio->set_min_latency(c.minimum);
        auto out = open_output("out", PlaybackQueue::create(10));
        ASSERT_TRUE(out);
        EXPECT_EQ(audio->last_stream()->latency_frames(), c.expected);
    }
}

TEST_F(StreamOpening, LibraryRefusalsLeaveNothingBehind) {
    // The first failure hits the creation of the stream, the second its start, when a stream
    // already exists and has to be taken down again.
    audio->fail_stream_init(-2);
    auto refused = open_output("speakers", PlaybackQueue::create(10));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "cubeb stream Speakers at 48000 Hz / 2 channels: InvalidFormat");

    // Clears the first injected failure; otherwise the open would fail at creation and never reach
    // the start.
    audio->fail_stream_init(std::nullopt);
    audio->fail_start(-1);
    auto token = std::make_shared<int>(0);
    auto not_started = open_input("mic", [token](CaptureSink) {});
    ASSERT_FALSE(not_started);
    EXPECT_EQ(not_started.error().display(), "cubeb start: Error");
    // The stream was created before its start failed, so it must be destroyed, and the capture
    // worker must have released its consumer.
    EXPECT_TRUE(audio->last_stream()->destroyed());
    EXPECT_EQ(token.use_count(), 1);

    audio->fail_start(std::nullopt);
    auto opened = open_output("speakers", PlaybackQueue::create(10));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->stream_id(), 1u) << "failed opens take no id";
}

TEST_F(StreamOpening, ASuccessfulOpenAttachesTheQueueAndIsLogged) {
    // The quotes in the id check the escaping in the log line, while the device in the handle must
    // keep the id unescaped.
    audio->set_devices(StreamDirection::Output, {device("alsa_output.\"usb\"", "USB", 6, 44100)});
    auto queue = PlaybackQueue::create(100000);
    StderrCapture err;
    auto handle = open_output("alsa_output.\"usb\"", queue);
    ASSERT_TRUE(handle);
    // Standard error is put back before the text is examined, so a failing check can print
    // normally.
    err.restore();
    EXPECT_TRUE(err.contains(
        "ORVANE_AUDIO_OPEN backend=memory id=\"alsa_output.\\\"usb\\\"\" rate=44100 channels=6 float32=true\n"))
        << err.text();
    EXPECT_EQ(queue->output_format(), (OutputFormat{44100, 6, 2}));
    // The queue carries one sample per frame, so 44100 is one second at the device rate. It is
    // below the 100000 passed to create(), which shows that the limit was set by the open.
    EXPECT_EQ(queue->fill_limit(), 44100u);
    EXPECT_EQ(handle->device(), (AudioDevice{"alsa_output.\"usb\"", "USB", 44100, 6, StreamDirection::Output, false}));
    EXPECT_FALSE(audio->last_stream()->device_changed_registered());
}

// Builds its own library and controller instead of using the fixture, so that the backend id is in
// place before the controller is spawned.
TEST(StreamOpeningBackends, OnlyTheAudioUnitBackendGetsTheDeviceChangedCallback) {
    auto audio = MemoryAudio::create();
    audio->set_backend_id("audiounit");
    audio->set_devices(StreamDirection::Output, {device("out", "Out")});
    auto controller = AudioController::spawn_with(audio->factory());
    ASSERT_TRUE(controller);
    auto handle = controller->open_output_stream_default(DeviceSelector::id("out"), PlaybackQueue::create(10));
    ASSERT_TRUE(handle);
    EXPECT_TRUE(audio->last_stream()->device_changed_registered());
}

// ---- callbacks, driven the way the library drives them ----

class StreamCallbacksTest : public MemoryControllerTest {};

TEST_F(StreamCallbacksTest, AnEndedOutputPlaysExactlySilenceAndTakesNothing) {
    struct Case {
        const char* name;
        std::function<void(MemoryStream&)> end;
        StreamState state;
    };
    const Case cases[] = {
        {"stopped", [](MemoryStream& s) { s.report_state(BackendStreamState::Stopped); }, StreamState::Stopped},
        {"error", [](MemoryStream& s) { s.report_state(BackendStreamState::Error); }, StreamState::Error},
        {"drained", [](MemoryStream& s) { s.report_state(BackendStreamState::Drained); }, StreamState::Drained},
        {"device-changed", [](MemoryStream& s) { s.change_device(); }, StreamState::DeviceChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = PlaybackQueue::create(10000);
        auto handle = open_output("speakers", queue);
        ASSERT_TRUE(handle);
        // Opening sets a fill limit on the queue, so it is replaced after the open. With 0 the
        // whole push stays queued, as the count of 1000 at the end confirms.
        queue->set_fill_limit(0);
        queue->push(std::vector<float>(1000, 0.5f));
        auto stream = audio->last_stream();
        c.end(*stream);
        EXPECT_EQ(handle->status()->state.load(), static_cast<std::uint8_t>(c.state));
        // Filled with 7.0 so that silence has to be written; a callback that left the buffer alone
        // would fail.
        std::vector<float> out(2 * 480, 7.0f);
        // The full frame count is returned even after the end, because cubeb takes a shorter count
        // as a request to drain the stream.
        EXPECT_EQ(stream->render(out), 480);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
        // Requested frames go on counting after the end while played frames do not, and the queue
        // keeps its samples.
        EXPECT_EQ(handle->status()->requested_frames.load(), 480u);
        EXPECT_EQ(handle->status()->played_frames.load(), 0u);
        EXPECT_EQ(queue->queued_samples(), 1000u);
    }
}

TEST_F(StreamCallbacksTest, AnOutputPlaysItsQueueOverAllChannels) {
    audio->set_devices(StreamDirection::Output, {device("six", "Six", 6)});
    auto queue = PlaybackQueue::create(10000);
    auto handle = open_output("six", queue);
    ASSERT_TRUE(handle);
    auto stream = audio->last_stream();

    std::vector<float> out(6 * 4, 7.0f);
    EXPECT_EQ(stream->render(out), 4) << "an empty queue";
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(handle->status()->played_frames.load(), 0u);

    queue->set_fill_limit(0);
    queue->push(std::vector<float>{0.5f, 0.25f});
    EXPECT_EQ(stream->render(out), 4);
    // Each queued sample fills one frame on all six channels: 0.5 goes to values 0 to 5, 0.25 to
    // values 6 to 11, and the two frames without data are zeroed.
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 6, [](float s) { return s == 0.5f; }));
    EXPECT_TRUE(std::all_of(out.begin() + 6, out.begin() + 12, [](float s) { return s == 0.25f; }));
    EXPECT_TRUE(std::all_of(out.begin() + 12, out.end(), [](float s) { return s == 0.0f; }));
    // Two callbacks of four frames make 8 requested, of which the two queued samples account for
    // the played ones.
    EXPECT_EQ(handle->status()->requested_frames.load(), 8u);
    EXPECT_EQ(handle->status()->played_frames.load(), 2u);

    EXPECT_EQ(stream->data(nullptr, out.data(), 0), 0) << "zero frames";
    EXPECT_EQ(handle->status()->requested_frames.load(), 8u);
}

TEST_F(StreamCallbacksTest, ACaptureDeliversItsInterleavedSamplesUntilItEnds) {
    audio->set_devices(StreamDirection::Input, {device("quad", "Quad", 4)});
    // The consumer refers to both of these and runs on the capture worker. They are declared
    // before the handle so that they outlive it, and are read under the lock.
    std::mutex mutex;
    std::vector<CaptureSink> blocks;
    auto handle = open_input("quad", [&](CaptureSink sink) {
        std::lock_guard lock(mutex);
        blocks.push_back(std::move(sink));
    });
    ASSERT_TRUE(handle);
    auto stream = audio->last_stream();
    std::vector<float> in(4 * 480);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(i);
    EXPECT_EQ(stream->capture(in), 480);
    EXPECT_EQ(stream->capture(in), 480);
    EXPECT_EQ(handle->capture_stats()->accepted_frames.load(), 960u) << "480 frames x 4 channels per callback";
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(mutex);
        return !blocks.empty();
    }));
    {
        std::lock_guard lock(mutex);
        // The worker joins the two callbacks into one block: 960 frames, or 20 ms at 48 kHz, of 4
        // channels are 3840 samples.
        EXPECT_EQ(blocks[0].samples.size(), 4u * 960);
        EXPECT_EQ(blocks[0].channels, 4u);
        // One callback holds 4 * 480 = 1920 samples, so index 1921 is the second sample of the
        // second callback, whose ramp value is 1.
        EXPECT_EQ(blocks[0].samples[1921], 1.0f) << "the second callback follows the first";
        EXPECT_TRUE(blocks[0].is_live());
    }

    stream->report_state(BackendStreamState::Started);
    stream->report_state(BackendStreamState::Stopped);
    EXPECT_TRUE(handle->has_ended());
    // The ended stream still reports the buffer as consumed and counts the request, but the
    // accepted frames stay at 960.
    EXPECT_EQ(stream->capture(in), 480);
    EXPECT_EQ(handle->capture_stats()->accepted_frames.load(), 960u) << "an ended capture writes nothing";
    EXPECT_EQ(handle->status()->requested_frames.load(), 3u * 480);
    std::lock_guard lock(mutex);
    // The block was delivered while the stream was live; its flag follows the stream, so a
    // consumer holding an old block can see that the capture has ended.
    EXPECT_FALSE(blocks[0].is_live()) << "the stopped stream cleared its live flag";
}

TEST_F(StreamCallbacksTest, TheFirstFinalStateStaysAndADeviceChangeOverridesIt) {
    auto handle = open_output("speakers", PlaybackQueue::create(10));
    ASSERT_TRUE(handle);
    auto stream = audio->last_stream();
    auto state = [&] { return static_cast<StreamState>(handle->status()->state.load()); };
    EXPECT_EQ(state(), StreamState::Created);
    stream->report_state(BackendStreamState::Started);
    EXPECT_EQ(state(), StreamState::Started);
    stream->report_state(BackendStreamState::Error);
    // After Error neither Stopped nor Started changes the state, so the original cause stays
    // visible. A device change still replaces it, so that followers learn they must reopen.
    stream->report_state(BackendStreamState::Stopped);
    stream->report_state(BackendStreamState::Started);
    EXPECT_EQ(state(), StreamState::Error);
    stream->change_device();
    EXPECT_EQ(state(), StreamState::DeviceChanged);
    EXPECT_EQ(stream_state_name(handle->status()->state.load()), "device-changed");
}

TEST_F(StreamCallbacksTest, CallbackTimesAreKeptOnlyWithDiagnostics) {
    auto queue = PlaybackQueue::create(1 << 20);
    auto handle = open_output("speakers", queue);
    ASSERT_TRUE(handle);
    queue->set_fill_limit(0);
    std::vector<float> out(2 * 200000);
    queue->push(std::vector<float>(200000, 0.1f));
    audio->last_stream()->render(out);
    EXPECT_EQ(handle->status()->max_callback_us.load(), 0u);
    // The first stream is closed before the same queue is given to the second.
    handle->close();

    ::setenv("ORVANE_AUDIO_DIAGNOSTICS", "1", 1);
    // The variable is set just around this open, yet the later callback is timed, so the setting
    // is taken at opening and kept by the stream.
    auto timed = open_output("speakers", queue);
    ::unsetenv("ORVANE_AUDIO_DIAGNOSTICS");
    ASSERT_TRUE(timed);
    // The second open set the fill limit anew, so it has to be replaced again before the large
    // push.
    queue->set_fill_limit(0);
    queue->push(std::vector<float>(200000, 0.1f));
    audio->last_stream()->render(out);  // 200000 stereo frames take well over a microsecond
    EXPECT_GT(timed->status()->max_callback_us.load(), 0u);
}

TEST(StreamStateNames, ReadAsTheDiagnosticsShowThem) {
    // There are six states and seven entries: the last checks that a value outside the enumeration
    // reads as "created".
    const char* names[] = {"created", "started", "stopped", "error", "drained", "device-changed", "created"};
    for (std::uint8_t v = 0; v < 7; ++v) EXPECT_EQ(stream_state_name(v), names[v]) << int(v);
}

}  // namespace
}  // namespace orvane
