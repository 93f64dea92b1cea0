// Runs the real-time callbacks under the counting global allocator: they must not allocate.
#include <gtest/gtest.h>

#include <new>

#include "audio_test_support.hpp"
#include "orvane/audio/resampler.hpp"
#include "orvane/audio/speak_monitor.hpp"
#include "orvane/test/counting_allocator.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using test::allocations_in;
using test::device;
using test::MemoryControllerTest;

class RealtimeCallbacks : public MemoryControllerTest {};

// The pointer escapes, so the compiler cannot drop a new paired with its delete.
void* volatile escaped = nullptr;
template <class T>
T* escape(T* p) {
    escaped = p;
    return p;
}

// Every form of new is counted once, arrays included: under AddressSanitizer the runtime's own
// array forms would otherwise serve `new[]` uncounted.
TEST_F(RealtimeCallbacks, TheCountingAllocatorSeesEveryFormOfNew) {
    struct alignas(64) Wide {
        float lanes[16];
    };
    struct Case {
        const char* form;
        void (*allocate_and_free)();
    };
    const Case cases[] = {
        {"new", [] { delete escape(new int(1)); }},
        {"new[]", [] { delete[] escape(new int[4]); }},
        {"aligned new", [] { delete escape(new Wide()); }},
        {"aligned new[]", [] { delete[] escape(new Wide[2]); }},
        {"nothrow new", [] { delete escape(new (std::nothrow) int(1)); }},
        {"nothrow new[]", [] { delete[] escape(new (std::nothrow) int[4]); }},
        {"aligned nothrow new", [] { delete escape(new (std::nothrow) Wide()); }},
        {"aligned nothrow new[]", [] { delete[] escape(new (std::nothrow) Wide[2]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(allocations_in(c.allocate_and_free), 1u);
    }
}

TEST_F(RealtimeCallbacks, OutputAndInputCallbacksNeverAllocate) {
    audio->set_devices(StreamDirection::Output, {device("speakers", "Speakers", 2), device("six", "Six", 6)});
    audio->set_devices(StreamDirection::Input, {device("mic", "Microphone", 2), device("many", "Many", 64)});
    ::setenv("ORVANE_AUDIO_DIAGNOSTICS", "1", 1);  // timing on: the clock reads must not allocate either
    auto queue = PlaybackQueue::create(48000 * 4);
    auto stereo = open_output("speakers", queue);
    auto stereo_stream = audio->last_stream();
    auto six_queue = PlaybackQueue::create(48000);
    auto six = open_output("six", six_queue);
    auto six_stream = audio->last_stream();
    auto mic = open_input("mic");
    auto mic_stream = audio->last_stream();
    auto many = open_input("many");
    auto many_stream = audio->last_stream();
    ::unsetenv("ORVANE_AUDIO_DIAGNOSTICS");
    ASSERT_TRUE(stereo && six && mic && many);

    queue->set_volume_percent(70);
    queue->set_fill_limit(4800);
    queue->push(std::vector<float>(48000, 0.25f));
    six_queue->push(std::vector<float>(100, 0.5f));  // waits for its fill limit: silence path
    std::vector<float> out2(2 * 480), out6(6 * 480), in2(2 * 480, 0.1f), in64(64 * 480, 0.1f);

    const std::size_t n = allocations_in([&] {
        for (int i = 0; i < 200; ++i) {
            stereo_stream->render(out2);  // playing, then running dry (underrun path)
            six_stream->render(out6);
            mic_stream->capture(in2);
            many_stream->capture(in64);  // fills the ring: the dropping path
        }
        stereo_stream->report_state(BackendStreamState::Started);
        mic_stream->report_state(BackendStreamState::Error);
        mic_stream->capture(in2);  // ended capture
        six_stream->change_device();
        six_stream->render(out6);  // ended output
    });
    EXPECT_EQ(n, 0u);
    EXPECT_GT(stereo->status()->played_frames.load(), 0u);
    EXPECT_GT(many->capture_stats()->dropped_frames.load(), 0u) << "the dropping path ran";
}

TEST_F(RealtimeCallbacks, TheSpeakMonitorMixNeverAllocates) {
    auto monitor = SpeakMonitor::create(std::make_shared<std::atomic<std::uint64_t>>(0), true, 80);
    auto queue = PlaybackQueue::create(48000 * 4);
    auto stream = controller->open_output_stream_with(DeviceSelector::id("speakers"), queue, monitor);
    ASSERT_TRUE(stream) << stream.error().display();
    auto library = audio->last_stream();
    queue->set_fill_limit(0);
    monitor->queue()->set_fill_limit(0);
    queue->push(std::vector<float>(48000, 0.7f));  // loud enough to reach the limiter's knee
    monitor->queue()->push(std::vector<float>(48000, 0.6f));
    std::vector<float> out(2 * 3000);
    const std::size_t n = allocations_in([&] {
        for (int i = 0; i < 40; ++i) library->render(out);  // mixing, then the monitor runs dry
        monitor->set_volume(30);                             // a glide
        library->render(out);
        monitor->set_volume(0);  // idle again
        library->render(out);
    });
    EXPECT_EQ(n, 0u);
    EXPECT_GT(monitor->queue()->played(), 0u) << "the mix ran";
}

TEST_F(RealtimeCallbacks, AQueueReadDuringAReconfigurationDoesNotAllocate) {
    auto queue = PlaybackQueue::create(48000);
    queue->configure_output(48000, 2);
    queue->set_fill_limit(0);
    std::atomic<bool> stop{false};
    orvane::test::BoundedThread reconfigurer([&] {
        while (!stop.load()) {
            queue->push(std::vector<float>(480, 0.5f));
            queue->clear();
        }
    });
    std::vector<float> out(2 * 480);
    const std::size_t n = allocations_in([&] {
        for (int i = 0; i < 20000; ++i) queue->read_frames(out.data(), out.size(), 2);
    });
    stop = true;
    reconfigurer.join();
    EXPECT_EQ(n, 0u);
}

// A block through the allocation-free entry allocates nothing, for every conversion path: a
// filter per position (48 -> 16 kHz), whole-number upsampling (24 -> 48 and 16 -> 48 kHz, also
// with several channels), and blended table rows (44.1 -> 48 kHz).
TEST(ResamplerBlocks, TheAllocationFreeEntryNeverAllocates) {
    struct Case {
        std::uint32_t in;
        std::uint32_t out;
        std::size_t channels;
    };
    const Case cases[] = {{48000, 16000, 1}, {24000, 48000, 1}, {16000, 48000, 1},
                          {24000, 48000, 2}, {44100, 48000, 1}, {22050, 44100, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << " x" << c.channels);
        auto resampler = Resampler::create(c.in, c.out, c.channels);
        ASSERT_TRUE(resampler);
        std::vector<float> block(resampler->input_block_frames() * c.channels, 0.25f);
        std::vector<float> out(resampler->max_output_frames() * c.channels);
        std::size_t made = 0;
        const std::size_t n = allocations_in([&] {
            for (int k = 0; k < 50; ++k) made += resampler->process_into(block, out).value_or(0);
        });
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(made, 50 * resampler->input_block_frames() * c.out / c.in);
    }
}

}  // namespace
}  // namespace orvane
