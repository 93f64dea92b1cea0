/*
 * Drives captured audio blocks through the microphone and meeting-bus forwarders and reads the
 * receiving end of a CaptureSender's channel to see which ones got through. A block passes while
 * its live flag is set and the shared owner value, where one is given, equals the forwarder's
 * token; the bus path also needs a matching capture generation and a clear stop flag. Refusals by
 * a full channel are counted and logged to stderr, so those tests redirect it. The remaining tests
 * open the receive cable and the level meter on an in-memory device layer.
 */
#include <gtest/gtest.h>

#include "cables_test_support.hpp"
#include "orvane/cables/meeting_bus_capture.hpp"

namespace orvane {
namespace {

using test::memory_device;
using test::StderrCapture;

// 1920 interleaved samples on 2 channels are 960 frames, which is 20 ms at 48000 Hz. The live flag
// starts true, so a test that wants a dead block has to clear it itself.
CaptureSink block(float value = 0.25f) {
    CaptureSink sink;
    sink.samples.assign(1920, value);
    sink.sample_rate = 48000;
    sink.channels = 2;
    sink.captured_at = CaptureClock::now();
    sink.target.live = std::make_shared<std::atomic<bool>>(true);
    return sink;
}

// The drop lines a run of ten refusals writes: at the counts 1, 2, 4 and 8 only.
std::vector<std::string> expected_drop_lines(const std::string& tag) {
    std::vector<std::string> lines;
    for (int count : {1, 2, 4, 8}) lines.push_back(tag + " capture_queue_dropped_chunks=" + std::to_string(count));
    return lines;
}

std::vector<std::string> drop_lines(const std::string& text, const std::string& tag) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Each hit is cut at its line end and the search goes on from there, so a tag repeated within
    // one line counts once. On a last line without a newline, end is npos: substr takes the rest
    // and the next find stops the loop.
    while ((at = text.find(tag, at)) != std::string::npos) {
        const auto end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

TEST(CaptureForwarder, AFullChannelIsLoggedAtPowersOfTwo) {
    auto sender = CaptureSender::create(1);
    auto receiver = sender->renew();
    auto forward = capture_forwarder(sender, nullptr, 0);
    StderrCapture err;
    // The channel holds one block, so the first call is accepted and the other nine are refused.
    // Nine refusals still pass the counts 1, 2, 4 and 8, and the next line would come at 16.
    for (int i = 0; i < 10; ++i) forward(block());
    err.restore();
    EXPECT_EQ(drop_lines(err.text(), "ORVANE_MIC"), expected_drop_lines("ORVANE_MIC"));
    auto first = receiver.try_receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->source_kind, 0);
    EXPECT_EQ(first->channels, 2);
}

TEST(CaptureForwarder, BlocksOfAnOlderOwnerValueAreRefused) {
    auto sender = CaptureSender::create(8);
    auto receiver = sender->renew();
    auto owner = std::make_shared<std::atomic<std::uint64_t>>(3);
    auto forward = capture_forwarder(sender, owner, 3);
    forward(block());
    owner->store(4);
    forward(block());
    auto dead = block();
    dead.target.live->store(false);
    // The owner goes back to 3 so that the cleared live flag is the one reason left for refusing
    // the third block. With the owner still at 4 the test could not tell the two checks apart.
    owner->store(3);
    forward(std::move(dead));
    EXPECT_TRUE(receiver.try_receive());
    EXPECT_FALSE(receiver.try_receive());
}

// What waits in the channel carries its capture instant and its owner: the session forwards
// only audio captured after its start, and a block still waiting when another microphone is
// chosen is known as stale when it is taken.
TEST(CaptureForwarder, AWaitingBlockKeepsItsCaptureInstantAndItsOwner) {
    auto sender = CaptureSender::create(8);
    auto receiver = sender->renew();
    auto owner = std::make_shared<std::atomic<std::uint64_t>>(3);
    auto forward = capture_forwarder(sender, owner, 3);
    auto sent = block();
    // An instant no stamp taken on the way could give.
    const auto captured_at = sent.captured_at + std::chrono::seconds(1);
    sent.captured_at = captured_at;
    forward(std::move(sent));
    auto waiting = receiver.try_receive();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->captured_at, captured_at);
    EXPECT_TRUE(waiting->sink.is_live());
    owner->store(4);
    EXPECT_FALSE(waiting->sink.is_live());
}

class BusForwarding : public ::testing::Test {
protected:
    // Starts out current: the shared counter and the forwarder's own generation are both 7. The
    // target is the fixture's object, so a change to its owner or sender also reaches a forwarder
    // made earlier.
    BusForwarder forwarder() {
        BusForwarder f;
        f.context.target = target;
        f.context.capture_generation->store(7);
        f.generation = 7;
        return f;
    }
    // Members are initialised in declaration order, and both the receiver and the target are built
    // from the sender, so it has to stay first.
    std::shared_ptr<CaptureSender> sender = CaptureSender::create(8);
    ChannelReceiver<CaptureChunk> receiver = sender->renew();
    std::shared_ptr<BusTarget> target = std::make_shared<BusTarget>(
        BusTarget{std::make_shared<std::atomic<std::uint64_t>>(5), sender, 5});
};

TEST_F(BusForwarding, PassesBlocksOnlyWhileCaptureAndSessionAreCurrent) {
    auto f = forwarder();
    forward_bus_capture_chunk(f, block(0.5f));
    auto chunk = receiver.try_receive();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->source_kind, 1);
    EXPECT_EQ(chunk->sample_rate, 48000u);
    EXPECT_EQ(chunk->sink.owner, target->owner);
    EXPECT_EQ(chunk->sink.token, 5u);

    f.context.capture_generation->store(8);  // the follower declared the capture lost
    forward_bus_capture_chunk(f, block());
    // Each refusal is tested alone: the generation is put back to 7 before the stop flag is set,
    // and the flag is cleared before the dead block is sent.
    f.context.capture_generation->store(7);
    f.context.stopped->store(true);
    forward_bus_capture_chunk(f, block());
    f.context.stopped->store(false);
    auto dead = block();
    dead.target.live->store(false);
    forward_bus_capture_chunk(f, std::move(dead));
    EXPECT_FALSE(receiver.try_receive());
}

TEST_F(BusForwarding, WithoutAListeningSessionEveryBlockIsDroppedUncounted) {
    auto f = forwarder();
    // The target's token is 5, so an owner of 6 means that no session is listening. Twenty blocks
    // would overflow the channel of 8, yet the drop count stays 0 because the owner test comes
    // before the channel.
    target->owner->store(6);
    for (int i = 0; i < 20; ++i) forward_bus_capture_chunk(f, block());
    EXPECT_FALSE(receiver.try_receive());
    EXPECT_EQ(target->dropped->dropped(), 0u);
}

TEST_F(BusForwarding, TenFullRefusalsAreLoggedAtOneTwoFourAndEight) {
    sender = CaptureSender::create(1);
    // The receiver has to be renewed from the new sender, since the fixture's first one belongs to
    // the channel of 8.
    receiver = sender->renew();
    target->sender = sender;
    auto f = forwarder();
    // Sent before the counting starts, so all ten blocks in the loop are refused and the count
    // ends at exactly 10.
    forward_bus_capture_chunk(f, block());  // fills the channel
    StderrCapture err;
    for (int i = 0; i < 10; ++i) forward_bus_capture_chunk(f, block());
    err.restore();
    EXPECT_EQ(drop_lines(err.text(), "ORVANE_BUS"), expected_drop_lines("ORVANE_BUS"));
    EXPECT_EQ(target->dropped->dropped(), 10u);
}

TEST(CaptureGeneration, IsCurrentOnlyWhileNotStoppedAndEqual) {
    std::atomic<bool> stopped{false};
    std::atomic<std::uint64_t> counter{4};
    EXPECT_TRUE(capture_generation_is_current(stopped, counter, 4));
    EXPECT_FALSE(capture_generation_is_current(stopped, counter, 3));
    stopped = true;
    EXPECT_FALSE(capture_generation_is_current(stopped, counter, 4));
}

class ReceiveCableReopen : public test::CableLayerTest {};

TEST_F(ReceiveCableReopen, WithoutAListenCaptureItFailsBeforeListingDevices) {
    std::atomic<int> enumerations{0};
    // Counts device listings; the zero at the end shows that both failures come from the routes
    // alone.
    memory->on_enumerate([&] { ++enumerations; });
    BusReopenContext context;
    EXPECT_EQ(reopen_receive_cable_capture(context, 1).error(),
              "Open Settings > Audio devices to detect VB-CABLE and follow the Hi-Fi Cable setup guide; "
              "system/app capture remains available");
    // The first two routes are set and the listen pair is empty, which changes the message from
    // the general setup hint to the one about the Hi-Fi Cable.
    ASSERT_TRUE(set_windows_audio_routes({"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "", ""}));
    EXPECT_EQ(reopen_receive_cable_capture(context, 1).error(),
              "Hi-Fi Cable is not ready. Open Settings > Audio devices > Setup guide, check both endpoint formats and "
              "detect again; or select system/app capture");
    EXPECT_EQ(enumerations.load(), 0);
}

TEST_F(ReceiveCableReopen, DifferentRatesOfTheTwoEndsAreRefused) {
    ASSERT_TRUE(set_windows_audio_routes(cable_routes()));
    // Just the playing end is at 44100 Hz. Once the outputs are replaced by cable_outputs below,
    // the same context opens, so the rate was the sole obstacle.
    memory->set_devices(StreamDirection::Output, {memory_device("OrvaneMeetingBus", "OrvaneMeetingBus", false, 44100),
                                                  memory_device("OrvaneVirtualMic", "OrvaneVirtualMic (Orvane output)")});
    memory->set_devices(StreamDirection::Input, cable_inputs());
    BusReopenContext context;
    context.target = std::make_shared<BusTarget>();
    EXPECT_EQ(reopen_receive_cable_capture(context, 1).error(),
              "Receive cable sample rates differ; set both ends to stereo 48 kHz or select system/app capture");

    memory->set_devices(StreamDirection::Output, cable_outputs());
    auto opened = reopen_receive_cable_capture(context, 1);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->device().id, "OrvaneMeetingBus.capture");

    // The routes still name the capture end after the device is gone, so the error can say which
    // endpoint is missing.
    memory->set_devices(StreamDirection::Input, {});
    EXPECT_EQ(reopen_receive_cable_capture(context, 2).error(),
              "configured Input endpoint OrvaneMeetingBus.capture is unavailable");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

class LevelMeterCapture : public test::CableLayerTest {};

TEST_F(LevelMeterCapture, AddsEveryLiveSampleOfTheCapture) {
    memory->set_devices(StreamDirection::Input, {test::memory_device("mic", "Mic")});
    auto controller = audio_controller();
    ASSERT_TRUE(controller);
    auto meter = std::make_shared<LevelMeter>();
    // An empty meter reads 0, not the result of dividing by zero samples.
    EXPECT_EQ(meter->rms(), 0.0);
    auto stream = open_level_meter_capture(*controller, DeviceSelector::id("mic"), meter);
    ASSERT_TRUE(stream) << stream.error().display();
    // Two 20 ms blocks of stereo samples at 0.5 and -0.5.
    std::vector<float> block(960 * 2);
    // The signs alternate so that a plain mean would be 0, while the mean of the squares is 0.25
    // and its root 0.5.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = i % 2 == 0 ? 0.5f : -0.5f;
    memory->last_stream()->capture(block);
    memory->last_stream()->capture(block);
    ASSERT_TRUE(test::wait_until([&] {
        // The sample count is read under the meter's mutex because the blocks may still be
        // arriving. The wait ends at 2 * 1920 = 3840 samples, and the lock is released before
        // rms() is called.
        std::lock_guard lock(meter->mutex);
        return meter->samples == 2 * block.size();
    }));
    EXPECT_NEAR(meter->rms(), 0.5, 1e-9);
}

}  // namespace
}  // namespace orvane
