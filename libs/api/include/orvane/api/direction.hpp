// The two translation directions of a meeting.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

// The values travel in commands and index per-direction tables: append only, never reorder.
enum class Direction : std::uint8_t {
    Speak = 0,   // "I speak": the user's microphone into the virtual microphone
    Listen = 1,  // "I hear": the meeting's audio into the user's speakers
};

// "speak" or "listen", as the relay headers, bills and logs write it.
constexpr std::string_view direction_text(Direction direction) {
    return direction == Direction::Speak ? "speak" : "listen";
}

}  // namespace orvane
