// The audio server watch's reconnect pace and its in-memory double. The PulseAudio watch meets a
// real daemon that is killed and started again in the cables' tests.
#include "orvane/platform/audio_server_watch.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;

TEST(AudioServerBackoff, DoublesFromATenthOfASecondAndStopsAtTwoSeconds) {
    const std::vector<std::pair<unsigned, std::chrono::milliseconds>> cases = {
        {0, 100ms}, {1, 100ms}, {2, 200ms}, {3, 400ms}, {4, 800ms}, {5, 1600ms}, {6, 2000ms}, {7, 2000ms}, {1000, 2000ms},
    };
    for (const auto& [attempt, pause] : cases) EXPECT_EQ(audio_server_backoff(attempt), pause) << attempt;
}

TEST(MemoryAudioServerWatch, ReportsEachLossAndEachNewConnectionOnce) {
    MemoryAudioServerWatch watch;
    EXPECT_EQ(watch.state(), (AudioServerState{true, 1}));
    std::vector<AudioServerState> seen;
    auto token = watch.subscribe([&](const AudioServerState& state) { seen.push_back(state); });
    watch.reconnect();  // connected already: nothing
    watch.lose();
    watch.lose();
    watch.reconnect();
    EXPECT_EQ(seen, (std::vector<AudioServerState>{{false, 1}, {true, 2}}));
    EXPECT_EQ(watch.state(), (AudioServerState{true, 2}));

    token.reset();
    watch.lose();
    EXPECT_EQ(seen.size(), 2u) << "a dropped token hears nothing more";
}

}  // namespace
}  // namespace orvane::platform
