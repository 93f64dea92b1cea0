/*
 * Checks the player that feeds a reference recording into a playback queue in small steps. Each
 * call to feed does one step and reports whether playback is complete and whether it made
 * progress: code 0 before completion means the queue had no room, and the same call is simply
 * repeated later. The tests drain the queue by hand and compare what came out with the reference,
 * by length at any rate and sample by sample when the rates are equal.
 */
#include "orvane/audio/audition.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace orvane {
namespace {

// Builds a 440 Hz tone whose values stay between -9999 and 10001, well inside 16 bits. The added 1
// makes the first sample 1 instead of 0.
std::shared_ptr<const ReferenceAudio> reference(std::uint32_t rate, std::size_t samples) {
    std::vector<std::int16_t> pcm(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        pcm[i] = static_cast<std::int16_t>(
            10000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate) + 1.0);
    }
    auto audio = encode_wav_mono16(rate, pcm);
    EXPECT_TRUE(audio);
    return std::make_shared<const ReferenceAudio>(std::move(*audio));
}

// The output has two channels, yet the queue holds mono samples: the tests read it with one
// channel and get one value per reference sample.
std::shared_ptr<PlaybackQueue> queue_at(std::uint32_t rate, std::size_t capacity = 1'000'000) {
    auto queue = PlaybackQueue::create(capacity);
    queue->configure_output(rate, 2);
    queue->set_fill_limit(0);
    return queue;
}

// Feeds until completion; the queue's content comes out through `played`.
AuditionFeed feed_to_end(AuditionPlayer& player, PlaybackQueue& queue, std::vector<float>& played, int limit = 100000) {
    // Empties the queue after every step, so a full queue never holds the player up; the limit
    // stops a player that never completes.
    for (int i = 0; i < limit; ++i) {
        const AuditionFeed step = player.feed(queue);
        // Only the size of this vector is used. The samples go straight to the end of `played`,
        // and they are read before the completion check so that the last block is not lost.
        std::vector<float> out(queue.queued_samples());
        played.resize(played.size() + out.size());
        (void)queue.read_frames(played.data() + played.size() - out.size(), out.size(), 1);
        if (step.complete) return step;
    }
    ADD_FAILURE() << "no completion";
    return {};
}

// 8000 and 192000 themselves are accepted, so both ends of the range are inclusive.
TEST(Audition, RefusesOutputRatesItCannotPlay) {
    const auto ref = reference(48000, 100);
    EXPECT_EQ(audition_state_new(ref, 7000).error(), ReferenceAudioError::ReadFailed);
    EXPECT_EQ(audition_state_new(ref, 192001).error(), ReferenceAudioError::ReadFailed);
    EXPECT_TRUE(audition_state_new(ref, 8000));
    EXPECT_TRUE(audition_state_new(ref, 192000));
}

// Steps alternate between reading a block and handing it to the queue. At 48 kHz, 20 ms is 960
// samples or 1920 bytes, so the first call moves fed_bytes to 1920, the second queues 960 samples
// and the third reads on to 3840.
TEST(Audition, FeedsTwentyMillisecondsOfDataAtATime) {
    auto player = audition_state_new(reference(48000, 5000), 48000);
    ASSERT_TRUE(player);
    auto queue = queue_at(48000);
    EXPECT_EQ(player->feed(*queue), (AuditionFeed{false, 1}));
    EXPECT_EQ(player->fed_bytes(), 1920u);
    EXPECT_EQ(player->feed(*queue), (AuditionFeed{false, 1})) << "hands the block over";
    EXPECT_EQ(player->queued_total(), 960u);
    EXPECT_EQ(player->feed(*queue), (AuditionFeed{false, 1}));
    EXPECT_EQ(player->fed_bytes(), 3840u);
}

TEST(Audition, PlaysTheWholeReferenceExactlyOnceAtTheOutputRate) {
    struct Case {
        std::uint32_t reference_rate;
        std::uint32_t output_rate;
        std::size_t samples;
    };
    // The lengths mostly leave a partial last block: 4801 is five blocks of 960 and one sample.
    // The expected length rounds down, so 3333 samples from 16000 to 44100 give 9186.
    const Case cases[] = {{48000, 48000, 4801}, {24000, 48000, 24007}, {44100, 48000, 44100}, {16000, 44100, 3333}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reference_rate << " -> " << c.output_rate);
        auto ref = reference(c.reference_rate, c.samples);
        auto player = audition_state_new(ref, c.output_rate);
        ASSERT_TRUE(player);
        auto queue = queue_at(c.output_rate);
        std::vector<float> played;
        const AuditionFeed last = feed_to_end(*player, *queue, played);
        // The step that completes still counts as progress with code 1; calls after it report
        // completion with code 0.
        EXPECT_EQ(last.code, 1);
        EXPECT_TRUE(player->finished());
        EXPECT_EQ(played.size(), std::uint64_t{c.samples} * c.output_rate / c.reference_rate);
        EXPECT_EQ(player->queued_total(), played.size());
        EXPECT_EQ(player->feed(*queue), (AuditionFeed{true, 0})) << "after completion";
        if (c.reference_rate == c.output_rate) {
            const std::vector<std::int16_t> pcm = ref->samples();
            for (std::size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(played[i], pcm[i] / 32768.0f) << i;
        }
    }
}

// The queue holds 1500 samples, less than two blocks of 960, so the player soon runs into a full
// queue in the middle of the recording.
TEST(Audition, AFullQueueTakesNothingAndTheNextCallResumesWithoutLossOrRepeat) {
    auto ref = reference(48000, 9600);
    auto player = audition_state_new(ref, 48000);
    ASSERT_TRUE(player);
    auto queue = queue_at(48000, 1500);
    std::vector<float> played;
    int refusals = 0;
    for (int i = 0; i < 1000; ++i) {
        const AuditionFeed step = player->feed(*queue);
        if (step.code == 0 && !step.complete) {
            ++refusals;
            // The whole vector is appended, so a refusal must find at least 700 samples queued, or
            // zeros would slip into the comparison. A queue full at 1500 keeps 800.
            std::vector<float> out(700);
            (void)queue->read_frames(out.data(), out.size(), 1);
            played.insert(played.end(), out.begin(), out.end());
        }
        if (step.complete) break;
    }
    // Completion means everything has been queued, not played, so the remainder is collected here.
    std::vector<float> rest(queue->queued_samples());
    (void)queue->read_frames(rest.data(), rest.size(), 1);
    played.insert(played.end(), rest.begin(), rest.end());
    EXPECT_GT(refusals, 0);
    const std::vector<std::int16_t> pcm = ref->samples();
    ASSERT_EQ(played.size(), pcm.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(played[i], pcm[i] / 32768.0f) << i;
}

}  // namespace
}  // namespace orvane
