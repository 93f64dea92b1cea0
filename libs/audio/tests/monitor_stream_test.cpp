// Output streams that carry the speak monitor, over the in-memory library.
#include <gtest/gtest.h>

#include <vector>

#include "audio_test_support.hpp"
#include "orvane/audio/speak_monitor.hpp"

namespace orvane {
namespace {

using test::device;
using test::MemoryControllerTest;

// Opens streams through the controller and drives them by hand: last_stream() gives the library's
// side, whose render() plays the part of the audio callback.
class MonitorStreams : public MemoryControllerTest {
protected:
    void SetUp() override {
        // gtest calls just the overriding SetUp, so the base one has to be run from here.
        MemoryControllerTest::SetUp();
        monitor = SpeakMonitor::create(std::make_shared<std::atomic<std::uint64_t>>(0), true, 100);
    }

    // Uses the fixture's own queue and monitor, so a second call opens another stream over the
    // same pair.
    Result<StreamHandle, AudioError> open_with_monitor(const std::string& id = "speakers") {
        return controller->open_output_stream_with(DeviceSelector::id(id), queue, monitor);
    }

    std::shared_ptr<PlaybackQueue> queue = PlaybackQueue::create(48000);
    std::shared_ptr<SpeakMonitor> monitor;
};

// Opening adds 2 to the monitor's word, and the monitor's queue takes over the rate and channels
// of the stream.
TEST_F(MonitorStreams, OpeningAttachesTheMonitorAndMarksItReady) {
    const std::uint64_t word = monitor->word();
    auto stream = open_with_monitor();
    ASSERT_TRUE(stream) << stream.error().display();
    EXPECT_TRUE(monitor->output_ready());
    EXPECT_EQ(monitor->word(), word + 2);
    const auto format = monitor->queue()->output_format();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->rate, 48000u);
    EXPECT_EQ(format->channels, 2u);
    EXPECT_FALSE(monitor->queue()->output_ended());
}

TEST_F(MonitorStreams, TheCallbackMixesTheMonitorOverTheQueue) {
    auto stream = open_with_monitor();
    ASSERT_TRUE(stream);
    auto library = audio->last_stream();
    // Has to follow the open: attaching a queue sets its limit to one second, 48000 samples, and
    // 960 would not start playback.
    queue->set_fill_limit(0);
    monitor->queue()->set_fill_limit(0);
    // Both queues are mono: 960 samples cover 960 frames and so 1920 output floats.
    ASSERT_EQ(queue->push(std::vector<float>(960, 0.25f)), 0u);
    ASSERT_EQ(monitor->queue()->push(std::vector<float>(960, 0.5f)), 0u);
    std::vector<float> out(2 * 960);
    EXPECT_EQ(library->render(out), 960);
    EXPECT_NEAR(out[0], 0.25f + 0.5f / 480.0f, 1e-6f) << "the fade starts";
    // The fade is complete by frame 479. Above 0.25 the room is 0.75, so 0.5 is added without any
    // limiting.
    EXPECT_NEAR(out[2 * 959], 0.75f, 1e-6f);
    EXPECT_NEAR(out[2 * 959 + 1], 0.75f, 1e-6f);
    EXPECT_EQ(stream->status()->played_frames.load(), 960u) << "the monitor is not counted as played";
}

TEST_F(MonitorStreams, AnEndedStreamMixesNothing) {
    auto stream = open_with_monitor();
    ASSERT_TRUE(stream);
    auto library = audio->last_stream();
    monitor->queue()->set_fill_limit(0);
    ASSERT_EQ(monitor->queue()->push(std::vector<float>(480, 0.5f)), 0u);
    // The error arrives before the first render, so none of the 480 queued samples may be read.
    library->report_state(BackendStreamState::Error);
    // Prefilled with 1.0, to prove that an ended stream writes silence and does not merely leave
    // the buffer alone.
    std::vector<float> out(2 * 480, 1.0f);
    library->render(out);
    EXPECT_EQ(out, std::vector<float>(2 * 480, 0.0f));
    EXPECT_EQ(monitor->queue()->played(), 0u);
    EXPECT_TRUE(queue->output_ended());
    EXPECT_TRUE(monitor->queue()->output_ended());
}

TEST_F(MonitorStreams, ClosingTakesTheMonitorOffTheAirAndEndsTheQueues) {
    auto stream = open_with_monitor();
    ASSERT_TRUE(stream);
    // Still queued when the stream closes, so the empty queue below shows that closing threw them
    // away.
    ASSERT_EQ(monitor->queue()->push(std::vector<float>(100, 0.5f)), 0u);
    const std::uint64_t word = monitor->word();
    stream->close();
    EXPECT_FALSE(monitor->output_ready());
    EXPECT_EQ(monitor->word(), word + 2) << "flushed";
    EXPECT_EQ(monitor->queue()->queued_samples(), 0u);
    EXPECT_TRUE(queue->output_ended()) << "nobody reads the queue any more";
    EXPECT_TRUE(monitor->queue()->output_ended());

    // A new stream on the same queue and monitor brings both back.
    auto reopened = open_with_monitor();
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(monitor->output_ready());
    EXPECT_FALSE(queue->output_ended());
}

TEST_F(MonitorStreams, AReplacementOpenedBeforeTheOldCloseKeepsItsQueueLink) {
    auto first = open_with_monitor();
    ASSERT_TRUE(first);
    // This open takes over queue and monitor while the first stream still runs. When the first one
    // closes later, the link is no longer its own; ending the queues then would cut off the live
    // stream.
    auto second = open_with_monitor();
    ASSERT_TRUE(second);
    *first = std::move(*second);  // the old stream closes after the new one opened
    EXPECT_FALSE(queue->output_ended());
    EXPECT_FALSE(monitor->queue()->output_ended());
}

// The monitor is attached before the start but counts as ready only once the start has succeeded,
// so a failure leaves a format without readiness.
TEST_F(MonitorStreams, AFailedStartLeavesTheMonitorNotReady) {
    audio->fail_start(-1);
    auto stream = open_with_monitor();
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().display(), "cubeb start: Error");
    EXPECT_FALSE(monitor->output_ready());
    EXPECT_TRUE(monitor->queue()->output_format()) << "the format attached before the start stays";
}

// The monitor is passed in and must stay untouched; attaching it to an output would have raised
// the word by 2.
TEST_F(MonitorStreams, AnInputStreamIgnoresTheMonitor) {
    const std::uint64_t word = monitor->word();
    auto stream = controller->open_stream(DeviceSelector::id("mic"), StreamDirection::Input, [](CaptureSink) {},
                                          nullptr, monitor);
    ASSERT_TRUE(stream) << stream.error().display();
    EXPECT_EQ(monitor->word(), word);
    EXPECT_FALSE(monitor->output_ready());
}

// Same device and queue as above, but the monitor is not passed, so its queue must have no format.
TEST_F(MonitorStreams, WithoutTheMonitorTheOutputPlaysItsQueueAlone) {
    auto stream = controller->open_output_stream_default(DeviceSelector::id("speakers"), queue);
    ASSERT_TRUE(stream);
    EXPECT_FALSE(monitor->output_ready());
    EXPECT_FALSE(monitor->queue()->output_format());
}

}  // namespace
}  // namespace orvane
