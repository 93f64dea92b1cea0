/*
 * Checks what an offered chunk is answered with as the channel goes through its life: closed at
 * creation, opened by a renewal, filled, replaced by another renewal, and closed again when the
 * receiver goes away. Tests that need an open channel must renew first and keep the returned
 * receiver alive, because dropping it closes the channel. The drop counter is tested on its own,
 * fed with results directly.
 */
#include "orvane/capture/capture_sender.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The single sample serves as a label, so a test can tell which chunk came out of which channel.
CaptureChunk chunk(float value = 0.0f) {
    CaptureChunk c;
    c.samples = {value};
    c.channels = 1;
    c.source_kind = 1;
    c.sample_rate = 48000;
    return c;
}

TEST(CaptureSender, EveryOfferIsClosedBeforeTheFirstRenewal) {
    auto sender = CaptureSender::create(128);
    EXPECT_EQ(sender->send_chunk(chunk(), std::nullopt, nullptr, 0), SendChunkResult::Closed);
    EXPECT_EQ(sender->send_chunk(chunk(), CaptureClock::now(), nullptr, 0), SendChunkResult::Closed);
}

TEST(CaptureSender, ChunksCapturedBeforeTheRenewalAreStale) {
    auto sender = CaptureSender::create(128);
    const auto before = CaptureClock::now();
    std::this_thread::sleep_for(1ms);  // the clock must move past `before`
    auto receiver = sender->renew();
    const auto after = CaptureClock::now();
    EXPECT_EQ(sender->send_chunk(chunk(), before, nullptr, 0), SendChunkResult::Stale);
    // The cut-off comparison is strict, so a chunk captured at the very instant of the renewal is
    // accepted. This holds even if the clock did not advance between the renewal and `after`.
    EXPECT_EQ(sender->send_chunk(chunk(), after, nullptr, 0), SendChunkResult::Sent);
    EXPECT_EQ(sender->send_chunk(chunk(), std::nullopt, nullptr, 0), SendChunkResult::Sent) << "no instant, no age test";
    EXPECT_EQ(receiver.size(), 2u);
}

TEST(CaptureSender, AnOwnerThatMovedOnMakesEveryOfferStaleWhateverTheChannel) {
    auto sender = CaptureSender::create(128);
    auto owner = std::make_shared<std::atomic<std::uint64_t>>(4);
    // The channel is still closed here, yet the answer is Stale: the owner's number 4 is compared
    // with the expected 3 before the channel is tried.
    EXPECT_EQ(sender->send_chunk(chunk(), std::nullopt, owner, 3), SendChunkResult::Stale) << "closed channel";
    auto receiver = sender->renew();
    EXPECT_EQ(sender->send_chunk(chunk(), std::nullopt, owner, 4), SendChunkResult::Sent);
    owner->fetch_add(1);
    EXPECT_EQ(sender->send_chunk(chunk(), std::nullopt, owner, 4), SendChunkResult::Stale);
}

TEST(CaptureSender, TheChunkPastTheCapacityIsFullUntilOneIsTaken) {
    auto sender = CaptureSender::create(128);
    auto receiver = sender->renew();
    // Chunks labelled 0 to 127 fill the queue exactly, so the next offer is refused.
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(sender->send_chunk(chunk(static_cast<float>(i)), std::nullopt, nullptr, 0), SendChunkResult::Sent);
    }
    EXPECT_EQ(sender->send_chunk(chunk(), std::nullopt, nullptr, 0), SendChunkResult::Full);
    auto first = receiver.try_receive();
    ASSERT_TRUE(first);
    // Label 0 shows that the oldest chunk leaves first, and its place admits one more.
    EXPECT_EQ(first->samples.front(), 0.0f);
    EXPECT_EQ(sender->send_chunk(chunk(), std::nullopt, nullptr, 0), SendChunkResult::Sent);
}

TEST(CaptureSender, RenewalSendsToTheNewChannelAndEndsTheOldOne) {
    auto sender = CaptureSender::create(4);
    auto old_receiver = sender->renew();
    ASSERT_EQ(sender->send_chunk(chunk(1.0f), std::nullopt, nullptr, 0), SendChunkResult::Sent);
    // The old channel loses its sender while chunk 1 is still queued in it. Its receiver must
    // first hand out that chunk and only then report Closed.
    auto new_receiver = sender->renew();
    EXPECT_EQ(new_receiver.capacity(), 4u) << "renewal keeps the capacity";
    ASSERT_EQ(sender->send_chunk(chunk(2.0f), std::nullopt, nullptr, 0), SendChunkResult::Sent);

    auto drained = old_receiver.try_receive();
    ASSERT_TRUE(drained);
    EXPECT_EQ(drained->samples.front(), 1.0f);
    auto end = old_receiver.try_receive();
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().kind, RecvError::Kind::Closed);

    auto fresh = new_receiver.try_receive();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->samples.front(), 2.0f);
}

TEST(CaptureSender, OffersAreClosedOnceTheSessionDroppedItsReceiver) {
    auto sender = CaptureSender::create(8);
    { auto receiver = sender->renew(); }
    // The receiver was destroyed at the end of the block above, so the open channel has become
    // closed again.
    EXPECT_EQ(sender->send_chunk(chunk(), std::nullopt, nullptr, 0), SendChunkResult::Closed);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(CaptureDropCounter, PrintsAtPowersOfTwoOfTheFullDropsOnly) {
    CaptureDropCounter counter("ORVANE_BUS");
    EXPECT_EQ(counter.record(SendChunkResult::Sent), std::nullopt);
    EXPECT_EQ(counter.record(SendChunkResult::Closed), std::nullopt) << "closed is silent and not counted";
    EXPECT_EQ(counter.record(SendChunkResult::Stale), std::nullopt) << "stale is silent and not counted";
    std::vector<std::uint64_t> printed;
    // The three earlier results left the count at zero, so these nine take it from 1 to 9. The
    // ninth is counted but not printed.
    for (int i = 0; i < 9; ++i) {
        if (auto count = counter.record(SendChunkResult::Full)) printed.push_back(*count);
    }
    EXPECT_EQ(printed, (std::vector<std::uint64_t>{1, 2, 4, 8}));
    EXPECT_EQ(counter.dropped(), 9u);
}

}  // namespace
}  // namespace orvane
