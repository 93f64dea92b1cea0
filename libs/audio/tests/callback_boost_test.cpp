// The controller's requests for real-time scheduling of the audio library's callback threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_test_support.hpp"
#include "orvane/platform/thread_priority.hpp"

namespace orvane {
namespace {

using test::device;
using test::StderrCapture;
using test::wait_until;

// A boost that records every thread it is asked for and answers as told.
struct RecordingBoost {
    bool grant = false;
    mutable std::mutex mutex;
    std::vector<std::uint64_t> asked;

    CallbackThreadBoost boost() {
        return [this](std::uint64_t thread) {
            std::lock_guard lock(mutex);
            asked.push_back(thread);
            return grant;
        };
    }
    std::vector<std::uint64_t> threads() const {
        std::lock_guard lock(mutex);
        return asked;
    }
};

class CallbackBoostTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = MemoryAudio::create();
        audio->set_devices(StreamDirection::Output, {device("speakers", "Speakers"), device("phones", "Phones")});
        audio->set_devices(StreamDirection::Input, {device("mic", "Microphone")});
    }

    void spawn(bool grant) {
        recorder.grant = grant;
        auto spawned = AudioController::spawn_with(audio->factory(), {}, "pulse", recorder.boost());
        ASSERT_TRUE(spawned) << spawned.error().display();
        controller.emplace(std::move(*spawned));
    }

    // Every command is followed by a pass over the open streams' callback threads: once a
    // command has been answered and another one has run, the controller has seen what the
    // streams reported before the first.
    void settle() {
        ASSERT_TRUE(controller->list_devices(StreamDirection::Output));
        ASSERT_TRUE(controller->list_devices(StreamDirection::Output));
    }

    std::shared_ptr<MemoryAudio> audio;
    RecordingBoost recorder;
    std::optional<AudioController> controller;
};

TEST_F(CallbackBoostTest, EachCallbackThreadOfTheOpenStreamsIsAskedForOnce) {
    spawn(true);
    auto queue = PlaybackQueue::create(4800);
    auto speakers = controller->open_output_stream_default(DeviceSelector::id("speakers"), queue);
    ASSERT_TRUE(speakers);
    auto speakers_stream = audio->last_stream();
    auto mic = controller->open_capture_stream(DeviceSelector::id("mic"), [](CaptureSink) {});
    ASSERT_TRUE(mic);
    auto mic_stream = audio->last_stream();
    auto phones = controller->open_output_stream_default(DeviceSelector::id("phones"), PlaybackQueue::create(4800));
    ASSERT_TRUE(phones);
    auto phones_stream = audio->last_stream();
    settle();
    EXPECT_TRUE(recorder.threads().empty()) << "no stream has run a callback yet";

    // Two streams on one library thread, a third on another.
    speakers_stream->set_callback_thread(7001);
    mic_stream->set_callback_thread(7001);
    phones_stream->set_callback_thread(7002);
    ASSERT_TRUE(wait_until([&] { return recorder.threads().size() >= 2; }));
    settle();
    auto asked = recorder.threads();
    std::ranges::sort(asked);
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{7001, 7002}));
}

TEST_F(CallbackBoostTest, ARefusalIsQuietAndTheStreamPlaysOn) {
    StderrCapture err;
    spawn(false);
    auto queue = PlaybackQueue::create(4800);
    auto speakers = controller->open_output_stream_default(DeviceSelector::id("speakers"), queue);
    ASSERT_TRUE(speakers);
    queue->set_fill_limit(0);
    auto stream = audio->last_stream();
    stream->set_callback_thread(7001);
    ASSERT_TRUE(wait_until([&] { return !recorder.threads().empty(); }));
    settle();
    EXPECT_EQ(recorder.threads(), std::vector<std::uint64_t>{7001}) << "a refused thread is not asked again";

    queue->push(std::vector<float>(480, 0.5f));
    std::vector<float> out(2 * 480);
    EXPECT_EQ(stream->render(out), 480);
    EXPECT_EQ(out.front(), 0.5f);
    EXPECT_EQ(speakers->status()->played_frames.load(), 480u);
    err.restore();
    EXPECT_EQ(err.text().find("REALTIME"), std::string::npos) << err.text();
}

// A system id is handed out again once its thread has ended: a thread that no open stream
// reports any more is forgotten, and asked for anew when a stream reports it later.
TEST_F(CallbackBoostTest, AThreadIsAskedForAgainOnceNoOpenStreamHadIt) {
    spawn(true);
    {
        auto speakers = controller->open_output_stream_default(DeviceSelector::id("speakers"), PlaybackQueue::create(480));
        ASSERT_TRUE(speakers);
        audio->last_stream()->set_callback_thread(7001);
        ASSERT_TRUE(wait_until([&] { return recorder.threads().size() == 1; }));
    }
    settle();
    auto phones = controller->open_output_stream_default(DeviceSelector::id("phones"), PlaybackQueue::create(480));
    ASSERT_TRUE(phones);
    audio->last_stream()->set_callback_thread(7001);
    ASSERT_TRUE(wait_until([&] { return recorder.threads().size() == 2; }));
    EXPECT_EQ(recorder.threads(), (std::vector<std::uint64_t>{7001, 7001}));
}

// The platform's boost says nothing when the system refuses, unless diagnostics are asked for.
TEST(RealtimeCallbackThreads, ARefusalIsLoggedOnlyWithDiagnostics) {
    platform::SystemThreadId ended;
    std::thread([&] { ended = platform::current_system_thread(); }).join();
    // A join returns once the thread has cleared its id, and the system keeps the thread a while
    // longer (under an emulator, while the emulator's own thread winds down): until it is gone
    // the system would still grant it.
    ASSERT_TRUE(wait_until(
        [&] { return !std::filesystem::exists("/proc/self/task/" + std::to_string(ended.value)); }));
    struct Case {
        const char* name;
        bool diagnostics;
    };
    for (const Case c : {Case{"diagnostics off", false}, Case{"diagnostics on", true}}) {
        SCOPED_TRACE(c.name);
        if (c.diagnostics) ::setenv("ORVANE_AUDIO_DIAGNOSTICS", "1", 1);
        StderrCapture err;
        const bool granted = realtime_callback_threads()(ended.value);
        err.restore();
        ::unsetenv("ORVANE_AUDIO_DIAGNOSTICS");
        EXPECT_FALSE(granted);
        const std::string line = "ORVANE_AUDIO_REALTIME thread=" + std::to_string(ended.value) + " granted=false error=";
        if (c.diagnostics) {
            EXPECT_NE(err.text().find(line), std::string::npos) << err.text();
        } else {
            EXPECT_EQ(err.text(), "");
        }
    }
}

}  // namespace
}  // namespace orvane
