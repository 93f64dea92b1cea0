/*
 * Checks the ring on one thread first, then with a producer and a consumer running at once. The
 * order checks write consecutive numbers and compare what they read with a counter, so a lost,
 * repeated or swapped value shows up as a mismatch. Because a write may accept only the front of a
 * block, the writing side advances by the accepted count.
 */
#include "orvane/capture/spsc_ring.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

TEST(SpscRing, ZeroCapacityIsOne) {
    SpscRing<int> ring(0);
    EXPECT_EQ(ring.capacity(), 1u);
    const int one[] = {7, 8};
    EXPECT_EQ(ring.write(one), 1u);
    EXPECT_EQ(ring.free_space(), 0u);
}

TEST(SpscRing, WriteKeepsTheFrontThatFitsAndEveryWrapPreservesOrder) {
    // An odd capacity makes the positions wrap at a different place every round.
    SpscRing<std::uint32_t> ring(7);
    std::uint32_t next_in = 0;
    std::uint32_t next_out = 0;
    for (int round = 0; round < 50; ++round) {
        // Sizes run from 0 to 8, so an empty block and one larger than the capacity of 7 both
        // occur.
        std::vector<std::uint32_t> block(static_cast<std::size_t>(round % 9));
        for (auto& v : block) v = next_in++;
        const std::size_t room = ring.free_space();
        const std::size_t written = ring.write(block);
        EXPECT_EQ(written, std::min(room, block.size()));
        next_in -= static_cast<std::uint32_t>(block.size() - written);  // the dropped tail is re-sent later

        std::vector<std::uint32_t> out(static_cast<std::size_t>((round * 5) % 8));
        const std::size_t got = ring.read(out);
        for (std::size_t i = 0; i < got; ++i) ASSERT_EQ(out[i], next_out++) << "round " << round;
    }
}

TEST(SpscRing, PeekOffersTwoPiecesAcrossTheWrapAndConsumeReleasesThem) {
    SpscRing<int> ring(4);
    const int a[] = {1, 2, 3};
    ring.write(a);
    int sink[2];
    ring.read(sink);
    const int b[] = {4, 5, 6};
    ASSERT_EQ(ring.write(b), 3u);
    ASSERT_EQ(ring.available(), 4u);
    // Reading 1 and 2 left 3 in the third slot, so 4 went into the fourth and 5 and 6 wrapped to
    // the start. Asking for 10 yields just the 4 values held.
    const auto readable = ring.peek(10);
    ASSERT_EQ(readable.first.size(), 2u);
    ASSERT_EQ(readable.second.size(), 2u);
    EXPECT_EQ(readable.first[0], 3);
    EXPECT_EQ(readable.first[1], 4);
    EXPECT_EQ(readable.second[0], 5);
    EXPECT_EQ(readable.second[1], 6);
    ring.consume(3);
    EXPECT_EQ(ring.available(), 1u);
    EXPECT_EQ(ring.free_space(), 3u);
}

TEST(SpscRing, PushWithAndPopWithRefuseWhenFullOrEmpty) {
    SpscRing<int> ring(2);
    // A refused call must leave its callback unrun, since there is no element to hand it.
    EXPECT_FALSE(ring.pop_with([](const int&) { FAIL() << "called on an empty ring"; }));
    EXPECT_TRUE(ring.push_with([](int& v) { v = 1; }));
    EXPECT_TRUE(ring.push_with([](int& v) { v = 2; }));
    EXPECT_FALSE(ring.push_with([](int&) { FAIL() << "called on a full ring"; }));
    int seen = 0;
    EXPECT_TRUE(ring.pop_with([&](const int& v) { seen = v; }));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(ring.push_with([](int& v) { v = 3; }));
}

TEST(SpscRing, TwoThreadsPassARisingSequenceWithoutLossOrDuplicates) {
    SpscRing<std::uint64_t> ring(1021);
    constexpr std::uint64_t kTotal = 2'000'000;
    orvane::test::BoundedThread producer([&] {
        std::uint64_t next = 0;
        std::vector<std::uint64_t> block(97);
        while (next < kTotal) {
            const std::size_t n = std::min<std::uint64_t>(block.size(), kTotal - next);
            for (std::size_t i = 0; i < n; ++i) block[i] = next + i;
            // While the ring is full this adds 0, and the loop retries until the reader makes
            // room.
            next += ring.write(std::span<const std::uint64_t>(block.data(), n));
        }
    });
    std::uint64_t expected = 0;
    std::vector<std::uint64_t> out(61);
    while (expected < kTotal) {
        const std::size_t got = ring.read(out);
        for (std::size_t i = 0; i < got; ++i) ASSERT_EQ(out[i], expected++);
    }
    producer.join();
    // Every expected value was read and the producer has ended, so anything left would be a
    // surplus.
    EXPECT_EQ(ring.available(), 0u);
}

}  // namespace
}  // namespace orvane
