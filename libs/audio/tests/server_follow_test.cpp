// The controller following the audio server through its probe: a lost server ends every stream
// and hides every device; a new connection brings a fresh library context.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "audio_test_support.hpp"
#include "orvane/audio/controller.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::StderrCapture;
using test::wait_until;

std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

// The link a test moves by hand.
class TestLink {
public:
    AudioServerProbe probe() {
        return [this] {
            std::lock_guard lock(mutex_);
            return link_;
        };
    }
    void lose() {
        std::lock_guard lock(mutex_);
        link_.connected = false;
    }
    void reconnect() {
        std::lock_guard lock(mutex_);
        link_.connected = true;
        link_.connection += 1;
    }

private:
    std::mutex mutex_;
    AudioServerLink link_{true, 1};
};

class ServerFollowTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = MemoryAudio::create();
        audio->set_devices(StreamDirection::Output, {test::device("speakers", "Speakers")});
        audio->set_devices(StreamDirection::Input, {test::device("mic", "Microphone")});
        auto spawned = AudioController::spawn_with(audio->factory(), link.probe(), "memory");
        ASSERT_TRUE(spawned) << spawned.error().display();
        controller.emplace(std::move(*spawned));
    }

    Result<StreamHandle, AudioError> open_output() {
        return controller->open_output_stream_default(DeviceSelector::id("speakers"), PlaybackQueue::create(100));
    }
    std::size_t outputs() {
        auto listed = controller->list_devices(StreamDirection::Output);
        return listed ? listed->size() : 0;
    }

    TestLink link;
    std::shared_ptr<MemoryAudio> audio;
    std::optional<AudioController> controller;
};

TEST_F(ServerFollowTest, ALostServerEndsEveryStreamAndANewConnectionOpensAgain) {
    StderrCapture err;
    auto output = open_output();
    ASSERT_TRUE(output);
    auto input = controller->open_capture_stream(DeviceSelector::id("mic"), [](CaptureSink) {});
    ASSERT_TRUE(input);
    ASSERT_EQ(audio->contexts_created(), 1);

    link.lose();
    // Noticed without any request: the controller looks at least every 250 ms.
    ASSERT_TRUE(wait_until([&] { return output->has_ended() && input->has_ended(); }));
    EXPECT_EQ(output->status()->state.load(), static_cast<std::uint8_t>(StreamState::DeviceChanged));
    // Marked first, then closed with the context that goes with its server.
    EXPECT_TRUE(wait_until([&] { return audio->live_streams() == 0 && !audio->context_alive(); }));
    EXPECT_TRUE(err.wait_for("ORVANE_AUDIO server=lost connection=1 streams_ended=2\n"));

    // While the server is away no device is there, and an open fails as for a missing one.
    EXPECT_EQ(outputs(), 0u);
    auto refused = open_output();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "selected device unavailable: Id(\"speakers\")");
    EXPECT_EQ(audio->contexts_created(), 1) << "no context is made while the server is away";

    link.reconnect();
    EXPECT_EQ(outputs(), 1u) << "the next request already runs on a fresh context";
    EXPECT_EQ(audio->contexts_created(), 2);
    EXPECT_TRUE(err.contains("ORVANE_AUDIO server=connected connection=2 backend=memory\n"));
    auto reopened = open_output();
    ASSERT_TRUE(reopened) << reopened.error().display();
    EXPECT_FALSE(reopened->has_ended());
    // Closing the handles of the lost streams touches nothing of the new context.
    output->close();
    input->close();
    EXPECT_EQ(audio->live_streams(), 1);
}

// A server that restarted between two looks (a new connection, never seen lost) replaces the
// context all the same; a context that cannot be made is tried again, and reported once.
TEST_F(ServerFollowTest, ARestartBetweenTwoLooksAndAFailingContextAreHandled) {
    StderrCapture err;
    auto output = open_output();
    ASSERT_TRUE(output);
    audio->fail_init(-1);
    auto attempts = std::make_shared<std::atomic<int>>(0);
    audio->on_init([attempts] { attempts->fetch_add(1); });
    link.lose();
    link.reconnect();
    ASSERT_TRUE(wait_until([&] { return output->has_ended(); }));
    EXPECT_EQ(outputs(), 0u);
    ASSERT_TRUE(wait_until([&] { return count_of(err.text(), "context_error=Error") >= 1; }));
    // Two more failed attempts after the reported one, however long the machine takes for them.
    const int reported_at = attempts->load();
    ASSERT_TRUE(wait_until([&] { return attempts->load() >= reported_at + 2; })) << "the context was not tried again";
    audio->on_init({});
    EXPECT_EQ(count_of(err.text(), "ORVANE_AUDIO server=connected connection=2 context_error=Error\n"), 1u);

    audio->fail_init(std::nullopt);
    ASSERT_TRUE(wait_until([&] { return audio->context_alive(); }));
    auto reopened = open_output();
    ASSERT_TRUE(reopened) << reopened.error().display();
}

// Without a probe, or with one for another backend than the library chose (the PulseAudio
// server's probe over an ALSA context), the context stays whatever the probe says.
TEST(ServerFollowWithoutProbe, TheContextLivesAsLongAsTheController) {
    for (const bool other_backend : {false, true}) {
        auto audio = MemoryAudio::create();
        audio->set_devices(StreamDirection::Output, {test::device("speakers", "Speakers")});
        TestLink link;
        link.lose();
        auto controller = other_backend ? AudioController::spawn_with(audio->factory(), link.probe(), "pulse")
                                        : AudioController::spawn_with(audio->factory());
        ASSERT_TRUE(controller);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(audio->contexts_created(), 1) << other_backend;
        EXPECT_TRUE(audio->context_alive()) << other_backend;
        const auto listed = controller->list_devices(StreamDirection::Output);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->size(), 1u) << other_backend;
    }
}

}  // namespace
}  // namespace orvane
